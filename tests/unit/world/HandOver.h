// The hand-over's promises across copies, from the README's "Copies that take turns" and its
// exit table.
#pragma once

#include <string>
#include <vector>

#include "world/World.h"

namespace tipball::world {

enum class Promise {
    CopiesEnd = 1,    // every copy started ends, with an exit code of the README's table
    GivesWayToNewer,  // exit 8 only to a newer copy whose window it counted; and then always
    OneBalloon,       // two copies' balloons never up at once; an error one for one pass at most
    AloneShows,       // a copy alone at its first census never gives up; 9 only after 2600 ms
                      // of censuses that all counted another copy
    HelpHolds,        // a copy started while another's help stays open gives up with 9
    NoIconLeft,       // once every copy has ended, the shell holds none of their icons
    LastOneStays,     // copies started one after another, each once the one before showed its
                      // balloon: every older one gives way, and the last one's balloon stays
};

struct Broken {
    Promise promise;
    std::string message;  // names the copies
};

const char* Name(Promise promise);

std::vector<Broken> CheckWorld(const World& world, const WorldRun& run);

}  // namespace tipball::world
