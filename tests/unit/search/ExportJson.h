// The export's JSON pieces, for the schedule export and the world export.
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
