#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake/FakePlatform.h"
#include "platform/ShellNumbers.h"
#include "search/Enumerate.h"
#include "search/Runner.h"
#include "world/World.h"

namespace tipball::search {
namespace {

using testing::FakePlatform;
using testing::ShellCall;

// The usage road with its balloon clicked at the first pass of its hold, the tray there: after
// the help, the usage icon's delete, then the demonstration's add and its 9 s hold.
Schedule HelpWorld() {
    Schedule s;
    s.codePage = 936;
    s.arguments = Arguments::Usage;
    s.displayTime = "300";
    Happening click;
    click.kind = Happening::Kind::TrayCode;
    click.code = kNinBalloonUserClick;
    click.when.at = 1;
    s.happenings.push_back(click);
    return s;
}

std::vector<ShellCall> CallsFrom(const FakePlatform& platform, std::uint32_t message, int nth) {
    std::vector<ShellCall> found;
    int number = 0;
    for (const ShellCall& c : platform.shellCalls) {
        if (c.message == message && ++number >= nth) found.push_back(c);
    }
    return found;
}

// A shell that refuses a stretch of calls gives in at one of them: the run that ends just
// before a retry and the one that ends with it differ there, and a fault may lie in either
// (whether only this balloon could be up, read after the final delete changed it, shows only
// where the usage icon outlives every retry of the demonstration). Each edge of the stretch
// must be among the runs the enumeration reaches, one happening after the click: the call
// that gives in is the first of its kind from there on to take effect, at its time in the run
// where the shell refuses them all.
TEST(EnumerationBounds, ARunOfRefusalsEndsAtEachEdgeOfItsStretch) {
    using HK = Happening::Kind;
    const struct {
        const char* what;
        HK fault;
        std::uint32_t message;
        int nth;
        int givesIn;  // which call of the stretch: from its first (0), or from its end (-1: last)
    } rows[] = {
        {"the usage icon goes at the demonstration's first retry", HK::DeleteRefused, kNimDelete, 1,
         1},
        {"the usage icon goes at the demonstration's last retry", HK::DeleteRefused, kNimDelete, 1,
         -2},
        {"the usage icon outlives every retry; the final delete takes it", HK::DeleteRefused,
         kNimDelete, 1, -1},
        {"the demonstration's first retry takes it", HK::AddRefused, kNimAdd, 2, 1},
        {"the demonstration's last retry takes it", HK::AddRefused, kNimAdd, 2, -1},
    };
    const Schedule world = HelpWorld();
    std::vector<std::vector<ShellCall>> reached;
    EnumerationOptions options;
    // Every run is looked at: a broken promise on the way stops none.
    options.stopAtFailure = false;
    options.steadyEvery = 50;  // as the unit run samples long holds
    options.ran = [&](const world::World& w, const world::WorldRun& run) {
        const Schedule& s = w.copies[0].schedule;
        const FakePlatform& platform = *run.copies[0].platform;
        if (s.happenings.size() != 2) return;
        for (const auto& row : rows) {
            if (s.happenings[1].kind == row.fault) {
                reached.push_back(CallsFrom(platform, row.message, row.nth));
                return;
            }
        }
    };
    for (const Failure& f : Enumerate(world, options).failures) ADD_FAILURE() << Report(f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The stretch: every call of that kind the shell refuses, from the nth on.
        Schedule refusesAll = world;
        Happening h;
        h.kind = row.fault;
        h.when = InCall(row.message, row.nth, false, 100000);
        refusesAll.happenings.push_back(h);
        const world::WorldRun ran = world::RunWorld(world::WorldOf(refusesAll));
        const FakePlatform& all = *ran.copies.front().platform;
        const std::vector<ShellCall> stretch = CallsFrom(all, row.message, row.nth);
        // A first call, a retry and the call the row names at the end at least.
        ASSERT_GE(stretch.size(), 4u);
        for (const ShellCall& c : stretch) ASSERT_FALSE(c.tookEffect);
        const std::size_t givesIn = row.givesIn >= 0
                                        ? static_cast<std::size_t>(row.givesIn)
                                        : stretch.size() - static_cast<std::size_t>(-row.givesIn);
        bool found = false;
        for (const std::vector<ShellCall>& calls : reached) {
            std::size_t first = 0;
            while (first < calls.size() && !calls[first].tookEffect) ++first;
            if (first == givesIn && first < calls.size() &&
                calls[first].time == stretch[givesIn].time) {
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no run where call " << givesIn + 1 << " of the " << stretch.size()
                           << " gives in, at " << stretch[givesIn].time << " ms";
    }
}

// A happening just before a retry and one just after it meet different states: where the
// passes of a long hold are sampled, the dispatch either side of the hold's first and last
// retry still gets the timed happenings. The usage balloon's 20 s with the tray missing: every
// add is refused until a shell starts, so the hold retries all along.
TEST(EnumerationBounds, TimedHappeningsComeJustBeforeAndAfterTheFirstAndLastRetry) {
    Schedule world;
    world.codePage = 936;
    world.arguments = Arguments::Usage;
    world.displayTime = "300";
    world.trayMissing = true;
    const world::WorldRun ran = world::RunWorld(world::WorldOf(world));
    const FakePlatform& platform = *ran.copies.front().platform;
    const search::Run& run = ran.copies.front().run;
    const std::vector<ShellCall> adds = CallsFrom(platform, kNimAdd, 1);
    ASSERT_GE(adds.size(), 4u);
    std::vector<std::uint32_t> dispatches;
    for (const Point& p : PointsOf(world)) {
        if (p.trigger.kind == Trigger::Kind::At) dispatches.push_back(p.trigger.at);
    }
    std::set<std::uint32_t> placedAt;
    EnumerationOptions options;
    // Every run is looked at: a broken promise on the way stops none.
    options.stopAtFailure = false;
    options.steadyEvery = 50;  // as the unit run samples long holds
    options.ran = [&](const world::World& w, const world::WorldRun&) {
        const Schedule& s = w.copies[0].schedule;
        if (s.happenings.size() == 1 && s.happenings[0].when.kind == Trigger::Kind::At) {
            placedAt.insert(s.happenings[0].when.at);
        }
    };
    for (const Failure& f : Enumerate(world, options).failures) ADD_FAILURE() << Report(f);
    for (const auto& [what, retry] :
         {std::pair{"the first retry", adds[1]}, std::pair{"the last retry", adds.back()}}) {
        SCOPED_TRACE(what);
        const std::uint32_t at = retry.time - run.startTime;
        const auto after = std::upper_bound(dispatches.begin(), dispatches.end(), at);
        ASSERT_TRUE(after != dispatches.begin() && after != dispatches.end());
        EXPECT_EQ(placedAt.count(*std::prev(after)), 1u)
            << "the dispatch before, at " << *std::prev(after);
        EXPECT_EQ(placedAt.count(*after), 1u) << "the dispatch after, at " << *after;
    }
}

}  // namespace
}  // namespace tipball::search
