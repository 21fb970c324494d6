#pragma once

#include <cstdint>

#include "fake/FakePlatform.h"
#include "search/Schedule.h"

namespace tipball::search {

struct Run {
    enum class End { Exited, Returned, RanAway };
    End end = End::Returned;
    std::uint32_t exitCode = 0;
    std::uint32_t startTime = 0;
    std::uint32_t slowMs = 0;  // what the shell's slow calls added to the run
};

// Arranges the schedule on a fresh fake and runs the program on it to its end. What happened is
// in the fake's timeline, each happening between its own marks.
Run RunSchedule(const Schedule& schedule, testing::FakePlatform& platform);

}  // namespace tipball::search
