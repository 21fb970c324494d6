#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "fake/FakePlatform.h"
#include "search/Schedule.h"

namespace tipball::search {

struct Run {
    enum class End { Exited, Returned, RanAway, Terminated };
    End end = End::Returned;
    std::uint32_t exitCode = 0;
    std::uint32_t startTime = 0;
    std::uint32_t slowMs = 0;  // what the shell's slow calls added to the run
    // The desktop's count of happenings when the program itself began, after what was so
    // before its start: a window that appears from then on is a newer copy's.
    std::size_t startSeq = 0;
};

// Called at each point where a happening can reach the program, named by the trigger that
// reaches it there, before the happenings due at that point: the enumeration's list of points.
using PointObserver = std::function<void(const Trigger& point)>;

// Arranges the schedule on the copy's fake and runs the program on it to its end, in two steps:
// made when the copy's process starts, run on its own turn (world/World.h runs every world, a
// schedule as a world of one copy). What happened is in the fake's timeline, each happening
// between its own marks. A CopyStarts happening calls startCopy with its number.
class StagedRun {
  public:
    StagedRun(const Schedule& schedule, testing::FakePlatform& platform,
              std::function<void(std::uint32_t)> startCopy, const PointObserver& atPoint = nullptr);
    ~StagedRun();
    // Runs the program to its end and says how it ended.
    void Go();
    Run run;

  private:
    class Conductor;
    std::unique_ptr<Conductor> conductor;
    testing::FakePlatform& platform;
};

}  // namespace tipball::search
