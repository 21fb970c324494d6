// Short ways to write a copy's road and what reaches it, for worlds written by hand or drawn.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "search/Schedule.h"

namespace tipball::world {

using search::AtMs;
using search::InCall;
using search::InCensus;

inline search::Happening Make(search::Happening::Kind kind, search::Trigger when,
                              std::uint32_t code = 0, std::uint32_t ms = 0) {
    search::Happening h;
    h.kind = kind;
    h.when = when;
    h.code = code;
    h.ms = ms;
    return h;
}

inline search::Schedule Road(search::Arguments road, std::string displayTime,
                             std::vector<search::Happening> happenings = {}) {
    search::Schedule s;
    s.arguments = road;
    s.displayTime = std::move(displayTime);
    s.happenings = std::move(happenings);
    return s;
}

}  // namespace tipball::world
