// Several real copies of the program on one fake desktop: one clock, one shell, one window list.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "fake/FakePlatform.h"
#include "search/Runner.h"
#include "search/Schedule.h"

namespace tipball::world {

// When a copy's process starts: at a time of the world's clock, or at a point of an older
// copy's run (during its add, its census, its hold, its box, its final delete).
struct CopyStart {
    bool tied = false;
    std::uint32_t at = 0;  // ms after the world's start
    std::size_t by = 0;    // tied: the copy whose run starts this one
    search::Trigger when;  // tied: the point of that copy's run
};

struct Copy {
    // Its road and what reaches it, its triggers counted in its own run; the world's code page.
    search::Schedule schedule;
    CopyStart start;
};

struct World {
    unsigned codePage = 936;
    std::uint32_t clockStart = 1000;
    std::vector<Copy> copies;  // the first starts the world
    // Where several copies could go on at the same moment, who does: each turn with a choice
    // takes the next number, modulo the choices (the copy that was running first, then the
    // others by number); 0 once they run out, so that a run shrinks towards fewer switches.
    std::vector<std::uint8_t> choices;
    // A copy whose run starts another inside a shell call goes on only this much later: the
    // replay under Wine holds that call while it waits for the new copy's window.
    std::uint32_t startHoldMs = 0;
};

struct CopyOutcome {
    bool started = false;
    bool forceEnded = false;
    bool crashed = false;  // something other than the program's own end left its thread
    bool ended = false;    // its process is gone
    search::Run run;
    std::uint32_t startTime = 0;
    std::size_t startSeq = 0;  // the desktop's count of happenings when it started, and ended
    std::size_t endSeq = 0;
    std::unique_ptr<testing::FakePlatform> platform;
};

struct WorldRun {
    std::unique_ptr<testing::FakeDesktop> desktop;
    std::vector<search::Schedule> schedules;  // each copy's, with the starts it ties in
    std::size_t choicesTaken = 0;             // of the world's choices, so far
    std::vector<CopyOutcome> copies;
    // The shell's state over the run: which copies' icons it held at once, and when.
    struct IconsHeld {
        std::size_t seq;
        std::uint32_t time;
        std::vector<std::size_t> copies;  // the copies whose host owns an icon the shell holds
    };
    std::vector<IconsHeld> shell;
};

// Called at each point of any copy's run, on that copy's turn, with the run so far: the
// enumeration's points and fingerprints. It only reads: the run is the one it would be without.
using WorldPointObserver =
    std::function<void(std::size_t copy, const search::Trigger& point, const WorldRun& run)>;

// Runs every copy to its end. Deterministic: one world gives one run.
WorldRun RunWorld(const World& world, const WorldPointObserver& atPoint = nullptr);

// A schedule is a world of one copy: the schedule's code page and clock, the copy started at
// once; the other copies it meets are bare windows with our caption, happenings of its own.
World WorldOf(const search::Schedule& schedule);

// "copy B", for the messages.
std::string CopyName(std::size_t copy);
std::ostream& operator<<(std::ostream& out, const World& world);

}  // namespace tipball::world
