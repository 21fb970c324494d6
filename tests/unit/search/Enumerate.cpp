#include "search/Enumerate.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "fake/FakePlatform.h"
#include "platform/ShellNumbers.h"
#include "search/EnumerateDigest.h"
#include "search/LineCode.h"
#include "search/Runner.h"
#include "search/Vocabulary.h"
#include "world/HandOver.h"
#include "world/World.h"
#include "world/WorldCode.h"

namespace tipball::search {
namespace {

using testing::FakePlatform;
using testing::Happened;
using HK = Happening::Kind;
using TK = Trigger::Kind;

// Follows a run at its points. A point's fingerprint holds, beside the fake's and the program's
// state (FakePlatform::StateDigest), everything the checks read afterwards that the run has
// recorded so far, the search's own marks aside (the timeline, the shell's calls, the starts,
// boxes and clipboard writes), the time slow calls added, and the schedule's happenings that
// may still come, in their order. Two runs with one fingerprint at a point go on alike and are
// checked alike, whatever happened before.
class Recorder {
  public:
    Recorder(const Schedule& schedule, FakePlatform& platform)
        : schedule(schedule), platform(platform), fired(schedule.happenings.size(), false) {}

    // The copy's part of a point's fingerprint: its state, what it recorded so far, and the
    // happenings of its schedule that may still come.
    // A copy whose process is gone has only its records: its program object is no more.
    std::uint64_t State(bool ended) {
        Fold();
        Digest d;
        d.Add(history.value);
        d.Add(ended);
        if (!ended) d.Add(platform.StateDigest());
        d.Add(slowMs);
        for (std::size_t i = 0; i < schedule.happenings.size(); ++i) {
            if (!Finished(i)) d.Add(std::string_view(EncodeHappening(schedule.happenings[i])));
        }
        return d.value;
    }

    bool BoxOpen() const { return platform.boxWindow != 0; }
    bool CopyThere() const { return copies > 0; }

    // What the run left, for the audit: every record the checks read, as it ended (an entry
    // folded into a point's fingerprint may have been completed since).
    std::uint64_t Outcome(const Run& run) const {
        Recorder whole(schedule, platform);
        whole.Fold();
        Digest d;
        d.Add(whole.history.value);
        d.Add(whole.slowMs);
        d.Add(static_cast<std::uint32_t>(run.end));
        d.Add(run.exitCode);
        return d.value;
    }

    static std::string EncodeHappening(const Happening& h) {
        const Trigger& t = h.when;
        std::ostringstream out;
        out << Name(h.kind) << '.' << h.code << '.' << h.ms << '.' << h.toHost << '.' << h.boxFirst
            << '.' << h.ends << '.' << EncodeTrigger(t);
        return out.str();
    }

  private:
    void Fold() {
        const auto& t = platform.timeline;
        for (; timelineSeen < t.size(); ++timelineSeen) {
            const Happened& h = t[timelineSeen];
            if (h.kind == Happened::Kind::HappeningBegins) {
                // A slow call over a run of calls is slow at each of them.
                const std::size_t i = h.message - 1;
                if (schedule.happenings[i].kind == HK::SlowCall)
                    slowMs += schedule.happenings[i].ms;
                fired[i] = true;
                continue;
            }
            if (h.kind == Happened::Kind::HappeningEnds) continue;
            history.Add(static_cast<std::uint32_t>(h.kind));
            history.Add(h.time);
            history.Add(h.message);
            history.Add(h.window);
            history.Add(h.wParam);
            history.Add(h.lParam);
            history.Add(static_cast<std::uint64_t>(h.index));
            history.Add(h.depth);
            history.Add(h.byOk);
            switch (h.kind) {
                case Happened::Kind::ShellCallBegins:
                    open.push_back({h.message, ++begun[h.message]});
                    break;
                case Happened::Kind::ShellCallEnds:
                    if (!open.empty()) open.pop_back();
                    break;
                case Happened::Kind::CensusEnds:
                    ++censusesEnded;
                    break;
                case Happened::Kind::WindowAppeared:
                    ++copies;
                    break;
                case Happened::Kind::WindowGone:
                    --copies;
                    break;
                default:
                    break;
            }
        }
        for (; callsSeen < platform.shellCalls.size(); ++callsSeen) {
            const testing::ShellCall& c = platform.shellCalls[callsSeen];
            history.Add(c.message);
            for (const auto byte : c.record) history.Add(static_cast<std::uint32_t>(byte));
            history.Add(c.time);
            history.Add(c.answer);
            history.Add(c.tookEffect);
            history.Add(static_cast<std::uint64_t>(c.heldAdd));
        }
        for (; startsSeen < platform.started.size(); ++startsSeen) {
            history.Add(std::u16string_view(platform.started[startsSeen].commandLine));
            history.Add(static_cast<std::uint32_t>(platform.started[startsSeen].show));
        }
        for (; boxesSeen < platform.messageBoxes.size(); ++boxesSeen) {
            const testing::MessageBoxCall& b = platform.messageBoxes[boxesSeen];
            history.Add(b.owner);
            history.Add(std::u16string_view(b.text));
            history.Add(std::u16string_view(b.caption));
            history.Add(b.style);
        }
        for (; writesSeen < platform.clipboardWrites.size(); ++writesSeen) {
            const FakePlatform::ClipboardWrite& w = platform.clipboardWrites[writesSeen];
            history.Add(w.owner);
            history.Add(std::string_view(w.ansiText));
            history.Add(std::u16string_view(w.unicodeText));
        }
    }

    // Whether that happening can no longer come, whatever follows: what may still come is part
    // of the fingerprint.
    bool Finished(std::size_t i) const {
        const Trigger& t = schedule.happenings[i].when;
        switch (t.kind) {
            case TK::BeforeStart:
            case TK::At:
            case TK::DuringIconLoad:  // the icon loads once, and the help's box opens once
            case TK::DuringBox:
                return fired[i];
            case TK::DuringCensus:
                return censusesEnded >= t.nth;
            case TK::DuringShellCall: {
                const int last = t.nth + t.runs - 1;
                const auto found = begun.find(t.message);
                if (found == begun.end() || found->second < last) return false;
                for (const auto& [message, number] : open) {
                    if (message == t.message && number >= t.nth && number <= last) return false;
                }
                return true;
            }
            case TK::DuringClipboard:
                return false;
        }
        return false;
    }

    const Schedule& schedule;
    FakePlatform& platform;
    std::vector<bool> fired;
    Digest history;
    std::uint32_t slowMs = 0;
    std::size_t timelineSeen = 0, callsSeen = 0, startsSeen = 0, boxesSeen = 0, writesSeen = 0;
    std::map<std::uint32_t, int> begun;
    std::vector<std::pair<std::uint32_t, int>> open;  // calls under way: message, number
    int censusesEnded = 0;
    int copies = 0;
};

Schedule Road(unsigned codePage, Arguments arguments) {
    Schedule s;
    s.codePage = codePage;
    s.arguments = arguments;
    // The shortest hold the README's examples use: every pass of it is a point.
    s.displayTime = "300";
    return s;
}

Happening Make(HK kind, const Trigger& when) {
    Happening h;
    h.kind = kind;
    h.when = when;
    return h;
}

// A run of a call's faults that lasts as long as the program makes that call: the retries of a
// whole hold and the delete after it. A longer stretch, where one comes, is found as it runs.
constexpr int kWholeStretch = 200;

bool IsCallFault(HK kind) {
    return kind == HK::AddRefused || kind == HK::AddReplyLost || kind == HK::AddLate ||
           kind == HK::DeleteRefused || kind == HK::SlowCall;
}

// The calls of its kind a run of a call's faults can reach in one run, from its first on, and
// the counts of a shorter run that end at an edge of that stretch.
struct Stretch {
    int calls = 0;
    std::vector<int> ends;  // ascending, each below `calls`: at `calls` it is the whole stretch
};

// A run of faults from one call ends at some call of its kind that the run of the whole stretch
// makes: each is the hold's retry, or the call at a deadline (the display time's end, the help's
// close). The run that ends just before a call and the one that ends just after it part there;
// any longer run is the whole stretch again. Where every point gets placements, so does every
// count. Otherwise, in a stretch of retries alike (what the program did since the call before
// is the same, times aside), only the counts that end just before and just after its first and
// last call, and every `every`th, are placed. What is read of the run is what its fingerprint
// holds (the search's own marks aside), so that a schedule pruning drops has the stretch of the
// one it keeps, and a shard that leaves the whole stretch to another finds the same counts.
Stretch StretchOf(const Happening& h, const FakePlatform& ran, int every) {
    std::vector<std::uint64_t> shapes;
    Digest since;
    int begun = 0;
    for (const Happened& e : ran.timeline) {
        if (e.kind == Happened::Kind::ShellCallBegins && e.message == h.when.message) {
            if (++begun >= h.when.nth) shapes.push_back(since.value);
            since = Digest{};
            continue;
        }
        if (e.kind == Happened::Kind::HappeningBegins || e.kind == Happened::Kind::HappeningEnds) {
            continue;
        }
        since.Add(static_cast<std::uint32_t>(e.kind));
        since.Add(e.message);
        since.Add(e.window);
        since.Add(e.wParam);
        since.Add(e.lParam);
        since.Add(static_cast<std::uint32_t>(e.depth));
        since.Add(e.byOk);
    }
    Stretch stretch;
    stretch.calls = static_cast<int>(shapes.size());
    std::set<int> ends;
    for (int j = 0; j < stretch.calls; ++j) {
        const auto u = static_cast<std::size_t>(j);
        const bool edge = every <= 1 || j % every == 0 || j + 1 == stretch.calls ||
                          shapes[u] != shapes[u - 1] || shapes[u] != shapes[u + 1];
        if (!edge) continue;
        if (j > 0) ends.insert(j);
        if (j + 1 < stretch.calls) ends.insert(j + 1);
    }
    stretch.ends.assign(ends.begin(), ends.end());
    return stretch;
}

// The starts of the world that matter only once the program reaches the step that reads them:
// each is tried on a schedule whose run reached that step, in this order, each on top of the
// ones before it, so that no combination comes twice.
enum class Variant { ClipboardHeld, StartFails, StartThrows, BoxOpenAWhile, Count };
constexpr std::uint32_t kBoxOpenAWhile = 200;  // ms: twenty turns of the box's loop

int HighestVariant(const Schedule& s) {
    if (s.boxOkAfter != 0) return static_cast<int>(Variant::BoxOpenAWhile);
    if (s.clickStart == ClickStart::Throws) return static_cast<int>(Variant::StartThrows);
    if (s.clickStart == ClickStart::Fails) return static_cast<int>(Variant::StartFails);
    if (s.clipboardHeld) return static_cast<int>(Variant::ClipboardHeld);
    return -1;
}

// The schedule in that start of the world, when its run reached the step that reads it: a run
// that never reached it would be the same run again.
bool Varied(const Schedule& s, Variant v, const FakePlatform& ran, Schedule& varied) {
    const auto reached = [&ran](Happened::Kind kind) {
        for (const Happened& h : ran.timeline) {
            if (h.kind == kind) return true;
        }
        return false;
    };
    varied = s;
    switch (v) {
        case Variant::ClipboardHeld:
            varied.clipboardHeld = true;
            return reached(Happened::Kind::ClipboardOpened);
        case Variant::StartFails:
            varied.clickStart = ClickStart::Fails;
            return reached(Happened::Kind::StartTried);
        case Variant::StartThrows:
            if (s.clickStart != ClickStart::Starts) return false;
            varied.clickStart = ClickStart::Throws;
            return reached(Happened::Kind::StartTried);
        case Variant::BoxOpenAWhile:
            varied.boxOkAfter = kBoxOpenAWhile;
            return reached(Happened::Kind::BoxOpened);
        case Variant::Count:
            break;
    }
    return false;
}

// Which points get placements: all of them, or, over the passes of a run (each ending at a
// dispatch), the first and last three passes, every pass of a shape (its points' kinds, calls
// and the box) not seen before and the three after it, the last pass of each shape, the pass
// either side of each shape's first and last (a happening just before and just after the first
// and the last retry of a hold), every pass while the box is open, and every `every`th pass. A
// long hold repeats one or two shapes for hundreds of passes.
std::vector<bool> KeptPoints(const std::vector<Point>& points, int every) {
    constexpr int kEdge = 3;
    std::vector<bool> keep(points.size(), true);
    if (every <= 1) return keep;
    std::vector<int> passOf(points.size());
    int passes = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        passOf[i] = passes;
        if (points[i].trigger.kind == TK::At) ++passes;
    }
    ++passes;
    std::vector<std::uint64_t> shape(static_cast<std::size_t>(passes), 0);
    std::vector<bool> boxOpen(static_cast<std::size_t>(passes), false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Trigger& t = points[i].trigger;
        Digest d;
        d.Add(shape[static_cast<std::size_t>(passOf[i])]);
        d.Add(static_cast<std::uint32_t>(t.kind));
        d.Add(t.message);
        d.Add(t.afterEffect);
        d.Add(t.position);
        shape[static_cast<std::size_t>(passOf[i])] = d.value;
        if (points[i].boxOpen) boxOpen[static_cast<std::size_t>(passOf[i])] = true;
    }
    std::vector<bool> passKept(static_cast<std::size_t>(passes), false);
    std::set<std::uint64_t> seenShapes;
    int sinceNew = kEdge;
    std::map<std::uint64_t, std::pair<int, int>> firstAndLast;
    for (int j = 0; j < passes; ++j) {
        const auto u = static_cast<std::size_t>(j);
        sinceNew = seenShapes.insert(shape[u]).second ? 0 : sinceNew + 1;
        passKept[u] =
            j < kEdge || j >= passes - kEdge || sinceNew <= kEdge || boxOpen[u] || j % every == 0;
        const auto [at, added] = firstAndLast.try_emplace(shape[u], j, j);
        if (!added) at->second.second = j;
    }
    for (const auto& [ignored, ends] : firstAndLast) {
        for (const int end : {ends.first, ends.second}) {
            for (int j = std::max(0, end - 1); j <= std::min(passes - 1, end + 1); ++j) {
                passKept[static_cast<std::size_t>(j)] = true;
            }
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        keep[i] = passKept[static_cast<std::size_t>(passOf[i])];
    }
    return keep;
}

}  // namespace

std::vector<Schedule> Worlds(unsigned codePage) {
    std::vector<Schedule> worlds;
    for (const Arguments a :
         {Arguments::Balloon, Arguments::BalloonWithCommand, Arguments::BalloonWithHiddenCommand,
          Arguments::Usage, Arguments::SeparatorError, Arguments::EmptyTextError,
          Arguments::IconError}) {
        const Schedule base = Road(codePage, a);
        worlds.push_back(base);
        Schedule missing = base;
        missing.trayMissing = true;
        worlds.push_back(missing);
    }
    return worlds;
}

std::vector<Happening> Placements(const Point& point) {
    const Trigger& t = point.trigger;
    std::vector<Happening> out;
    const bool sent =
        t.kind == TK::At || t.kind == TK::DuringShellCall || t.kind == TK::DuringClipboard;
    if (sent) {
        // NIN_BALLOONUSERCLICK and NIN_BALLOONTIMEOUT, which the program tells apart, and
        // NIN_BALLOONHIDE, which it ignores; the first two also while it is busy.
        for (const std::uint32_t code : {0x405u, 0x404u, 0x403u}) {
            Happening h = Make(HK::TrayCode, t);
            h.code = code;
            out.push_back(h);
        }
        for (const std::uint32_t code : {0x405u, 0x404u}) {
            Happening h = Make(HK::TrayCodeQueued, t);
            h.code = code;
            out.push_back(h);
        }
        out.push_back(Make(HK::ShellRestart, t));
        for (const HK kind : {HK::CloseSent, HK::ClosePosted}) {
            for (const bool toHost : {true, false}) {
                Happening h = Make(kind, t);
                h.toHost = toHost;
                out.push_back(h);
            }
        }
        for (const bool toHost : {true, false}) {
            // Which comes first of the box and our windows matters only while the box is open.
            for (const bool boxFirst : {true, false}) {
                if (!boxFirst && !point.boxOpen) continue;
                Happening h = Make(HK::Taskkill, t);
                h.toHost = toHost;
                h.boxFirst = boxFirst;
                out.push_back(h);
            }
        }
        for (const bool ends : {true, false}) {
            Happening h = Make(HK::SessionEnd, t);
            h.ends = ends;
            out.push_back(h);
        }
    }
    // The icon's load and the box's opening take no message: they are points for a newer real
    // copy's start (EnumerationOptions::starts); a bare window comes at the points either side.
    const bool quiet =
        t.kind == TK::DuringClipboard || t.kind == TK::DuringIconLoad || t.kind == TK::DuringBox;
    if (!quiet) {
        out.push_back(Make(HK::CopyAppears, t));
        if (point.copyThere) out.push_back(Make(HK::CopyGoes, t));
    }
    // The call's own faults, which the shell decides before it carries the call out: for one
    // call, a few and a whole stretch of them. The enumerator adds every count between that the
    // whole stretch's run shows to differ.
    if (t.kind == TK::DuringShellCall && !t.afterEffect) {
        const auto faults = [&](HK kind, std::uint32_t ms, std::initializer_list<int> runs) {
            for (const int r : runs) {
                Happening h = Make(kind, t);
                h.ms = ms;
                h.when.runs = r;
                out.push_back(h);
            }
        };
        if (t.message == kNimAdd) {
            faults(HK::AddRefused, 0, {1, 4, kWholeStretch});
            faults(HK::AddReplyLost, 0, {1, kWholeStretch});
            faults(HK::AddLate, 100, {1, kWholeStretch});
        }
        if (t.message == kNimDelete) faults(HK::DeleteRefused, 0, {1, 4, kWholeStretch});
        faults(HK::SlowCall, 400, {1, kWholeStretch});
        faults(HK::SlowCall, 40, {kWholeStretch});
    }
    return out;
}

namespace {

// What a world brings of its own, counted as placements: each copy's happenings, and each copy
// but the first.
std::size_t PlacedIn(const world::World& w) {
    std::size_t n = w.copies.empty() ? 0 : w.copies.size() - 1;
    for (const world::Copy& c : w.copies) n += c.schedule.happenings.size();
    return n;
}

std::string EncodeStart(const world::CopyStart& start) {
    std::ostringstream out;
    if (!start.tied) {
        out << "at." << start.at;
    } else {
        Happening marker;
        marker.kind = HK::CopyStarts;
        marker.when = start.when;
        out << "in." << start.by << '.' << Recorder::EncodeHappening(marker);
    }
    return out.str();
}

// Follows every copy of a world at its points. A point's fingerprint holds each started copy's
// (see Recorder), each copy still to start with its road and start, and what the world itself
// decides (its clock's start, the hold of a tied start, the choices at the ties and how many
// were taken so far): two worlds with one fingerprint at a point go on alike and are checked
// alike.
class WorldRecorder {
  public:
    explicit WorldRecorder(const world::World& w) : w(w), copies(w.copies.size()) {
        Digest d;
        d.Add(static_cast<std::uint32_t>(w.codePage));
        d.Add(w.clockStart);
        d.Add(w.startHoldMs);
        d.Add(static_cast<std::uint64_t>(w.choices.size()));
        for (const std::uint8_t c : w.choices) d.Add(static_cast<std::uint32_t>(c));
        constants = d.value;
    }

    void operator()(std::size_t copy, const Trigger& trigger, const world::WorldRun& run) {
        Digest d;
        d.Add(constants);
        d.Add(static_cast<std::uint64_t>(copy));
        d.Add(static_cast<std::uint64_t>(run.choicesTaken));
        for (std::size_t k = 0; k < copies.size(); ++k) {
            Recorder* r = Of(k, run);
            if (r) {
                d.Add(r->State(run.copies[k].ended));
            } else {
                Schedule s = w.copies[k].schedule;
                s.codePage = w.codePage;
                d.Add(std::string_view(Encode(s)));
                d.Add(std::string_view(EncodeStart(w.copies[k].start)));
            }
        }
        Point point;
        point.copy = copy;
        point.trigger = trigger;
        point.boxOpen = copies[copy]->BoxOpen();
        point.copyThere = copies[copy]->CopyThere();
        point.state = d.value;
        points.push_back(point);
    }

    // What the world left, for the audit: every copy's records as they ended, how each ended,
    // and the shell's icons over the run.
    std::uint64_t Outcome(const world::WorldRun& run) const {
        Digest d;
        for (std::size_t k = 0; k < run.copies.size(); ++k) {
            const world::CopyOutcome& c = run.copies[k];
            d.Add(c.started);
            if (!c.started) continue;
            d.Add(c.forceEnded);
            d.Add(c.crashed);
            d.Add(Recorder(run.schedules[k], *c.platform).Outcome(c.run));
        }
        // The shell's order of happenings counts the search's own marks: its times and holders
        // are what the checks read of it.
        for (const world::WorldRun::IconsHeld& held : run.shell) {
            d.Add(held.time);
            for (const std::size_t c : held.copies) d.Add(static_cast<std::uint64_t>(c));
        }
        return d.value;
    }

    std::vector<Point> points;

  private:
    // A started copy's recorder, made at the first point that needs it: a fingerprint reads
    // its whole timeline from the start.
    Recorder* Of(std::size_t k, const world::WorldRun& run) {
        if (!copies[k] && run.copies[k].started) {
            copies[k] = std::make_unique<Recorder>(run.schedules[k], *run.copies[k].platform);
        }
        return copies[k].get();
    }

    const world::World& w;
    std::vector<std::unique_ptr<Recorder>> copies;
    std::uint64_t constants = 0;
};

// Which points get placements, each copy's points by themselves (see KeptPoints).
std::vector<bool> KeptPointsOfEachCopy(const std::vector<Point>& points, int every) {
    std::map<std::size_t, std::vector<std::size_t>> byCopy;
    for (std::size_t i = 0; i < points.size(); ++i) byCopy[points[i].copy].push_back(i);
    std::vector<bool> keep(points.size(), true);
    for (const auto& [copy, indices] : byCopy) {
        std::vector<Point> mine;
        for (const std::size_t i : indices) mine.push_back(points[i]);
        const std::vector<bool> kept = KeptPoints(mine, every);
        for (std::size_t j = 0; j < indices.size(); ++j) keep[indices[j]] = kept[j];
    }
    return keep;
}

// One more placement at a point: a happening in that copy's run, or a newer copy's start.
struct Placed {
    std::size_t copy = 0;
    Happening happening;
    const NewerRoad* starts = nullptr;
    bool secondAtTheTie = false;

    std::string Key() const {
        std::ostringstream out;
        out << copy << ':';
        if (starts) {
            Schedule s = starts->road;
            out << "starts." << secondAtTheTie << '.' << Encode(s);
        } else {
            out << Recorder::EncodeHappening(happening);
        }
        return out.str();
    }

    world::World Into(const world::World& w, const Trigger& at) const {
        world::World next = w;
        if (starts) {
            world::CopyStart start;
            start.tied = true;
            start.by = copy;
            start.when = at;
            next.copies.push_back({starts->road, start});
            if (secondAtTheTie) next.choices.push_back(1);
        } else {
            next.copies[copy].schedule.happenings.push_back(happening);
        }
        return next;
    }
};

class Enumerator {
  public:
    Enumerator(const EnumerationOptions& options, EnumerationTally& tally)
        : options(options), tally(tally) {}

    // What the run of a world left: its outcome, for the audit, and where its last placement is
    // a run of a call's faults, the stretch of calls that run can reach. A start of the world
    // tried on that world takes its counts.
    struct Ended {
        std::uint64_t outcome = 0;
        Stretch stretch;
    };

    // Runs the world and, below the depth, every placement of one more at the points of its
    // run. `last` is the placement that made it, if any.
    Ended Explore(const world::World& w, std::size_t n, int depthLeft, const Placed* last) {
        WorldRecorder recorder(w);
        world::WorldPointObserver observer;
        if (depthLeft > 0) {
            observer = [&recorder](std::size_t copy, const Trigger& t, const world::WorldRun& run) {
                recorder(copy, t, run);
            };
        }
        const world::WorldRun run = world::RunWorld(w, observer);
        if (tally.schedules.size() <= n) tally.schedules.resize(n + 1, 0);
        ++tally.schedules[n];
        if (options.ran) options.ran(w, run);
        Ended ended;
        if (last && !last->starts && IsCallFault(last->happening.kind)) {
            ended.stretch =
                StretchOf(last->happening, *run.copies[last->copy].platform, options.steadyEvery);
        }
        Digest outcome;
        outcome.Add(recorder.Outcome(run));
        for (const world::Broken& b : world::CheckWorld(w, run)) {
            outcome.Add(static_cast<std::uint32_t>(b.promise));
            outcome.Add(static_cast<std::uint32_t>(b.property));
            if (tally.failures.empty() || !options.stopAtFailure) tally.failures.push_back({w, b});
        }
        ended.outcome = outcome.value;
        if (options.variants && !w.copies.empty()) {
            const Schedule& first = w.copies[0].schedule;
            for (int v = HighestVariant(first) + 1; v < static_cast<int>(Variant::Count); ++v) {
                Schedule varied;
                if (!Stopped() &&
                    Varied(first, static_cast<Variant>(v), *run.copies[0].platform, varied)) {
                    world::World other = w;
                    other.copies[0].schedule = varied;
                    Explore(other, n, depthLeft, nullptr);
                }
            }
        }
        if (depthLeft == 0 || Stopped()) return ended;
        const std::vector<Point> points = std::move(recorder.points);
        const std::vector<bool> keep = KeptPointsOfEachCopy(points, options.steadyEvery);
        for (std::size_t p = 0; p < points.size(); ++p) {
            if (!keep[p]) continue;
            const Point& point = points[p];
            if (options.happenings) {
                const std::vector<Happening> placements = Placements(point);
                for (const Happening& h : placements) {
                    if (Stopped()) return ended;
                    const Placed placed{point.copy, h};
                    const std::optional<Stretch> stretch = Place(w, n, point, placed, depthLeft);
                    if (h.when.runs >= kWholeStretch && IsCallFault(h.kind)) {
                        PlaceStretch(w, n, point, h, placements, stretch, depthLeft);
                    }
                }
            }
            for (const NewerRoad& road : options.starts) {
                for (const bool second : {false, true}) {
                    if (Stopped()) return ended;
                    Placed placed{point.copy, {}, &road, second};
                    Place(w, n, point, placed, depthLeft);
                }
            }
        }
        return ended;
    }

  private:
    // One more placement at that point, unless pruning or the shard leaves it out. Returns the
    // stretch of its run, where it ran or pruning kept one that goes on alike.
    std::optional<Stretch> Place(const world::World& w, std::size_t n, const Point& point,
                                 const Placed& placed, int depthLeft) {
        if (n == firstPlaced) {
            const std::uint64_t number = tally.firstPlacements++;
            if (number % static_cast<std::uint64_t>(options.shards) !=
                    static_cast<std::uint64_t>(options.shard) ||
                number < options.firstFrom || number >= options.firstTo) {
                return std::nullopt;
            }
        }
        Digest key;
        key.Add(point.state);
        key.Add(std::string_view(placed.Key()));
        const auto kept = seen.find(key.value);
        if (kept != seen.end() && std::getenv("TIPBALL_ENUMERATE_DEBUG") && n == firstPlaced) {
            std::cerr << "pruned " << world::Encode(w) << " + " << placed.Key() << " for "
                      << kept->second.world << "\n";
        }
        if (kept != seen.end() && options.prune) {
            if (tally.pruned.size() <= n + 1) tally.pruned.resize(n + 2, 0);
            ++tally.pruned[n + 1];
            return kept->second.stretch;
        }
        const world::World next = placed.Into(w, point.trigger);
        const Ended ended = Explore(next, n + 1, depthLeft - 1, &placed);
        if (kept == seen.end()) {
            seen.emplace(key.value, Kept{ended.outcome, ended.stretch, world::Encode(next)});
        } else if (options.audit) {
            ++tally.audited;
            if (kept->second.outcome != ended.outcome) {
                tally.auditMismatches.push_back(world::Encode(next) + " ended unlike " +
                                                kept->second.world);
            }
        }
        return ended.stretch;
    }

    // The counts of a run of faults between the few the placements name and the whole stretch,
    // found in the run of the whole stretch (see StretchOf); a stretch longer than the whole
    // one is followed until a run of faults covers it.
    void PlaceStretch(const world::World& w, std::size_t n, const Point& point,
                      const Happening& whole, const std::vector<Happening>& placements,
                      std::optional<Stretch> stretch, int depthLeft) {
        std::set<int> named;
        for (const Happening& h : placements) {
            if (h.kind == whole.kind && h.ms == whole.ms) named.insert(h.when.runs);
        }
        Happening longer = whole;
        for (;;) {
            if (!stretch) {
                // Another shard runs it: its run is all this one needs of it.
                const Placed probe{point.copy, longer};
                const world::WorldRun run = world::RunWorld(probe.Into(w, point.trigger));
                stretch = StretchOf(longer, *run.copies[point.copy].platform, options.steadyEvery);
            }
            for (const int r : stretch->ends) {
                if (Stopped()) return;
                if (r > longer.when.runs || !named.insert(r).second) continue;
                Happening h = whole;
                h.when.runs = r;
                Place(w, n, point, Placed{point.copy, h}, depthLeft);
            }
            if (stretch->calls <= longer.when.runs || Stopped()) return;
            longer.when.runs = stretch->calls;
            named.insert(longer.when.runs);
            stretch = Place(w, n, point, Placed{point.copy, longer}, depthLeft);
        }
    }

    bool Stopped() const { return options.stopAtFailure && !tally.failures.empty(); }

    struct Kept {
        std::uint64_t outcome;
        Stretch stretch;
        std::string world;
    };
    const EnumerationOptions& options;
    EnumerationTally& tally;
    std::unordered_map<std::uint64_t, Kept> seen;

  public:
    // The shards split the placements of the first one the enumeration adds to the world: a
    // world may come with happenings and copies of its own (the help's road, its balloon
    // clicked).
    std::size_t firstPlaced = 0;
};

}  // namespace

void EnumerationTally::Merge(const EnumerationTally& other) {
    if (schedules.size() < other.schedules.size()) schedules.resize(other.schedules.size(), 0);
    for (std::size_t i = 0; i < other.schedules.size(); ++i) schedules[i] += other.schedules[i];
    if (pruned.size() < other.pruned.size()) pruned.resize(other.pruned.size(), 0);
    for (std::size_t i = 0; i < other.pruned.size(); ++i) pruned[i] += other.pruned[i];
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
    auditMismatches.insert(auditMismatches.end(), other.auditMismatches.begin(),
                           other.auditMismatches.end());
    audited += other.audited;
    firstPlacements += other.firstPlacements;
}

EnumerationTally Enumerate(const world::World& w, const EnumerationOptions& options) {
    EnumerationTally tally;
    EnumerationOptions o = options;
    if (o.audit) o.prune = false;
    Enumerator enumerator(o, tally);
    enumerator.firstPlaced = PlacedIn(w);
    enumerator.Explore(w, enumerator.firstPlaced, o.depth, nullptr);
    return tally;
}

EnumerationTally Enumerate(const Schedule& schedule, const EnumerationOptions& options) {
    return Enumerate(world::WorldOf(schedule), options);
}

std::vector<Point> PointsOf(const world::World& w) {
    WorldRecorder recorder(w);
    world::RunWorld(w, [&recorder](std::size_t copy, const Trigger& t, const world::WorldRun& run) {
        recorder(copy, t, run);
    });
    return std::move(recorder.points);
}

std::vector<Point> PointsOf(const Schedule& schedule) {
    return PointsOf(world::WorldOf(schedule));
}

std::string Encode(const Schedule& s) {
    std::ostringstream out;
    out << s.codePage << ',' << Name(s.arguments) << ',' << 'd' << s.displayTime << ','
        << Name(s.clickStart) << ',' << s.clipboardHeld << ',' << s.trayMissing << ','
        << s.boxOkAfter << ',' << s.clockStart;
    for (const Happening& h : s.happenings) out << ';' << Recorder::EncodeHappening(h);
    return out.str();
}

bool Decode(const std::string& text, Schedule& s) {
    const std::vector<std::string> parts = SplitLine(text, ';');
    const std::vector<std::string> start = SplitLine(parts[0], ',');
    std::uint64_t v[8] = {};
    if (start.size() != 8 || start[2].empty() || start[2][0] != 'd') return false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i != 1 && i != 2 && i != 3 && !LineNumber(start[i], v[i])) return false;
    }
    Schedule read;
    if (!FromName(start[1], read.arguments) || !FromName(start[3], read.clickStart)) return false;
    read.codePage = static_cast<unsigned>(v[0]);
    read.displayTime = start[2].substr(1);
    read.clipboardHeld = v[4] != 0;
    read.trayMissing = v[5] != 0;
    read.boxOkAfter = static_cast<std::uint32_t>(v[6]);
    read.clockStart = static_cast<std::uint32_t>(v[7]);
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const std::vector<std::string> f = SplitLine(parts[p], '.');
        std::uint64_t n[6] = {};
        if (f.size() != 13) return false;
        for (std::size_t i = 1; i < 6; ++i) {
            if (!LineNumber(f[i], n[i])) return false;
        }
        Happening h;
        if (!FromName(f[0], h.kind) || !DecodeTrigger(f, 6, h.when)) return false;
        h.code = static_cast<std::uint32_t>(n[1]);
        h.ms = static_cast<std::uint32_t>(n[2]);
        h.toHost = n[3] != 0;
        h.boxFirst = n[4] != 0;
        h.ends = n[5] != 0;
        read.happenings.push_back(h);
    }
    s = std::move(read);
    return true;
}

std::string Report(const Failure& failure) {
    std::ostringstream out;
    out << "promise " << world::Name(failure.broken) << ": " << failure.broken.message << "\n"
        << failure.world << "\nThis world alone: build/native/tests/unit/schedule_enumerate "
        << "--world '" << world::Encode(failure.world) << "'";
    return out.str();
}

}  // namespace tipball::search
