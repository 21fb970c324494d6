// One line that names a world, and back: a sample's key, a failure's report and the export's
// --world read it. Each copy's schedule is spelt as search::Encode spells a schedule, so every
// part is named (search/Vocabulary.h), never numbered by its place in an enum.
#pragma once

#include <string>

#include "world/World.h"

namespace tipball::world {

// "w936,1000,0,c1.0|a0/<schedule>|t0.during shell call.0.1.1.1.1.0/<schedule>": the code page,
// the clock's start, how long a start holds its call, the choices; then each copy's start (at
// a time of the world's clock, or tied to a point of an older copy's run) and its schedule.
std::string Encode(const World& world);
// False for a line that is not one, leaving `world` as it was.
bool Decode(const std::string& text, World& world);

}  // namespace tipball::world
