// A world's line reads back as the same world: every copy, every start, every happening.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <string>
#include <tuple>

#include "platform/ShellNumbers.h"
#include "world/Generate.h"
#include "world/WorldCode.h"

namespace tipball::world {
namespace {

using search::Happening;
using search::Schedule;
using search::Trigger;

auto Fields(const Trigger& t) {
    return std::tie(t.kind, t.at, t.message, t.nth, t.runs, t.afterEffect, t.position);
}

auto Fields(const Happening& h) {
    return std::tuple_cat(std::tie(h.kind, h.code, h.ms, h.toHost, h.boxFirst, h.ends),
                          Fields(h.when));
}

void ExpectSame(const Schedule& a, const Schedule& b, const std::string& line) {
    EXPECT_EQ(std::tie(a.codePage, a.arguments, a.displayTime, a.clickStart, a.clipboardHeld,
                       a.trayMissing, a.boxOkAfter, a.clockStart),
              std::tie(b.codePage, b.arguments, b.displayTime, b.clickStart, b.clipboardHeld,
                       b.trayMissing, b.boxOkAfter, b.clockStart))
        << line;
    ASSERT_EQ(a.happenings.size(), b.happenings.size()) << line;
    for (std::size_t i = 0; i < a.happenings.size(); ++i) {
        EXPECT_TRUE(Fields(a.happenings[i]) == Fields(b.happenings[i]))
            << "happening " << i + 1 << " of " << line;
    }
}

void ExpectRoundTrip(const World& w) {
    const std::string line = Encode(w);
    World back;
    ASSERT_TRUE(Decode(line, back)) << line;
    EXPECT_EQ(std::tie(w.codePage, w.clockStart, w.choices, w.startHoldMs),
              std::tie(back.codePage, back.clockStart, back.choices, back.startHoldMs))
        << line;
    ASSERT_EQ(w.copies.size(), back.copies.size()) << line;
    for (std::size_t k = 0; k < w.copies.size(); ++k) {
        const CopyStart& a = w.copies[k].start;
        const CopyStart& b = back.copies[k].start;
        EXPECT_EQ(std::tie(a.tied, a.at, a.by), std::tie(b.tied, b.at, b.by)) << line;
        EXPECT_TRUE(Fields(a.when) == Fields(b.when)) << "copy " << k << "'s start in " << line;
        ExpectSame(w.copies[k].schedule, back.copies[k].schedule, line);
    }
}

// The copies enumeration's worlds read back as themselves in its own test, which runs them.
TEST(WorldCode, DrawnWorldsAndSchedulesReadBackAsThemselves) {
    for (const unsigned cp : {936u, 1252u, 65001u}) {
        rc::Random random(cp);
        for (int i = 0; i < 200; ++i) {
            // A schedule is a world of one copy.
            for (const Draw& draw : {Copies(), OneCopy()}) {
                ExpectRoundTrip(Worlds(cp, draw)(random.split()).value());
            }
        }
    }
}

// Every part by its name; a start tied to a point of an older copy's run, choices and a held
// start as a world can carry them.
TEST(WorldCode, NamesEachPartAndReadsItBack) {
    Schedule older;
    older.codePage = 1252;
    older.displayTime = "";
    older.arguments = search::Arguments::BalloonWithIcon;
    older.clickStart = search::ClickStart::Throws;
    older.clipboardHeld = true;
    older.boxOkAfter = 70;
    older.clockStart = 0x7FFFFFF0;
    Happening h;
    h.kind = Happening::Kind::ClosePosted;
    h.toHost = false;
    h.when = search::InCall(kNimDelete, 2, true, 3);
    older.happenings = {h};
    Schedule newer;
    newer.codePage = 1252;
    newer.arguments = search::Arguments::Usage;
    CopyStart tied{true, 0, 0, search::InCall(kNimAdd, 1, false)};
    const World w{1252, 0x7FFFFFF0, {{older, {}}, {newer, tied}}, {2, 0, 1}, 700};
    EXPECT_EQ(Encode(w),
              "w1252,2147483632,700,c2.0.1"
              "|a0/1252,balloon with icon,d,throws,1,0,70,2147483632;"
              "close posted.0.0.0.1.1.during shell call.0.2.2.3.1.0"
              "|t0.during shell call.0.0.1.1.0.0/1252,usage,d3000,starts,0,0,0,1000");
    ExpectRoundTrip(w);
}

TEST(WorldCode, RefusesWhatIsNoWorld) {
    const std::string good = "w936,1000,0,c|a0/936,balloon,d3000,starts,0,0,0,1000";
    World w;
    ASSERT_TRUE(Decode(good, w));
    const World before = w;
    for (const std::string& bad : {
             std::string(""),
             std::string("w936,1000,0,c"),                                        // no copy
             std::string("936,1000,0,c|a0/936,balloon,d3000,starts,0,0,0,1000"),  // no mark
             std::string("w936,1000,0|a0/936,balloon,d3000,starts,0,0,0,1000"),   // no choices
             std::string("w936,1000,0,c1.x|a0/936,balloon,d3000,starts,0,0,0,1000"),
             std::string("w936,1000,0,c300|a0/936,balloon,d3000,starts,0,0,0,1000"),
             std::string("w936,1000,0,c|936,balloon,d3000,starts,0,0,0,1000"),    // no start
             std::string("w936,1000,0,c|a0/936,ballon,d3000,starts,0,0,0,1000"),  // a name
             // The first copy tied to a run, and one tied to a copy no older than itself.
             std::string("w936,1000,0,c|t0.at.0.0.1.1.0.0/936,balloon,d3000,starts,0,0,0,1000"),
             good + "|t1.at.0.0.1.1.0.0/936,balloon,d3000,starts,0,0,0,1000",
             good + "|t0.at.0.0.1.1.0/936,balloon,d3000,starts,0,0,0,1000",  // a field short
             good + "|t0.later.0.0.1.1.0.0/936,balloon,d3000,starts,0,0,0,1000",
             good + "|a99999999999/936,balloon,d3000,starts,0,0,0,1000",
             // A schedule's happening: a number no field holds, an after-flag other than 0 or 1.
             good + ";tray code.99999999999999999999999.0.1.1.1.at.0.0.1.1.0.0",
             good + ";tray code.1029.0.1.1.1.at.0.0.1.1.2.0",
         }) {
        EXPECT_FALSE(Decode(bad, w)) << bad;
    }
    EXPECT_EQ(Encode(w), Encode(before));
}

}  // namespace
}  // namespace tipball::world
