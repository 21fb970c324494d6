#include "search/Export.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "ExpectedTexts.h"
#include "Program.h"
#include "fake/FakePlatform.h"
#include "platform/ShellNumbers.h"
#include "search/ExportSteps.h"
#include "search/Runner.h"
#include "world/World.h"

namespace tipball::search {
namespace {

using testing::Happened;
using HK = Happened::Kind;

// timeGetTime under Wine is whatever it is: a run that depends on the clock's start cannot be
// replayed there.
constexpr std::uint32_t kPlainClock = 1000;

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone half reads back as the replacement character
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string BalloonName(const testing::ShellRecord& r, testing::FakePlatform& p) {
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

std::string RecordName(const testing::ShellRecord& r, testing::FakePlatform& p) {
    // The icon file's icon, where the record names one (the program's own default is none).
    const bool icon = (r.uFlags & kNifIcon) != 0 && r.hIcon != 0;
    return BalloonName(r, p) + (icon ? " with its icon" : "");
}

constexpr std::uint32_t kWmCommand = 0x0111;  // WM_COMMAND: what a box posts itself on a close

std::string PostedName(std::uint32_t message, std::uint32_t lParam, bool tray) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", tray ? lParam & 0xFFFF : message);
    if (tray) return std::string("tray code ") + hex;
    if (message == testing::kWmClose) return "close";
    if (message == kWmCommand) return "command";
    return std::string("message ") + hex;
}

// Which posted messages of ours waited behind which: the queue replayed from the timeline. A
// tray code the shell queued (where the program takes it at its next pump) leaves no mark of
// its posting: it is one whose happening delivered nothing inside its own marks.
std::vector<std::string> PostedBehind(const testing::FakePlatform& platform,
                                      const Schedule& schedule) {
    struct Waiting {
        std::string name;
        bool tray;  // queued by the shell: known to have been queued once it is taken
        Happened e;
        std::vector<std::string> behind;  // a tray code's: the older ones taken while it waited
    };
    std::vector<Waiting> queue;
    std::vector<WindowId> boxes;
    std::vector<std::pair<std::uint32_t, bool>> trayHappenings;  // code, delivered inside
    std::vector<std::string> out;
    const auto windowName = [&](WindowId w) -> std::string {
        if (w == platform.hostWindow) return "host";
        if (w == platform.appWindow) return "application window";
        if (std::find(boxes.begin(), boxes.end(), w) != boxes.end()) return "box";
        return "";
    };
    for (const Happened& e : platform.timeline) {
        switch (e.kind) {
            case HK::BoxOpened:
                boxes.push_back(e.window);
                break;
            case HK::Posted: {
                const std::string window = windowName(e.window);
                if (!window.empty()) {
                    queue.push_back({PostedName(e.message, e.lParam, false) + " to the " + window,
                                     false,
                                     e,
                                     {}});
                }
                break;
            }
            case HK::HappeningBegins:
            case HK::HappeningEnds: {
                if (e.message == 0 || e.message > schedule.happenings.size()) break;
                const Happening& h = schedule.happenings[e.message - 1];
                if (h.kind != Happening::Kind::TrayCode &&
                    h.kind != Happening::Kind::TrayCodeQueued) {
                    break;
                }
                if (e.kind == HK::HappeningBegins) {
                    trayHappenings.push_back({h.code, false});
                } else if (!trayHappenings.empty()) {
                    if (!trayHappenings.back().second) {
                        Happened code = e;
                        code.lParam = h.code;
                        queue.push_back(
                            {PostedName(0, h.code, true) + " to the host", true, code, {}});
                    }
                    trayHappenings.pop_back();
                }
                break;
            }
            case HK::Delivered: {
                const bool tray = e.index != Happened::kNone;
                if (tray && !trayHappenings.empty() && trayHappenings.back().first == e.lParam) {
                    trayHappenings.back().second = true;
                    break;
                }
                const auto taken = std::find_if(queue.begin(), queue.end(), [&](const Waiting& w) {
                    return w.tray ? tray && w.e.lParam == e.lParam
                                  : !tray && w.e.window == e.window && w.e.message == e.message &&
                                        w.e.wParam == e.wParam && w.e.lParam == e.lParam;
                });
                if (taken == queue.end()) break;
                for (const std::string& older : taken->behind) {
                    out.push_back(taken->name + " behind " + older);
                }
                // What was posted after it waits behind it, whether it is taken before the end
                // or not; a tray code only if it was queued at all, which its taking shows.
                for (auto newer = taken + 1; newer != queue.end(); ++newer) {
                    if (newer->tray) {
                        newer->behind.push_back(taken->name);
                    } else {
                        out.push_back(newer->name + " behind " + taken->name);
                    }
                }
                queue.erase(taken);
                break;
            }
            default:
                break;
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

Outcome OutcomeOf(testing::FakePlatform& platform, const Run& run, const Schedule& schedule) {
    Outcome o;
    o.end = run.end == Run::End::Exited     ? "exited"
            : run.end == Run::End::Returned ? "returned"
                                            : "ran away";
    o.exitCode = run.exitCode;
    for (const testing::ShellCall& call : platform.shellCalls) {
        // On a desktop of several copies the shell's list holds every copy's calls.
        if (!platform.IsOurs(testing::Uint32At(call.record, record::kHWnd))) continue;
        o.calls.push_back({CallName(call.message),
                           RecordName(testing::ReadRecord(call.record, platform), platform),
                           call.answer, call.time - run.startTime});
    }
    if (!platform.clipboardWrites.empty()) {
        o.clipboardText = Utf8(platform.clipboardWrites.back().unicodeText);
    }
    for (const auto& [window, id] : platform.iconsUp) {
        if (window == platform.hostWindow || window == platform.appWindow) {
            o.iconsAtEnd.push_back(id);
        }
    }
    std::sort(o.iconsAtEnd.begin(), o.iconsAtEnd.end());
    bool boxOpen = false;
    for (const Happened& e : platform.timeline) {
        if (e.kind == HK::BoxOpened) boxOpen = true;
        if (e.kind == HK::BoxClosed) {
            o.boxes.push_back({e.byOk ? "ok" : "close", e.time - run.startTime});
            boxOpen = false;
        }
    }
    // A program that ends from inside the box's loop takes the box with it.
    if (boxOpen) o.boxes.push_back({"ended with the program", platform.now - run.startTime});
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
    o.postedBehind = PostedBehind(platform, schedule);
    return o;
}

FakeRun RunFake(const Schedule& schedule) {
    // A schedule is a world of one copy, run as every world is.
    const world::WorldRun world = world::RunWorld(world::WorldOf(schedule));
    testing::FakePlatform& platform = *world.copies.front().platform;
    const Run& run = world.copies.front().run;
    return {OutcomeOf(platform, run, schedule), platform.timeline, run.startTime};
}

bool IsFault(Happening::Kind kind) {
    using K = Happening::Kind;
    return kind == K::AddRefused || kind == K::AddReplyLost || kind == K::AddLate ||
           kind == K::DeleteRefused || kind == K::SlowCall;
}

const char* FaultRule(Happening::Kind kind) {
    using K = Happening::Kind;
    return kind == K::AddReplyLost ? "takefalse"
           : kind == K::AddLate    ? "late"
           : kind == K::SlowCall   ? "slow"
                                   : "refuse";
}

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

bool IsHeld(const Translated& t) {
    return t.anchor.kind == Anchor::Kind::Call && !IsFault(t.happening.kind);
}

namespace {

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

// The program's next shell call after `at`, held before the shell carries it out.
std::optional<Translated> NextCall(const std::vector<Happened>& t, const CallNumbers& n,
                                   std::size_t at, const Translated& base) {
    for (std::size_t i = at + 1; i < t.size(); ++i) {
        if (t[i].kind != HK::ShellCallBegins) continue;
        const auto [message, nth] = n.byBegin.at(i);
        Translated tr = base;
        tr.anchor = {Anchor::Kind::Call, message, nth, true};
        tr.happening.when = InCall(message, nth, false);
        return tr;
    }
    return std::nullopt;
}

}  // namespace

Translation Translate(const Schedule& s, const FakeRun& base) {
    Translation out;
    const std::vector<Happened>& t = base.timeline;
    const CallNumbers n = NumberCalls(t);
    using K = Happening::Kind;
    int clipboardWrites = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == HK::ClipboardEmptied) ++clipboardWrites;
        if (t[i].kind != HK::HappeningBegins) continue;
        const std::size_t number = t[i].message;
        const Happening& h = s.happenings[number - 1];
        const std::string name = Describe(h, number);
        Translated tr{{}, h, number};
        if (h.kind == K::SlowIconLoad) {
            // Wine reads a local file at once: the replay's version loads it in no time, and
            // Check holds that version to the drawn time's facts too. Nothing is played for it;
            // it stands where the load comes, after the last event seen.
            std::string why, category;
            tr.anchor = LastSeen(t, n, i, why, category).value_or(Anchor{});
            tr.happening.ms = 0;
            out.ways.push_back({tr});
            continue;
        }
        if (IsFault(h.kind)) {
            const auto [message, nth] = n.byBegin.at(n.open[i]);
            const bool timed = h.kind == K::AddLate || h.kind == K::SlowCall;
            out.faults.push_back({message, nth, FaultRule(h.kind), timed ? h.ms : 0});
            tr.anchor = {Anchor::Kind::Call, message, nth};
            tr.happening.when = InCall(message, nth, false);
            out.ways.push_back({tr});
            continue;
        }
        if (h.when.kind == Trigger::Kind::BeforeStart) {
            tr.anchor = {Anchor::Kind::Start};
            out.ways.push_back({tr});
            continue;
        }
        if (h.when.kind == Trigger::Kind::DuringShellCall) {
            // The stand-in holds the call before it carries it out, or once it has.
            const auto [message, nth] = n.byBegin.at(n.open[i]);
            tr.anchor = {Anchor::Kind::Call, message, nth, !h.when.afterEffect};
            tr.happening.when = InCall(message, nth, h.when.afterEffect);
            out.ways.push_back({tr});
            continue;
        }
        if (h.when.kind == Trigger::Kind::DuringClipboard) {
            if (clipboardWrites > 1) {
                out.category = "a happening during a later clipboard write";
                out.dropped = name +
                              " comes while the program writes the clipboard again: it "
                              "owns the clipboard itself then, and its own "
                              "WM_DESTROYCLIPBOARD is out of the replay's reach";
                return out;
            }
            // The stand-in owns the clipboard: the program's EmptyClipboard waits for it.
            tr.anchor = {Anchor::Kind::Clipboard};
            out.ways.push_back({tr});
            continue;
        }
        // A timed happening, or one during a census or the icon's load (which nothing outside
        // the program sees): tied to the last event the harness saw before it, or held at the
        // next shell call; one before the program's first shell call may also come before the
        // start (our windows come before the icon's load, and nothing of ours is up until that
        // call).
        std::vector<Translated> ways;
        std::string why, category;
        const std::optional<Anchor> anchor = LastSeen(t, n, i, why, category);
        if (anchor) {
            Translated last = tr;
            last.anchor = *anchor;
            switch (anchor->kind) {
                case Anchor::Kind::Call:
                    last.happening.when = InCall(anchor->message, anchor->nth, true);
                    break;
                case Anchor::Kind::Box: {
                    const auto opened =
                        std::find_if(t.begin(), t.begin() + static_cast<long>(i),
                                     [](const Happened& e) { return e.kind == HK::BoxOpened; });
                    // Just after the box opened: at its loop's next turn.
                    last.happening.when = AtMs(opened->time - base.start + 1);
                    break;
                }
                default: {
                    const auto created = std::find_if(t.begin(), t.end(), [](const Happened& e) {
                        return e.kind == HK::AppWindowCreated;
                    });
                    last.happening.when = AtMs(created->time - base.start);
                    last.windowsLatency = true;
                    break;
                }
            }
            ways.push_back(last);
        }
        const bool beforeCalls =
            std::none_of(t.begin(), t.begin() + static_cast<long>(i),
                         [](const Happened& e) { return e.kind == HK::ShellCallBegins; });
        if (beforeCalls) {
            Translated start = tr;
            start.anchor = {Anchor::Kind::Start};
            start.happening.when = Trigger{};
            start.happening.when.kind = Trigger::Kind::BeforeStart;
            ways.push_back(start);
        }
        if (const std::optional<Translated> next = NextCall(t, n, i, tr)) ways.push_back(*next);
        if (ways.empty()) {
            out.category = category;
            out.dropped = name + " " + why;
            return out;
        }
        out.ways.push_back(ways);
    }
    return out;
}

// The replay's version of the schedule: one happening a step, the held answers taking time,
// every timed happening and every shell's time moved by `shift`.
Schedule Variant(const Schedule& s, const std::vector<Translated>& tr, std::uint32_t latency,
                 std::uint32_t holdMs, std::int32_t shift) {
    const auto moved = [shift](std::uint32_t ms) {
        return static_cast<std::uint32_t>(
            std::max<std::int64_t>(0, static_cast<std::int64_t>(ms) + shift));
    };
    Schedule v = s;
    v.happenings.clear();
    std::vector<std::pair<std::uint32_t, int>> held;
    for (const Translated& h : tr) {
        Happening happening = h.happening;
        if (h.windowsLatency) happening.when.at += latency;
        // The replay acts on the box or the windows once it has seen them, never before: a
        // tie to either comes later, not earlier.
        const bool seen =
            h.anchor.kind == Anchor::Kind::Box || h.anchor.kind == Anchor::Kind::Windows;
        if (happening.when.kind == Trigger::Kind::At && (shift > 0 || !seen)) {
            happening.when.at = moved(happening.when.at);
        }
        if (happening.kind == Happening::Kind::SlowCall ||
            happening.kind == Happening::Kind::AddLate) {
            happening.ms = moved(happening.ms);
        }
        v.happenings.push_back(happening);
        const std::pair<std::uint32_t, int> call{h.anchor.message, h.anchor.nth};
        if (IsHeld(h) && std::find(held.begin(), held.end(), call) == held.end()) {
            held.push_back(call);
        }
    }
    if (holdMs != 0) {
        for (const auto& [message, nth] : held) {
            Happening slow;
            slow.kind = Happening::Kind::SlowCall;
            slow.when = InCall(message, nth, false);
            slow.ms = holdMs;
            v.happenings.push_back(slow);
        }
    }
    return v;
}

// The steps in the order the replay's version met them on the fake, each with the calls the
// replay holds that were under way then, and whether each was held before it was carried out.
std::vector<Step> StepsOf(const FakeRun& run, const std::vector<Translated>& tr) {
    std::vector<OpenCall> held;
    for (const Translated& h : tr) {
        if (IsHeld(h)) held.push_back({h.anchor.message, h.anchor.nth, h.anchor.before});
    }
    std::vector<Step> steps;
    std::vector<std::pair<std::uint32_t, int>> open;
    std::vector<std::size_t> happenings;  // under way, innermost last: indexes into tr
    const CallNumbers n = NumberCalls(run.timeline);
    const auto openHeld = [&] {
        std::vector<OpenCall> out;
        for (const auto& [message, nth] : open) {
            // Where the stand-in holds that call now: in the stage of the innermost happening
            // that came inside it.
            std::optional<bool> before;
            for (auto k = happenings.rbegin(); k != happenings.rend() && !before; ++k) {
                const Anchor& a = tr[*k].anchor;
                if (IsHeld(tr[*k]) && a.message == message && a.nth == nth) before = a.before;
            }
            const OpenCall call{message, nth, before.value_or(false)};
            if (std::find(held.begin(), held.end(), call) != held.end()) out.push_back(call);
        }
        return out;
    };
    for (std::size_t i = 0; i < run.timeline.size(); ++i) {
        const Happened& e = run.timeline[i];
        if (e.kind == HK::ShellCallBegins) {
            open.push_back(n.byBegin.at(i));
        } else if (e.kind == HK::ShellCallEnds && !open.empty()) {
            open.pop_back();
        }
        if (e.kind == HK::HappeningBegins && e.message <= tr.size()) {
            happenings.push_back(e.message - 1);
            const Translated& h = tr[e.message - 1];
            steps.push_back({h.anchor, h.happening, h.number, openHeld(), e.seq});
        } else if (e.kind == HK::HappeningEnds && !happenings.empty()) {
            happenings.pop_back();
        } else if (e.kind == HK::BoxClosed && e.byOk) {
            steps.push_back({Anchor{Anchor::Kind::Ok}, std::nullopt, 0, openHeld(), e.seq});
        }
    }
    return steps;
}

bool SameSteps(const std::vector<Step>& a, const std::vector<Step>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number || a[i].anchor.kind != b[i].anchor.kind ||
            !(a[i].open == b[i].open)) {
            return false;
        }
    }
    return true;
}

namespace {

// The calls as the replay compares them: each run of one retry repeated (the question the shell
// says no to and the add after it) once. How many retries fit into a display time is the
// clock's doing, which the fake counts exactly and Wine to a try or so; the program's held
// answers take some of that time.
std::vector<CallSeen> Squeezed(const std::vector<CallSeen>& calls) {
    const auto same = [](const CallSeen& x, const CallSeen& y) {
        return x.message == y.message && x.record == y.record && x.answer == y.answer;
    };
    std::vector<CallSeen> out;
    for (const CallSeen& call : calls) {
        out.push_back(call);
        const std::size_t n = out.size();
        if (n >= 4 && same(out[n - 4], out[n - 2]) && same(out[n - 3], out[n - 1]) &&
            out[n - 2].message == "modify") {
            out.resize(n - 2);
        }
    }
    return out;
}

// The same facts, as the replay compares them.
bool SameReplayed(Outcome a, Outcome b) {
    a.calls = Squeezed(a.calls);
    b.calls = Squeezed(b.calls);
    return SameFacts(a, b);
}

// The steps the replay acts on, in their order: a call's fault is the stand-in's plan for that
// call, made before the start, and Wine loads the icon file at once, so neither is a step of its
// own (how many retries a fault met is the clock's doing, as above).
bool SameActs(const std::vector<Step>& a, const std::vector<Step>& b) {
    const auto acted = [](const std::vector<Step>& steps) {
        std::vector<Step> out;
        for (const Step& step : steps) {
            if (step.happening && (IsFault(step.happening->kind) ||
                                   step.happening->kind == Happening::Kind::SlowIconLoad)) {
                continue;
            }
            out.push_back(step);
        }
        return out;
    };
    return SameSteps(acted(a), acted(b));
}

struct Checked {
    std::optional<Replay> replay;
    std::string category, dropped;
};

// Whether the replay's version with these ways gives the drawn schedule's facts however Wine
// times it: at once, with the timed happenings and the shell's times moved by 100 ms, with the
// windows seen late and with held answers taking time; its plan if so.
Checked Check(const Schedule& schedule, const FakeRun& base, const Translation& tr,
              std::vector<Translated> chosen) {
    Checked c;
    const auto fail = [&c](std::string category) {
        c.category = c.dropped = std::move(category);
        return c;
    };
    Replay replay;
    replay.faults = tr.faults;
    replay.variant = Variant(schedule, chosen, 0, 0);
    FakeRun played = RunFake(replay.variant);
    // A happening in the help's box comes just after the box opened in the replay's version,
    // which may open it at another time than the drawn schedule did.
    for (int round = 0; round < 3; ++round) {
        const auto opened = std::find_if(played.timeline.begin(), played.timeline.end(),
                                         [](const Happened& e) { return e.kind == HK::BoxOpened; });
        bool moved = false;
        for (Translated& h : chosen) {
            if (h.anchor.kind != Anchor::Kind::Box || opened == played.timeline.end()) continue;
            const std::uint32_t at = opened->time - played.start + 1;
            moved = moved || h.happening.when.at != at;
            h.happening.when.at = at;
        }
        if (!moved) break;
        replay.variant = Variant(schedule, chosen, 0, 0);
        played = RunFake(replay.variant);
    }
    replay.outcome = played.outcome;
    replay.steps = StepsOf(played, chosen);
    // The replay acts in the box once it has seen it open: a happening tied to the box must come
    // while it is.
    bool boxOpen = false;
    for (const Happened& e : played.timeline) {
        if (e.kind == HK::BoxOpened) boxOpen = true;
        if (e.kind == HK::BoxClosed) boxOpen = false;
        if (e.kind == HK::HappeningBegins && e.message <= chosen.size() &&
            chosen[e.message - 1].anchor.kind == Anchor::Kind::Box && !boxOpen) {
            return fail("a happening tied to the help's box comes while no box is open");
        }
    }
    const bool windowsLatency = std::any_of(chosen.begin(), chosen.end(),
                                            [](const Translated& h) { return h.windowsLatency; });
    if (!SameReplayed(played.outcome, base.outcome)) {
        return fail("acting where the harness can see the program (at once) changes its facts");
    }
    for (const std::int32_t by : {-kTimedSlackMs, kTimedSlackMs}) {
        const FakeRun r = RunFake(Variant(schedule, chosen, 0, 0, by));
        if (!SameReplayed(r.outcome, base.outcome) || !SameActs(StepsOf(r, chosen), replay.steps)) {
            return fail("its facts change when the timed happenings move by 100 ms");
        }
    }
    for (const std::uint32_t latency : {0u, windowsLatency ? kWindowsLatencyMs : 0u}) {
        for (const std::uint32_t hold : {0u, kHoldMs}) {
            if (latency == 0 && hold == 0) continue;
            const FakeRun r = RunFake(Variant(schedule, chosen, latency, hold));
            if (!SameReplayed(r.outcome, base.outcome)) {
                return fail("acting where the harness can see the program (" +
                            std::string(latency ? "the windows seen late, " : "") +
                            (hold ? "held answers taking time" : "at once") +
                            ") changes its facts");
            }
            if (!SameActs(StepsOf(r, chosen), replay.steps)) {
                return fail("the order of the replay's steps depends on how long Wine takes");
            }
        }
    }
    // The harness may see our windows while the program's first census is still under way
    // (under Wine it reads every other window's caption through the server), and acts on them
    // one step after the other while the program goes on: the first steps may come inside that
    // census and the others only once the program waits for its first add.
    std::vector<std::size_t> tied;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        if (chosen[k].anchor.kind == Anchor::Kind::Windows) tied.push_back(k);
    }
    for (std::size_t inCensus = 1; inCensus <= tied.size(); ++inCensus) {
        std::vector<Translated> early = chosen;
        for (std::size_t j = 0; j < tied.size(); ++j) {
            early[tied[j]].happening.when =
                j < inCensus ? InCensus(1, 0) : InCall(kNimAdd, 1, false);
        }
        const FakeRun r = RunFake(Variant(schedule, early, 0, 0));
        if (!SameReplayed(r.outcome, base.outcome)) {
            return fail("its facts change when the windows are seen before the first census");
        }
    }
    // Wine loads the icon file at once; the drawn schedule's load took its time.
    std::vector<Translated> slowLoad = chosen;
    bool slow = false;
    for (Translated& h : slowLoad) {
        if (h.happening.kind != Happening::Kind::SlowIconLoad) continue;
        h.happening.ms = schedule.happenings[h.number - 1].ms;
        slow = true;
    }
    if (slow) {
        const FakeRun r = RunFake(Variant(schedule, slowLoad, 0, 0));
        if (!SameReplayed(r.outcome, base.outcome) ||
            !SameActs(StepsOf(r, slowLoad), replay.steps)) {
            return fail("its facts change when the icon file loads at once, as it does under Wine");
        }
    }
    std::size_t fired = 0;
    for (const Step& step : replay.steps) fired += step.happening ? 1 : 0;
    if (fired != chosen.size()) return fail("the replay's version does not reach every happening");
    c.replay = replay;
    return c;
}

}  // namespace

bool SameFacts(const Outcome& a, const Outcome& b) {
    // Times are the replay's to compare, within what Wine's timing allows.
    if (a.end != b.end || a.exitCode != b.exitCode || a.calls.size() != b.calls.size() ||
        a.clipboardWritten != b.clipboardWritten || a.commandStarts != b.commandStarts ||
        a.notepadStarts != b.notepadStarts || a.boxOpened != b.boxOpened ||
        a.clipboardText != b.clipboardText || a.iconsAtEnd != b.iconsAtEnd ||
        a.boxes.size() != b.boxes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.boxes.size(); ++i) {
        if (a.boxes[i].how != b.boxes[i].how) return false;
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
    // The nearest way of each happening first; where that fails, each other way of one
    // happening at a time, then of two.
    std::vector<std::size_t> way(tr.ways.size(), 0);
    const auto chosen = [&tr, &way] {
        std::vector<Translated> out;
        for (std::size_t k = 0; k < tr.ways.size(); ++k) out.push_back(tr.ways[k][way[k]]);
        return out;
    };
    const Checked first = Check(schedule, base, tr, chosen());
    if (first.replay) {
        e.replay = first.replay;
        return e;
    }
    for (std::size_t k = 0; k < tr.ways.size(); ++k) {
        for (std::size_t w = 1; w < tr.ways[k].size(); ++w) {
            way[k] = w;
            const Checked other = Check(schedule, base, tr, chosen());
            if (other.replay) {
                e.replay = other.replay;
                return e;
            }
        }
        way[k] = 0;
    }
    // Two happenings' other ways together: a restart and the refused add after it.
    for (std::size_t k = 0; k < tr.ways.size(); ++k) {
        for (std::size_t l = k + 1; l < tr.ways.size(); ++l) {
            for (std::size_t w = 1; w < tr.ways[k].size(); ++w) {
                for (std::size_t v = 1; v < tr.ways[l].size(); ++v) {
                    way[k] = w;
                    way[l] = v;
                    const Checked other = Check(schedule, base, tr, chosen());
                    if (other.replay) {
                        e.replay = other.replay;
                        return e;
                    }
                }
            }
            way[k] = way[l] = 0;
        }
    }
    e.category = first.category;
    e.dropped = first.dropped;
    return e;
}

}  // namespace tipball::search
