#pragma once

#include <rapidcheck.h>

#include "world/World.h"

namespace tipball::world {

// Two or three copies on one desktop, each with its road, a few happenings of its own and a
// start: at a drawn time, or at a point of an older copy's run. Shrinks towards fewer copies'
// happenings, starts at the world's start and no switches between copies.
rc::Gen<World> Worlds(unsigned codePage);

}  // namespace tipball::world
