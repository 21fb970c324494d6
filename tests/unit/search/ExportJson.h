// The JSON pieces of the world export: a schedule, a happening, a run's facts.
#pragma once

#include <string>

#include "search/Export.h"

namespace tipball::search {

std::string Quote(const std::string& text);  // a JSON string
const char* AnchorName(Anchor::Kind k);
std::string HappeningJson(const Happening& h);
std::string ScheduleJson(const Schedule& s);
std::string OutcomeJson(const Outcome& f);

}  // namespace tipball::search
