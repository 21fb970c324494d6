// The copies' slice of the one enumeration: an older copy on each of a few roads, and a newer
// copy of each of a few roads started, tied, at every point of the older's run, in each order
// at the tie.
#pragma once

#include <string>
#include <vector>

#include "search/Enumerate.h"
#include "world/World.h"

namespace tipball::world {

// The older copy's roads: each way a copy can be when a newer one starts, the shortest runs
// first (each road is a test of its own; the export takes them in this order).
std::vector<search::NewerRoad> OlderRoads();
// The roads a newer copy starts on.
std::vector<search::NewerRoad> NewerRoads();

// The older copy alone, in that code page: the world the slice enumerates from.
World OlderWorld(unsigned codePage, const search::Schedule& older);

// The slice's options: a newer copy's start is the only placement, at the points the unit
// run's enumeration thins its long holds to.
search::EnumerationOptions CopiesOptions();

struct EnumeratedWorld {
    std::string older, newer;  // the roads' names
    World world;
};

// Every world the slice runs in that code page, road by road, for the export.
std::vector<EnumeratedWorld> EnumeratedWorlds(unsigned codePage);

}  // namespace tipball::world
