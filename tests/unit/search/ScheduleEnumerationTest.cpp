#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake/FakePlatform.h"
#include "platform/ShellNumbers.h"
#include "search/Enumerate.h"
#include "search/EnumerationSlices.h"
#include "search/Runner.h"

namespace tipball::search {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The world's enumeration to that depth; each failure is reported as a schedule.
EnumerationTally EnumerateWorld(const Schedule& world, const EnumerationOptions& options) {
    const auto start = Clock::now();
    const EnumerationTally tally = Enumerate(world, options);
    for (const Failure& f : tally.failures) ADD_FAILURE() << Report(f);
    std::cout << "enumeration to depth " << options.depth << ", " << world << ": " << Counts(tally)
              << " in " << Seconds(start) << " s\n";
    return tally;
}

// The unit run places happenings in the plain passes of a long hold (the usage balloon's 20 s)
// at the first and last three and every 50th; scripts/enumerate.sh places them at every pass.
constexpr int kSteadyEvery = 50;

// The plain balloon road, the tray there and missing.
std::vector<Schedule> PlainBalloonWorlds(unsigned codePage) {
    std::vector<Schedule> worlds;
    for (const Schedule& w : Worlds(codePage)) {
        if (w.arguments == Arguments::Balloon) worlds.push_back(w);
    }
    return worlds;
}

// One world of a list, by its place there. Each world is enumerated on its own (pruning keeps
// to what that world's schedules reached), so a test for each runs what one test for the list
// ran, and the runner runs them side by side.
using WorldList = std::vector<Schedule> (*)(unsigned codePage);

// A world may be split further into blocks of neighbouring first happenings (`part` of
// `parts`), each a test: a block keeps most of what pruning finds alike.
struct WorldOf {
    WorldList list;
    unsigned codePage;
    std::size_t index;
    int part = 0;
    int parts = 1;
    Schedule World() const { return list(codePage).at(index); }
    // This block's first happenings, out of the world's.
    void Block(EnumerationOptions& options) const {
        if (parts == 1) return;
        EnumerationOptions count;
        const std::uint64_t all = Enumerate(World(), count).firstPlacements;
        const auto each =
            (all + static_cast<std::uint64_t>(parts) - 1) / static_cast<std::uint64_t>(parts);
        options.firstFrom = each * static_cast<std::uint64_t>(part);
        if (part + 1 < parts) options.firstTo = options.firstFrom + each;
    }
};

std::vector<WorldOf> EachWorld(WorldList list, std::initializer_list<unsigned> codePages,
                               int parts = 1) {
    std::vector<WorldOf> out;
    for (const unsigned codePage : codePages) {
        const std::size_t n = list(codePage).size();
        for (std::size_t i = 0; i < n; ++i) {
            for (int part = 0; part < parts; ++part)
                out.push_back({list, codePage, i, part, parts});
        }
    }
    return out;
}

// What the runner shows for a world: stable from run to run, unlike the list's address.
void PrintTo(const WorldOf& w, std::ostream* out) {
    *out << "code page " << w.codePage << ", world " << w.index;
    if (w.parts > 1) *out << ", part " << w.part << " of " << w.parts;
}

std::string WorldName(const ::testing::TestParamInfo<WorldOf>& info) {
    return "CodePage" + std::to_string(info.param.codePage) + "_World" +
           std::to_string(info.param.index) +
           (info.param.parts > 1 ? "_Part" + std::to_string(info.param.part) : "");
}

// The long tests, longest first: a fresh build's ctest starts them in the order declared here
// (tests/unit/CMakeLists.txt).

// Pruning drops a schedule only where another, already run, reached the same fingerprint at the
// point where their last happening comes. With pruning off, each schedule it would drop must
// end exactly as the one it keeps: the same records, exit code and broken promises; and, as
// everywhere, no schedule may break a promise, whether or not pruning would have dropped it.
class ScheduleEnumerationPruning : public ::testing::TestWithParam<WorldOf> {};

TEST_P(ScheduleEnumerationPruning, DropsNoFailure) {
    EnumerationOptions options;
    options.depth = 2;
    options.audit = true;
    options.stopAtFailure = false;
    options.steadyEvery = kSteadyEvery;
    GetParam().Block(options);
    const Schedule world = GetParam().World();
    const auto start = Clock::now();
    const EnumerationTally tally = Enumerate(world, options);
    // Each promise broken: how many schedules broke it, and the first of them.
    std::map<std::string, std::pair<std::size_t, const Failure*>> broken;
    for (const Failure& f : tally.failures) {
        auto& [count, first] = broken[world::Name(f.broken)];
        if (count++ == 0) first = &f;
    }
    for (const auto& [promise, seen] : broken) {
        ADD_FAILURE() << seen.first << " schedules broke promise " << promise << "; the first:\n"
                      << Report(*seen.second);
    }
    for (const std::string& m : tally.auditMismatches) ADD_FAILURE() << m;
    std::cout << "pruning audit, " << world << ", first happenings " << options.firstFrom
              << " on: " << Counts(tally) << " in " << Seconds(start) << " s; " << tally.audited
              << " schedules pruning would drop, each ended as the one "
              << "it keeps: " << (tally.auditMismatches.empty() ? "yes" : "no") << "\n";
    // Something to drop: a close before our windows, a tray code before the icon, ...
    EXPECT_GT(tally.audited, 100u);
}

INSTANTIATE_TEST_SUITE_P(PlainBalloonRoad, ScheduleEnumerationPruning,
                         ::testing::ValuesIn(EachWorld(PlainBalloonWorlds, {1252u}, 2)), WorldName);

// The help's road, where a whole run is long: the user clicks the usage balloon once it is up,
// and a second happening goes at every point of that run (the box, the clipboard, the
// demonstration's add and hold), in every code page.
class ScheduleEnumerationOnTheHelpsRoad : public ::testing::TestWithParam<WorldOf> {};

TEST_P(ScheduleEnumerationOnTheHelpsRoad, ASecondHappening) {
    EnumerationOptions options;
    options.steadyEvery = kSteadyEvery;
    const EnumerationTally tally = EnumerateWorld(GetParam().World(), options);
    EXPECT_GT(tally.schedules.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(HelpsRoad, ScheduleEnumerationOnTheHelpsRoad,
                         ::testing::ValuesIn(EachWorld(HelpWorlds, {936u, 1252u, 65001u})),
                         WorldName);

// Two happenings, the second at every point of the run the first produced: the balloon roads,
// with and without a click command, the tray there and missing, in one code page. The rest is
// scripts/enumerate.sh's.
class ScheduleEnumerationOfTwo : public ::testing::TestWithParam<WorldOf> {};

TEST_P(ScheduleEnumerationOfTwo, OnTheBalloonRoads) {
    EnumerationOptions options;
    options.depth = 2;
    options.steadyEvery = kSteadyEvery;
    const EnumerationTally tally = EnumerateWorld(GetParam().World(), options);
    ASSERT_EQ(tally.schedules.size(), 3u);
    EXPECT_GT(tally.schedules[2], tally.schedules[1]);
}

INSTANTIATE_TEST_SUITE_P(BalloonRoads, ScheduleEnumerationOfTwo,
                         ::testing::ValuesIn(EachWorld(BalloonWorlds, {936u})), WorldName);

class ScheduleEnumeration : public ::testing::TestWithParam<WorldOf> {};

// One happening, every kind with its parameters, at every point of the road's run, for every
// road and start of the world in every code page.
TEST_P(ScheduleEnumeration, OneHappeningAtEveryPoint) {
    EnumerationOptions options;
    options.steadyEvery = kSteadyEvery;
    const EnumerationTally tally = EnumerateWorld(GetParam().World(), options);
    EXPECT_GT(tally.schedules.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, ScheduleEnumeration,
                         ::testing::ValuesIn(EachWorld(Worlds, {936u, 1252u, 65001u})), WorldName);

// The points of a plain balloon's run, as its road goes: the census before anything of ours,
// the start wait's, the pump that takes what was queued before the add, the add, the hold's
// passes (a census and a pump each 30 ms), the delete.
TEST(ScheduleEnumeration, PointsOfABalloonRun) {
    Schedule s;
    s.codePage = 936;
    s.arguments = Arguments::Balloon;
    s.displayTime = "300";
    const std::vector<Point> points = PointsOf(s);
    ASSERT_FALSE(points.empty());
    using TK = Trigger::Kind;
    EXPECT_EQ(points.front().trigger.kind, TK::BeforeStart);
    std::vector<std::string> calls;
    std::optional<std::uint32_t> lastAt;
    int pumps = 0, censuses = 0;
    for (const Point& p : points) {
        const Trigger& t = p.trigger;
        if (t.kind == TK::DuringShellCall) {
            calls.push_back(std::string(CallName(t.message)) + " " + std::to_string(t.nth) +
                            (t.afterEffect ? " after" : " before"));
        }
        if (t.kind == TK::At) {
            EXPECT_GT(t.at + 1, lastAt ? *lastAt + 1 : 0u);
            if (!lastAt) {
                EXPECT_EQ(t.at, 0u);
            }
            lastAt = t.at;
            ++pumps;
        }
        if (t.kind == TK::DuringCensus && t.position == 0) ++censuses;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"add 1 before", "add 1 after", "delete 1 before",
                                               "delete 1 after"}));
    // The one before the add, then 300 ms of 30 ms passes.
    EXPECT_EQ(pumps, 11);
    EXPECT_GE(censuses, 11);  // the start wait's, one in each pass
    EXPECT_TRUE(points.back().trigger.kind == TK::DuringShellCall &&
                points.back().trigger.message == kNimDelete);
}

// What the enumeration found, each kept as the schedule it printed, with the exit code the
// README gives it. All four were faults of the check of the display time's end, which took
// what the hold's last pump dispatched for what came after the hold.
TEST(ScheduleEnumeration, SchedulesItFound) {
    const struct {
        const char* what;
        const char* schedule;
        std::uint32_t exitCode;
    } rows[] = {
        // A restart's add inside the last pump is no final delete; the close posted earlier,
        // dispatched by that pump, decides.
        {"a close posted during the question, a restart at the display time's end",
         "936,balloon,d300,starts,0,1,0,1000;"
         "close posted.0.0.1.1.1.during shell call.0.1.1.1.0.0;"
         "shell restart.0.0.1.1.1.at.300.0.1.1.0.0",
         6},
        // A click on the usage balloon in its last pump opens the help; the hold never ends.
        {"the usage balloon clicked in its last pump, a newer copy in the demonstration",
         "936,usage,d300,starts,1,0,200,1000;"
         "tray code queued.1029.0.1.1.1.at.20010.0.1.1.0.0;"
         "copy appears.0.0.1.1.1.at.20020.0.1.1.0.0",
         8},
        {"a newer copy during the usage icon's delete, after a click in its last pump",
         "1252,usage,d300,starts,0,0,0,1000;"
         "copy appears.0.0.1.1.1.during shell call.0.2.1.1.1.0;"
         "tray code.1029.0.1.1.1.at.20010.0.1.1.0.0",
         8},
        {"the session's end during the usage icon's delete, after a click in its last pump",
         "65001,usage,d300,starts,0,0,0,1000;"
         "session end.0.0.1.1.1.during shell call.0.2.1.1.0.0;"
         "tray code.1029.0.1.1.1.at.20010.0.1.1.0.0",
         6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Schedule s;
        ASSERT_TRUE(Decode(row.schedule, s));
        const world::World w = world::WorldOf(s);
        const world::WorldRun run = world::RunWorld(w);
        EXPECT_EQ(run.copies[0].run.exitCode, row.exitCode);
        for (const world::Broken& b : world::CheckWorld(w, run)) {
            ADD_FAILURE() << Report({w, b});
        }
    }
}

}  // namespace
}  // namespace tipball::search
