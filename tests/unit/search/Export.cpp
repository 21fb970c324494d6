#include "search/Export.h"

#include <algorithm>
#include <map>

#include "ExpectedTexts.h"
#include "Program.h"
#include "fake/FakePlatform.h"
#include "platform/ShellNumbers.h"
#include "search/Runner.h"

namespace tipball::search {
namespace {

using testing::Happened;
using HK = Happened::Kind;

// How far every timed happening may move without changing what the run did.
constexpr std::int32_t kTimedSlackMs = 100;
// The replay sees the program's windows some time after they appear.
constexpr std::uint32_t kWindowsLatencyMs = 500;
// How long the stand-in may hold an answer while the replay acts.
constexpr std::uint32_t kHoldMs = 700;
// timeGetTime under Wine is whatever it is: a run that depends on the clock's start cannot be
// replayed there.
constexpr std::uint32_t kPlainClock = 1000;

std::string RecordName(const testing::ShellRecord& r, testing::FakePlatform& p) {
    const auto shown = [&p](std::u16string_view text) { return p.FromAnsi(p.ToAnsi(text)); };
    // A shell reads a record's balloon texts only when its flags name them.
    if ((r.uFlags & kNifInfo) == 0) return "no balloon";
    if (r.info.empty() && r.infoTitle.empty()) return "icon only";
    if (r.infoTitle == shown(expected::kUsageTitle)) return "usage";
    if (r.infoTitle == shown(expected::kDemoTitle)) return "demonstration";
    if (r.infoTitle == shown(expected::kErrorTitle)) return "error";
    if (r.infoTitle == u"T") return "balloon";
    return "other";
}

struct FakeRun {
    Outcome outcome;
    std::vector<Happened> timeline;
    std::uint32_t start = 0;
};

FakeRun RunFake(const Schedule& schedule) {
    testing::FakePlatform platform(schedule.codePage);
    const Run run = RunSchedule(schedule, platform);
    FakeRun f;
    f.start = run.startTime;
    Outcome& o = f.outcome;
    o.end = run.end == Run::End::Exited     ? "exited"
            : run.end == Run::End::Returned ? "returned"
                                            : "ran away";
    o.exitCode = run.exitCode;
    for (const testing::ShellCall& call : platform.shellCalls) {
        o.calls.push_back({CallName(call.message),
                           RecordName(testing::ReadRecord(call.record, platform), platform),
                           call.answer});
    }
    o.clipboardWritten = !platform.clipboardWrites.empty();
    // A start the system refused ran nothing.
    if (!platform.startFails) {
        for (const testing::StartedProcess& p : platform.started) {
            const bool notepad = p.commandLine.find(u"Notepad.exe") != std::u16string::npos;
            ++(notepad ? o.notepadStarts : o.commandStarts);
        }
    }
    o.boxOpened = !platform.messageBoxes.empty();
    o.ms = platform.now - run.startTime;
    f.timeline = platform.timeline;
    return f;
}

bool IsFault(Happening::Kind kind) {
    using K = Happening::Kind;
    return kind == K::AddRefused || kind == K::AddReplyLost || kind == K::AddLate ||
           kind == K::DeleteRefused || kind == K::SlowCall;
}

// Each shell call of a timeline as the Runner counts it: its message and its number among the
// calls of that message, by the index of its begin and of its end.
struct CallNumbers {
    std::map<std::size_t, std::pair<std::uint32_t, int>> byBegin, byEnd;
    // For each timeline index, the innermost call under way there (its begin), if any.
    std::vector<std::size_t> open;
};

CallNumbers NumberCalls(const std::vector<Happened>& t) {
    CallNumbers n;
    std::map<std::uint32_t, int> counts;
    std::vector<std::size_t> stack;
    n.open.resize(t.size(), Happened::kNone);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == HK::ShellCallBegins) {
            n.byBegin[i] = {t[i].message, ++counts[t[i].message]};
            stack.push_back(i);
        } else if (t[i].kind == HK::ShellCallEnds && !stack.empty()) {
            n.byEnd[i] = n.byBegin[stack.back()];
            stack.pop_back();
        }
        n.open[i] = stack.empty() ? Happened::kNone : stack.back();
    }
    return n;
}

Schedule ShiftTimed(Schedule s, std::int32_t by) {
    for (Happening& h : s.happenings) {
        if (h.when.kind != Trigger::Kind::At) continue;
        const std::int64_t at = static_cast<std::int64_t>(h.when.at) + by;
        h.when.at = static_cast<std::uint32_t>(std::max<std::int64_t>(0, at));
    }
    return s;
}

Trigger DuringCall(std::uint32_t message, int nth, bool afterEffect) {
    Trigger t;
    t.kind = Trigger::Kind::DuringShellCall;
    t.message = message;
    t.nth = nth;
    t.afterEffect = afterEffect;
    return t;
}

Trigger AtTime(std::uint32_t at) {
    Trigger t;
    t.at = at;
    return t;
}

// One happening of the replay's version: where the replay acts, and how the fake plays it.
struct Translated {
    Anchor anchor;
    Happening happening;
    std::size_t number;
    bool windowsLatency = false;  // At: moves by the replay's latency after the windows appear
};

struct Translation {
    std::vector<Translated> happenings;
    std::vector<PlannedFault> faults;
    std::string dropped, category;
};

// The last event before `at` that the harness can see, and where the replay then acts.
std::optional<Anchor> LastSeen(const std::vector<Happened>& t, const CallNumbers& n, std::size_t at,
                               std::string& why, std::string& category) {
    for (std::size_t i = at; i-- > 0;) {
        switch (t[i].kind) {
            case HK::ShellCallEnds: {
                const auto [message, nth] = n.byEnd.at(i);
                return Anchor{Anchor::Kind::Call, message, nth};
            }
            case HK::BoxOpened:
                return Anchor{Anchor::Kind::Box};
            case HK::BoxClosed:
                category = "after the help's box closed, before the next shell call";
                why =
                    "comes after the help's box closed and before the program's next shell "
                    "call, where the replay cannot hold the program";
                return std::nullopt;
            case HK::AppWindowCreated:
                return Anchor{Anchor::Kind::Windows};
            default:
                break;
        }
    }
    category = why = "comes before the program's windows exist";
    return std::nullopt;
}

Translation Translate(const Schedule& s, const FakeRun& base) {
    Translation out;
    const std::vector<Happened>& t = base.timeline;
    const CallNumbers n = NumberCalls(t);
    using K = Happening::Kind;
    if (s.arguments == Arguments::BalloonWithIcon) {
        out.category = "the replay has no icon file that loads, nor a slow share to read it from";
        out.dropped = out.category;
        return out;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != HK::HappeningBegins) continue;
        const std::size_t number = t[i].message;
        const Happening& h = s.happenings[number - 1];
        const std::string name = Describe(h, number);
        Translated tr{{}, h, number};
        if (IsFault(h.kind)) {
            if (h.kind == K::AddLate || h.kind == K::SlowCall) {
                out.category = "the stand-in cannot take an add late or answer slowly";
                out.dropped = name + ": " + out.category;
                return out;
            }
            const auto [message, nth] = n.byBegin.at(n.open[i]);
            out.faults.push_back(
                {message, nth, h.kind == K::AddReplyLost ? "takefalse" : "refuse"});
            tr.anchor = {Anchor::Kind::Call, message, nth};
            tr.happening.when = DuringCall(message, nth, false);
            out.happenings.push_back(tr);
            continue;
        }
        if (h.when.kind == Trigger::Kind::BeforeStart) {
            tr.anchor = {Anchor::Kind::Start};
            out.happenings.push_back(tr);
            continue;
        }
        if (h.when.kind == Trigger::Kind::DuringShellCall) {
            // The stand-in holds the call before it carries it out, or once it has.
            const auto [message, nth] = n.byBegin.at(n.open[i]);
            tr.anchor = {Anchor::Kind::Call, message, nth, !h.when.afterEffect};
            tr.happening.when = DuringCall(message, nth, h.when.afterEffect);
            out.happenings.push_back(tr);
            continue;
        }
        std::string why;
        const std::optional<Anchor> anchor = LastSeen(t, n, i, why, out.category);
        if (!anchor) {
            out.dropped = name + " " + why;
            return out;
        }
        tr.anchor = *anchor;
        switch (anchor->kind) {
            case Anchor::Kind::Call:
                tr.happening.when = DuringCall(anchor->message, anchor->nth, true);
                break;
            case Anchor::Kind::Box: {
                const auto opened =
                    std::find_if(t.begin(), t.begin() + static_cast<long>(i),
                                 [](const Happened& e) { return e.kind == HK::BoxOpened; });
                // Just after the box opened: at its loop's next turn.
                tr.happening.when = AtTime(opened->time - base.start + 1);
                break;
            }
            default: {
                const auto created = std::find_if(t.begin(), t.end(), [](const Happened& e) {
                    return e.kind == HK::AppWindowCreated;
                });
                tr.happening.when = AtTime(created->time - base.start);
                tr.windowsLatency = true;
                break;
            }
        }
        out.happenings.push_back(tr);
    }
    // The stand-in holds a call once: before it is carried out or after.
    for (const Translated& a : out.happenings) {
        for (const Translated& b : out.happenings) {
            if (a.anchor.kind == Anchor::Kind::Call && b.anchor.kind == Anchor::Kind::Call &&
                !IsFault(a.happening.kind) && !IsFault(b.happening.kind) &&
                a.anchor.message == b.anchor.message && a.anchor.nth == b.anchor.nth &&
                a.anchor.before != b.anchor.before) {
                out.category = "happenings both before and after one call took effect";
                out.dropped = Describe(a.happening, a.number) + " and " +
                              Describe(b.happening, b.number) +
                              " come inside one call, before and after it took effect: the "
                              "stand-in holds a call once";
                return out;
            }
        }
    }
    return out;
}

// The replay's version of the schedule: one happening a step, the held answers taking time.
Schedule Variant(const Schedule& s, const Translation& tr, std::uint32_t latency,
                 std::uint32_t holdMs) {
    Schedule v = s;
    v.happenings.clear();
    std::vector<std::pair<std::uint32_t, int>> held;
    for (const Translated& h : tr.happenings) {
        Happening happening = h.happening;
        if (h.windowsLatency) happening.when.at += latency;
        v.happenings.push_back(happening);
        const std::pair<std::uint32_t, int> call{h.anchor.message, h.anchor.nth};
        if (h.anchor.kind == Anchor::Kind::Call &&
            std::find(held.begin(), held.end(), call) == held.end()) {
            held.push_back(call);
        }
    }
    if (holdMs != 0) {
        for (const auto& [message, nth] : held) {
            Happening slow;
            slow.kind = Happening::Kind::SlowCall;
            slow.when = DuringCall(message, nth, false);
            slow.ms = holdMs;
            v.happenings.push_back(slow);
        }
    }
    return v;
}

// The steps in the order the replay's version met them on the fake, each with the calls the
// replay holds that were under way then.
std::vector<Step> StepsOf(const FakeRun& run, const Translation& tr) {
    std::vector<std::pair<std::uint32_t, int>> held;
    for (const Translated& h : tr.happenings) {
        if (h.anchor.kind == Anchor::Kind::Call) held.push_back({h.anchor.message, h.anchor.nth});
    }
    const auto isHeld = [&held](const std::pair<std::uint32_t, int>& call) {
        return std::find(held.begin(), held.end(), call) != held.end();
    };
    std::vector<Step> steps;
    std::vector<std::pair<std::uint32_t, int>> open;
    const CallNumbers n = NumberCalls(run.timeline);
    for (std::size_t i = 0; i < run.timeline.size(); ++i) {
        const Happened& e = run.timeline[i];
        if (e.kind == HK::ShellCallBegins) {
            open.push_back(n.byBegin.at(i));
        } else if (e.kind == HK::ShellCallEnds && !open.empty()) {
            open.pop_back();
        }
        std::vector<std::pair<std::uint32_t, int>> openHeld;
        std::copy_if(open.begin(), open.end(), std::back_inserter(openHeld), isHeld);
        if (e.kind == HK::HappeningBegins && e.message <= tr.happenings.size()) {
            const Translated& h = tr.happenings[e.message - 1];
            steps.push_back({h.anchor, h.happening, h.number, openHeld});
        } else if (e.kind == HK::BoxClosed && e.byOk) {
            steps.push_back({Anchor{Anchor::Kind::Ok}, std::nullopt, 0, openHeld});
        }
    }
    return steps;
}

bool SameSteps(const std::vector<Step>& a, const std::vector<Step>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number || a[i].anchor.kind != b[i].anchor.kind) return false;
    }
    return true;
}

}  // namespace

bool SameFacts(const Outcome& a, const Outcome& b) {
    if (a.end != b.end || a.exitCode != b.exitCode || a.calls.size() != b.calls.size() ||
        a.clipboardWritten != b.clipboardWritten || a.commandStarts != b.commandStarts ||
        a.notepadStarts != b.notepadStarts || a.boxOpened != b.boxOpened) {
        return false;
    }
    for (std::size_t i = 0; i < a.calls.size(); ++i) {
        const CallSeen& x = a.calls[i];
        const CallSeen& y = b.calls[i];
        if (x.message != y.message || x.record != y.record || x.answer != y.answer) return false;
    }
    return true;
}

Outcome RunOnFake(const Schedule& schedule) {
    return RunFake(schedule).outcome;
}

Export Prepare(const Schedule& schedule) {
    Export e;
    e.schedule = schedule;
    const FakeRun base = RunFake(schedule);
    e.outcome = base.outcome;
    if (base.outcome.end != "exited") {
        e.category = e.dropped = "the run on the fake " + base.outcome.end;
        return e;
    }
    for (const std::int32_t by : {-kTimedSlackMs, kTimedSlackMs}) {
        if (!SameFacts(RunFake(ShiftTimed(schedule, by)).outcome, base.outcome)) {
            e.category = "its facts change when the timed happenings move by 100 ms";
            e.dropped = "its facts change when every timed happening moves by " +
                        std::to_string(by) + " ms";
            return e;
        }
    }
    if (schedule.clockStart != kPlainClock) {
        Schedule plain = schedule;
        plain.clockStart = kPlainClock;
        if (!SameFacts(RunFake(plain).outcome, base.outcome)) {
            e.category = e.dropped =
                "its facts depend on the clock's start, which Wine's cannot be set to";
            return e;
        }
    }
    const Translation tr = Translate(schedule, base);
    if (!tr.dropped.empty()) {
        e.dropped = tr.dropped;
        e.category = tr.category;
        return e;
    }
    Replay replay;
    replay.faults = tr.faults;
    replay.variant = Variant(schedule, tr, 0, 0);
    const FakeRun played = RunFake(replay.variant);
    replay.steps = StepsOf(played, tr);
    const bool windowsLatency = std::any_of(tr.happenings.begin(), tr.happenings.end(),
                                            [](const Translated& h) { return h.windowsLatency; });
    for (const std::uint32_t latency : {0u, windowsLatency ? kWindowsLatencyMs : 0u}) {
        for (const std::uint32_t hold : {0u, kHoldMs}) {
            const FakeRun r =
                latency == 0 && hold == 0 ? played : RunFake(Variant(schedule, tr, latency, hold));
            if (!SameFacts(r.outcome, base.outcome)) {
                e.category = e.dropped = "acting where the harness can see the program (" +
                                         std::string(latency ? "the windows seen late, " : "") +
                                         (hold ? "held answers taking time" : "at once") +
                                         ") changes its facts";
                return e;
            }
            if (!SameSteps(StepsOf(r, tr), replay.steps)) {
                e.category = e.dropped =
                    "the order of the replay's steps depends on how long Wine takes";
                return e;
            }
        }
    }
    std::size_t fired = 0;
    for (const Step& step : replay.steps) fired += step.happening ? 1 : 0;
    if (fired != tr.happenings.size()) {
        e.category = e.dropped = "the replay's version does not reach every happening";
        return e;
    }
    e.replay = replay;
    return e;
}

}  // namespace tipball::search
