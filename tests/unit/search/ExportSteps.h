// The pieces of the export that a world of several copies uses for each copy's run: its facts,
// how its happenings are tied to events the harness sees, and the replay's version of it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake/FakePlatform.h"
#include "search/Export.h"
#include "search/Runner.h"

namespace tipball::search {

// How far every timed happening may move without changing what the run did.
constexpr std::int32_t kTimedSlackMs = 100;
// The replay sees the program's windows some time after they appear.
constexpr std::uint32_t kWindowsLatencyMs = 500;
// How long the stand-in may hold an answer while the replay acts.
constexpr std::uint32_t kHoldMs = 700;

// A run's facts (the calls of the platform's own windows only) and its timeline.
struct FakeRun {
    Outcome outcome;
    std::vector<testing::Happened> timeline;
    std::uint32_t start = 0;
};

// The facts of a run of `schedule` (as it was run: with the starts a world ties in).
Outcome OutcomeOf(testing::FakePlatform& platform, const Run& run, const Schedule& schedule);
FakeRun RunFake(const Schedule& schedule);

// Each shell call of a timeline as the Runner counts it: its message and its number among the
// calls of that message, by the index of its begin and of its end.
struct CallNumbers {
    std::map<std::size_t, std::pair<std::uint32_t, int>> byBegin, byEnd;
    // For each timeline index, the innermost call under way there (its begin), if any.
    std::vector<std::size_t> open;
};

CallNumbers NumberCalls(const std::vector<testing::Happened>& t);

// A call's fault, which the stand-in's plan plays.
bool IsFault(Happening::Kind kind);
// The stand-in's rule for a fault: "takefalse", "late", "slow" or "refuse".
const char* FaultRule(Happening::Kind kind);

// One happening of the replay's version: where the replay acts, and how the fake plays it.
struct Translated {
    Anchor anchor;
    Happening happening;
    std::size_t number;
    bool windowsLatency = false;  // At: moves by the replay's latency after the windows appear
};

// Tied to a call the stand-in holds for it (a fault's call is the plan's, not a hold).
bool IsHeld(const Translated& t);

// Each happening as it reached the program on the fake, with the ways the replay can tie it to
// an event it sees, the nearest first.
struct Translation {
    std::vector<std::vector<Translated>> ways;
    std::vector<PlannedFault> faults;
    std::string dropped, category;
};

Translation Translate(const Schedule& s, const FakeRun& base);

// The replay's version of the schedule: one happening a step, the held answers taking
// `holdMs`, the windows seen `latency` late, every timed happening moved by `shift`.
Schedule Variant(const Schedule& s, const std::vector<Translated>& tr, std::uint32_t latency,
                 std::uint32_t holdMs, std::int32_t shift = 0);

// The steps in the order the run met them, each with the held calls under way then.
std::vector<Step> StepsOf(const FakeRun& run, const std::vector<Translated>& tr);
bool SameSteps(const std::vector<Step>& a, const std::vector<Step>& b);

}  // namespace tipball::search
