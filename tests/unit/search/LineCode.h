// The pieces a world's one line is made of: a happening (search::Encode) and a tied start
// (world::Encode) spell their trigger alike, and both read their fields and numbers alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/Schedule.h"

namespace tipball::search {

// Every field between separators, an empty one too.
std::vector<std::string> SplitLine(const std::string& text, char by);
// Digits only, no more than `most`: a line typed by hand cannot make the reading throw.
bool LineNumber(const std::string& text, std::uint64_t& value, std::uint64_t most = 0xFFFFFFFFu);

// "during shell call.0.0.1.1.1.0": the kind by name, then at, message, nth, runs, whether after
// the call took effect, and the census position.
std::string EncodeTrigger(const Trigger& trigger);
// The seven fields from `first` on; false, leaving `trigger` as it was, for any that is not one.
bool DecodeTrigger(const std::vector<std::string>& fields, std::size_t first, Trigger& trigger);

}  // namespace tipball::search
