// Worlds drawn for the search: one generator, and for each use a table of weights.
#pragma once

#include <rapidcheck.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/World.h"

namespace tipball::world {

// A draw from the whole range whatever the size rapidcheck runs at: a world's times and counts
// should not shrink just because the run is young.
template <typename T>
rc::Gen<T> Uniform(T min, T max) {
    return rc::gen::resize(100, rc::gen::inRange<T>(min, max));
}

template <typename T>
using Weights = std::vector<std::pair<std::size_t, T>>;

// What one use draws. A world of one copy is a schedule: that copy meets every happening, and
// the other copies it meets are bare windows with our caption; a world of two or three copies
// has each copy's road, a few happenings of its own and its start.
struct Draw {
    const char* name;  // "OneCopy", "Copies": names the search's tests
    bool severalCopies = false;
    Weights<search::Arguments> roads;
    Weights<std::string> displayTimes;
    Weights<rc::Gen<search::Happening>> happenings;
    std::size_t mostHappenings = 0;  // of each copy
};

// The schedule search's draw: the roads and happenings that have gone wrong before come more
// often; each shrinks towards fewer happenings, earlier times and the first call of a kind.
const Draw& OneCopy();
// The copies search's: shrinks towards fewer copies' happenings, starts at the world's start
// and no switches between copies.
const Draw& Copies();

// Every world runs in the given system code page.
rc::Gen<World> Worlds(unsigned codePage, const Draw& draw);

}  // namespace tipball::world
