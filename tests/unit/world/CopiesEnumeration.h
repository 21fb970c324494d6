// The worlds of the copies enumeration: a second copy started at every point of the first's
// run, for each road of either, and each order at the tie.
#pragma once

#include <string>
#include <vector>

#include "world/World.h"

namespace tipball::world {

struct EnumeratedWorld {
    std::string older, newer;  // the roads' names
    World world;
};

std::vector<EnumeratedWorld> EnumeratedWorlds(unsigned codePage);

}  // namespace tipball::world
