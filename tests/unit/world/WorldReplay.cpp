#include "world/WorldReplay.h"

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>

#include "fake/FakeTimeline.h"
#include "platform/ShellNumbers.h"
#include "search/ExportJson.h"
#include "search/ExportSteps.h"
#include "world/WorldCode.h"

namespace tipball::world {
namespace {

using search::Anchor;
using search::Happening;
using search::Translated;
using testing::Happened;
using HK = Happened::Kind;

// How far timed starts and happenings may move, how late the replay sees windows and how long
// a held answer may take are as for one copy (search::kTimedSlackMs and the others).
using search::kHoldMs;
using search::kTimedSlackMs;
using search::kWindowsLatencyMs;
// How long the shell may take over each call: a round trip to the stand-in under Wine, on a
// loaded machine.
constexpr std::uint32_t kCallMs = 100;
// A later copy whose start is a step of the replay: RunWorld leaves it to that step.
constexpr std::size_t kStartedByStep = std::numeric_limits<std::size_t>::max();

WorldFacts FactsOf(WorldRun& run) {
    WorldFacts f;
    for (std::size_t k = 0; k < run.copies.size(); ++k) {
        CopyOutcome& c = run.copies[k];
        f.copies.push_back(search::OutcomeOf(*c.platform, c.run, run.schedules[k]));
        if (!c.started) f.copies.back().end = "never started";
        if (c.crashed) f.copies.back().end = "crashed";
        if (c.forceEnded) {
            // Its exit code is whatever TerminateProcess was given, not the program's.
            f.copies.back().end = "ended by force";
            f.copies.back().exitCode = 0;
        }
    }
    // One clipboard for every copy: the last text written to it.
    std::size_t lastSeq = 0;
    for (std::size_t k = 0; k < run.copies.size(); ++k) {
        for (const Happened& e : run.copies[k].platform->timeline) {
            if (e.kind != HK::ClipboardWritten || e.seq < lastSeq) continue;
            lastSeq = e.seq;
            f.clipboardText = f.copies[k].clipboardText;
        }
    }
    for (const CopyOutcome& c : run.copies) {
        int heard = 0;
        for (const CopyOutcome& other : run.copies) {
            if (&other == &c || !c.started) continue;
            for (const Happened& e : other.platform->timeline) {
                heard += e.kind == HK::ShellRestarted && e.seq > c.startSeq && e.seq < c.endSeq;
            }
        }
        f.othersRestarts.push_back(heard);
    }
    f.ms = run.desktop->now - run.copies.front().startTime;
    return f;
}

search::FakeRun CopyRun(const WorldRun& run, std::size_t k, const search::Outcome& outcome) {
    return {outcome, run.copies[k].platform->timeline, run.copies[k].run.startTime};
}

// Each copy's (message, its own nth) as the stand-in numbers it over every copy's calls.
std::map<std::tuple<std::size_t, std::uint32_t, int>, int> GlobalNumbers(const WorldRun& run) {
    std::map<std::tuple<std::size_t, std::uint32_t, int>, int> out;
    std::map<std::uint32_t, int> all;
    std::map<std::pair<std::size_t, std::uint32_t>, int> mine;
    for (const testing::ShellCall& call : run.desktop->shellCalls) {
        const int global = ++all[call.message];
        const WindowId window = testing::Uint32At(call.record, record::kHWnd);
        for (std::size_t k = 0; k < run.copies.size(); ++k) {
            if (!run.copies[k].platform->IsOurs(window)) continue;
            out[{k, call.message, ++mine[{k, call.message}]}] = global;
        }
    }
    return out;
}

struct Played {
    WorldRun run;
    WorldFacts facts;
    std::vector<WorldStep> steps;
    std::vector<WorldFault> faults;
    std::string trouble;  // why the stand-in could not play it, if it cannot
};

// Where each copy's held calls are under way: the seq of each one's begin and end.
struct Span {
    std::size_t copy, begin, end;
};

std::vector<Span> HeldSpans(const WorldRun& run,
                            const std::vector<std::vector<Translated>>& chosen) {
    std::vector<Span> spans;
    for (std::size_t k = 0; k < run.copies.size(); ++k) {
        const auto& t = run.copies[k].platform->timeline;
        const search::CallNumbers n = search::NumberCalls(t);
        for (const auto& [index, numbered] : n.byBegin) {
            const std::pair<std::uint32_t, int> call = numbered;  // a lambda cannot take a binding
            const bool held = std::any_of(chosen[k].begin(), chosen[k].end(), [&](const auto& h) {
                return search::IsHeld(h) && h.anchor.message == call.first &&
                       h.anchor.nth == call.second;
            });
            if (!held) continue;
            std::size_t end = std::numeric_limits<std::size_t>::max();
            for (const auto& [e, c] : n.byEnd) {
                if (e > index && c == call) {
                    end = t[e].seq;
                    break;
                }
            }
            spans.push_back({k, t[index].seq, end});
        }
    }
    return spans;
}

// The held calls of two copies under way at once: the stand-in, which holds a call inside the
// one it holds already, can only let go of the inner first.
bool HoldsCross(const std::vector<Span>& spans) {
    for (const Span& a : spans) {
        for (const Span& b : spans) {
            if (a.copy != b.copy && a.begin < b.begin && b.begin < a.end) return true;
        }
    }
    return false;
}

// A copy's slow call that comes while another copy's call is held: the stand-in takes the slow
// call's time in its own loop, and lets the held call go only once it is over, where the fake
// lets it go at once.
bool SlowWhileHeld(const WorldRun& run, const std::vector<std::vector<Translated>>& chosen,
                   const std::vector<Span>& spans) {
    for (std::size_t k = 0; k < run.copies.size(); ++k) {
        for (const Happened& e : run.copies[k].platform->timeline) {
            if (e.kind != HK::HappeningBegins || e.message == 0 || e.message > chosen[k].size() ||
                chosen[k][e.message - 1].happening.kind != Happening::Kind::SlowCall) {
                continue;
            }
            for (const Span& held : spans) {
                if (held.copy != k && held.begin < e.seq && e.seq < held.end) return true;
            }
        }
    }
    return false;
}

Played Play(const World& variant, const std::vector<std::vector<Translated>>& chosen) {
    Played p{RunWorld(variant), {}, {}, {}, {}};
    p.facts = FactsOf(p.run);
    const auto numbers = GlobalNumbers(p.run);
    const auto global = [&](std::size_t k, std::uint32_t message, int nth, bool before) {
        const auto found = numbers.find({k, message, nth});
        return GlobalCall{message, found == numbers.end() ? 0 : found->second, before};
    };
    for (std::size_t k = 0; k < p.run.copies.size(); ++k) {
        const auto steps = search::StepsOf(CopyRun(p.run, k, p.facts.copies[k]), chosen[k]);
        for (const search::Step& s : steps) {
            WorldStep w{k, s, {}, {}};
            if (s.anchor.kind == Anchor::Kind::Call) {
                w.call = global(k, s.anchor.message, s.anchor.nth, s.anchor.before);
            }
            for (const search::OpenCall& o : s.open) {
                w.open.push_back(global(k, o.message, o.nth, o.before));
            }
            p.steps.push_back(w);
        }
        for (const Translated& h : chosen[k]) {
            if (!search::IsFault(h.happening.kind)) continue;
            const GlobalCall c = global(k, h.anchor.message, h.anchor.nth, false);
            p.faults.push_back(
                {k, {c.message, c.nth, search::FaultRule(h.happening.kind), h.happening.ms}});
        }
    }
    std::stable_sort(p.steps.begin(), p.steps.end(), [](const WorldStep& a, const WorldStep& b) {
        return a.step.seq < b.step.seq;
    });
    const std::vector<Span> spans = HeldSpans(p.run, chosen);
    if (HoldsCross(spans)) {
        p.trouble = "two copies' held calls would be under way at once in the stand-in";
    } else if (SlowWhileHeld(p.run, chosen, spans)) {
        p.trouble = "a copy's slow call would come while the stand-in holds another copy's call";
    }
    // The replay lets go of every hold a step does not come inside before it waits for the
    // ones it does: a hold wanted again after one outside it went can never come back.
    std::vector<GlobalCall> stack;
    for (const WorldStep& s : p.steps) {
        std::size_t keep = 0;
        while (keep < stack.size() && keep < s.open.size() && stack[keep] == s.open[keep]) ++keep;
        for (std::size_t i = keep; i < s.open.size(); ++i) {
            if (std::find(stack.begin(), stack.end(), s.open[i]) != stack.end()) {
                p.trouble = "a step needs a hold that the replay let go of for an earlier one";
            }
        }
        stack = s.open;
    }
    return p;
}

// The last event before `seq` that the harness can see in any copy's run but `self`'s: where a
// copy that started at a time of the world's clock is started by the replay.
// With firstWindows, the first copy's windows, whenever they came.
std::optional<std::pair<std::size_t, Translated>> LastSeenAnywhere(const WorldRun& run,
                                                                   std::size_t self,
                                                                   std::size_t seq,
                                                                   bool firstWindows = false) {
    std::optional<std::pair<std::size_t, Translated>> best;
    std::size_t bestSeq = 0;
    for (std::size_t k = 0; k < run.copies.size(); ++k) {
        if (k == self || !run.copies[k].started || (firstWindows && k != 0)) continue;
        const auto& t = run.copies[k].platform->timeline;
        const search::CallNumbers n = search::NumberCalls(t);
        const std::uint32_t start = run.copies[k].run.startTime;
        for (std::size_t i = t.size(); i-- > 0;) {
            if (t[i].seq >= seq) continue;
            Translated tr{};
            tr.happening.kind = Happening::Kind::CopyStarts;
            tr.happening.code = static_cast<std::uint32_t>(self);
            if (t[i].kind == HK::ShellCallEnds) {
                const auto [message, nth] = n.byEnd.at(i);
                tr.anchor = {Anchor::Kind::Call, message, nth};
                tr.happening.when = search::InCall(message, nth, true);
            } else if (t[i].kind == HK::BoxOpened) {
                tr.anchor = {Anchor::Kind::Box};
                tr.happening.when = search::AtMs(t[i].time - start + 1);
            } else if (firstWindows && t[i].kind != HK::AppWindowCreated) {
                continue;
            } else if (t[i].kind == HK::AppWindowCreated) {
                tr.anchor = {Anchor::Kind::Windows};
                tr.happening.when = search::AtMs(t[i].time - start);
                tr.windowsLatency = true;
            } else if (t[i].kind == HK::BoxClosed) {
                break;  // nothing the harness sees until the next call
            } else {
                continue;
            }
            if (!best || t[i].seq > bestSeq) {
                best = {{k, tr}};
                bestSeq = t[i].seq;
            }
            break;
        }
    }
    return best;
}

// The replay's version of the world: each copy's happenings one a step, tied as chosen, the
// held answers taking `holdMs`, the windows seen `latency` late, timed ones moved by `shift`.
World VariantOf(const World& world, const WorldRun& base,
                const std::vector<std::vector<Translated>>& chosen, std::uint32_t latency,
                std::uint32_t holdMs, std::int32_t shift, const std::vector<std::uint8_t>& choices,
                std::uint32_t callMs = 0) {
    World v = world;
    v.choices = choices;
    v.startHoldMs = holdMs;
    for (std::size_t k = 0; k < v.copies.size(); ++k) {
        v.copies[k].schedule =
            search::Variant(base.schedules[k], chosen[k], latency, holdMs, shift);
        // Another program's hold on the clipboard is the desktop's, for every copy alike.
        v.copies[k].schedule.clipboardHeld =
            std::any_of(world.copies.begin(), world.copies.end(),
                        [](const Copy& c) { return c.schedule.clipboardHeld; });
        if (k != 0) v.copies[k].start = CopyStart{true, 0, kStartedByStep, {}};
        // A shell that takes its time over every call: under Wine each is a round trip to the
        // stand-in, and whether another copy's census falls inside one may hang on it.
        if (callMs != 0) {
            for (const std::uint32_t message : {kNimAdd, kNimModify, kNimDelete}) {
                Happening slow;
                slow.kind = Happening::Kind::SlowCall;
                slow.when = search::InCall(message, 1, false);
                slow.when.runs = 1000;
                slow.ms = callMs;
                v.copies[k].schedule.happenings.push_back(slow);
            }
        }
        // The replay starts copies tied to one moment one after the other, each once the one
        // before has its window: with held answers taking time, each later one comes that late.
        std::map<std::uint32_t, std::uint32_t> startsAt;
        for (Happening& h : v.copies[k].schedule.happenings) {
            if (h.kind != Happening::Kind::CopyStarts || h.when.kind != search::Trigger::Kind::At) {
                continue;
            }
            const std::uint32_t before = startsAt[h.when.at]++;
            h.when.at += holdMs * before;
        }
    }
    return v;
}

}  // namespace

bool SameFacts(const WorldFacts& a, const WorldFacts& b) {
    if (a.copies.size() != b.copies.size() || a.clipboardText != b.clipboardText) return false;
    for (std::size_t i = 0; i < a.copies.size(); ++i) {
        if (!search::SameFacts(a.copies[i], b.copies[i])) return false;
    }
    return true;
}

namespace {

// Whether the replay's version with these ties gives the drawn world's facts however Wine times
// it; its plan if so, else why not (in the words the export's counts use).
struct Checked {
    std::optional<WorldPlan> plan;
    std::string category;
};

Checked Check(const World& world, const WorldRun& base, const WorldFacts& facts,
              const std::vector<std::vector<Translated>>& chosen) {
    const auto fail = [](std::string category) { return Checked{std::nullopt, category}; };
    const auto variant = [&](std::uint32_t latency, std::uint32_t hold, std::int32_t shift,
                             const std::vector<std::uint8_t>& choices, std::uint32_t callMs = 0) {
        return Play(VariantOf(world, base, chosen, latency, hold, shift, choices, callMs), chosen);
    };
    Played plan = variant(0, 0, 0, world.choices);
    if (!plan.trouble.empty()) return fail(plan.trouble);
    if (!SameFacts(plan.facts, facts)) {
        return fail("acting where the harness can see the copies (at once) changes their facts");
    }
    std::size_t fired = 0;
    for (const WorldStep& s : plan.steps) fired += s.step.happening ? 1 : 0;
    std::size_t wanted = 0;
    for (const auto& list : chosen) wanted += list.size();
    if (fired != wanted) return fail("the replay's version does not reach every happening");
    // A step tied to a copy's box must come while that box is open.
    for (const WorldStep& s : plan.steps) {
        if (s.step.anchor.kind != Anchor::Kind::Box) continue;
        bool open = false;
        for (const Happened& h : plan.run.copies[s.copy].platform->timeline) {
            if (h.seq >= s.step.seq) break;
            if (h.kind == HK::BoxOpened) open = true;
            if (h.kind == HK::BoxClosed) open = false;
        }
        if (!open) return fail("a happening tied to a help's box comes while no box is open");
    }
    struct Way {
        std::uint32_t latency, hold;
        std::int32_t shift;
        std::vector<std::uint8_t> choices;
        const char* category;
        std::uint32_t callMs = 0;
    };
    const std::vector<std::uint8_t> others(12, 1);
    const Way ways[] = {
        {0, 0, -kTimedSlackMs, world.choices,
         "its facts change when timed starts and happenings move by 100 ms"},
        {0, 0, kTimedSlackMs, world.choices,
         "its facts change when timed starts and happenings move by 100 ms"},
        {0, kHoldMs, 0, world.choices,
         "acting where the harness can see the copies (held answers taking time) changes their "
         "facts"},
        {kWindowsLatencyMs, 0, 0, world.choices,
         "acting where the harness can see the copies (the windows seen late) changes their facts"},
        {kWindowsLatencyMs, kHoldMs, 0, world.choices,
         "acting where the harness can see the copies (the windows seen late, held answers taking "
         "time) changes their facts"},
        {0, 0, 0, {}, "its facts depend on which copy goes on first at the same moment"},
        {0, 0, 0, others, "its facts depend on which copy goes on first at the same moment"},
        {0, 0, 0, world.choices, "its facts change when the shell takes 100 ms over each call",
         kCallMs},
    };
    for (const Way& w : ways) {
        const Played r = variant(w.latency, w.hold, w.shift, w.choices, w.callMs);
        if (!r.trouble.empty()) return fail(r.trouble);
        if (!SameFacts(r.facts, facts)) return fail(w.category);
        if (!(r.steps == plan.steps) || !(r.faults == plan.faults)) {
            return fail("the order of the replay's steps depends on how long Wine takes");
        }
    }
    WorldPlan p;
    p.steps = plan.steps;
    p.faults = plan.faults;
    p.variant = VariantOf(world, base, chosen, 0, 0, 0, world.choices);
    p.facts = plan.facts;
    return {p, ""};
}

}  // namespace

namespace {

WorldFacts FactsOfOne(const search::Outcome& outcome) {
    return {{outcome}, outcome.clipboardText, outcome.ms, {0}};
}

// A copy alone is a schedule: the single export's checks, which hold its plan to what Wine's
// timing may do to one program (beside the moves, holds and late windows the world checks, the
// clock's start, our windows seen during the first census, the icon file loading at once, the
// box's happenings re-timed, and two happenings' other ways together), give its plan.
WorldExport PrepareOne(const World& world) {
    search::Schedule schedule = world.copies.front().schedule;
    schedule.codePage = world.codePage;
    schedule.clockStart = world.clockStart;
    const search::Export one = search::Prepare(schedule);
    WorldExport e;
    e.world = world;
    e.facts = FactsOfOne(one.outcome);
    e.dropped = one.dropped;
    e.category = one.category;
    if (!one.replay) return e;
    WorldPlan p;
    for (const search::Step& s : one.replay->steps) {
        WorldStep w{0, s, {}, s.open};
        if (s.anchor.kind == Anchor::Kind::Call) {
            w.call = {s.anchor.message, s.anchor.nth, s.anchor.before};
        }
        p.steps.push_back(w);
    }
    for (const search::PlannedFault& f : one.replay->faults) p.faults.push_back({0, f});
    p.variant = world;
    p.variant.copies.front().schedule = one.replay->variant;
    p.facts = FactsOfOne(one.replay->outcome);
    e.plan = p;
    return e;
}

}  // namespace

WorldExport PrepareWorld(const World& world) {
    if (world.copies.size() == 1 && !world.copies.front().start.tied &&
        world.copies.front().start.at == 0) {
        return PrepareOne(world);
    }
    WorldExport e;
    e.world = world;
    WorldRun base = RunWorld(world);
    e.facts = FactsOf(base);
    const auto drop = [&e](const std::string& category, const std::string& why = "") {
        e.category = category;
        e.dropped = why.empty() ? category : why;
        return e;
    };
    for (std::size_t k = 0; k < base.copies.size(); ++k) {
        const std::string& end = e.facts.copies[k].end;
        if (end != "exited" && end != "never started" && end != "ended by force") {
            return drop("a copy's run on the fake " + e.facts.copies[k].end,
                        CopyName(k) + "'s run on the fake " + e.facts.copies[k].end);
        }
    }
    // Each copy's happenings, its starts of others among them, tied as for one copy, each with
    // the ways the replay can tie it, the nearest first.
    std::vector<std::vector<std::vector<Translated>>> ways(base.copies.size());
    for (std::size_t k = 0; k < base.copies.size(); ++k) {
        const search::Translation tr =
            search::Translate(base.schedules[k], CopyRun(base, k, e.facts.copies[k]));
        if (!tr.dropped.empty()) return drop(tr.category, CopyName(k) + ": " + tr.dropped);
        for (std::vector<Translated> list : tr.ways) {
            // A start before the start of the copy it is tied to would race that copy's own
            // start under Wine, and an end by force before the start has no process to end:
            // each waits for an event of that copy's run instead.
            const auto beforeItsStart = [](const Translated& t) {
                return t.anchor.kind == Anchor::Kind::Start &&
                       (t.happening.kind == Happening::Kind::CopyStarts ||
                        t.happening.kind == Happening::Kind::ForceEnd);
            };
            const bool starts = list.front().happening.kind == Happening::Kind::CopyStarts;
            list.erase(std::remove_if(list.begin(), list.end(), beforeItsStart), list.end());
            if (list.empty()) {
                return drop(starts ? "a copy starts before the copy whose run it is tied to shows "
                                     "anything"
                                   : "a copy is ended by force before it shows anything");
            }
            ways[k].push_back(list);
        }
    }
    // A copy started at a time of the world's clock: once the replay has seen the last thing
    // before it, and no sooner than the first copy's windows. First among what comes at that
    // moment, as a tied start is.
    for (std::size_t j = 1; j < base.copies.size(); ++j) {
        if (world.copies[j].start.tied || !base.copies[j].started) continue;
        auto seen = LastSeenAnywhere(base, j, base.copies[j].startSeq);
        if (!seen) seen = LastSeenAnywhere(base, j, std::numeric_limits<std::size_t>::max(), true);
        if (!seen) return drop("a copy starts where no other copy has windows yet");
        auto& list = ways[seen->first];
        list.insert(list.begin(), {seen->second});
    }
    int clipboardWriters = 0;
    for (const search::Outcome& o : e.facts.copies) clipboardWriters += o.clipboardWritten;
    for (const auto& copy : ways) {
        for (const auto& list : copy) {
            if (list.front().anchor.kind == Anchor::Kind::Clipboard && clipboardWriters > 1) {
                return drop(
                    "a happening during a copy's clipboard write where another copy "
                    "writes it too: the clipboard's owner is then that copy");
            }
        }
    }
    // The nearest way of each happening first; where that fails, each other way of one
    // happening at a time.
    const auto chosen = [&ways](std::size_t copy, std::size_t happening, std::size_t way) {
        std::vector<std::vector<Translated>> out(ways.size());
        for (std::size_t k = 0; k < ways.size(); ++k) {
            for (std::size_t h = 0; h < ways[k].size(); ++h) {
                out[k].push_back(ways[k][h][k == copy && h == happening ? way : 0]);
            }
        }
        return out;
    };
    const Checked first = Check(world, base, e.facts, chosen(0, 0, 0));
    if (first.plan) {
        e.plan = first.plan;
        return e;
    }
    for (std::size_t k = 0; k < ways.size(); ++k) {
        for (std::size_t h = 0; h < ways[k].size(); ++h) {
            for (std::size_t w = 1; w < ways[k][h].size(); ++w) {
                const Checked other = Check(world, base, e.facts, chosen(k, h, w));
                if (other.plan) {
                    e.plan = other.plan;
                    return e;
                }
            }
        }
    }
    return drop(first.category);
}

namespace {

std::string CallJson(const GlobalCall& c) {
    std::ostringstream o;
    o << "[" << search::Quote(search::CallName(c.message)) << ", " << c.nth << ", "
      << search::Quote(c.before ? "before" : "after") << "]";
    return o.str();
}

std::string FactsJson(const WorldFacts& f) {
    std::ostringstream o;
    o << "{\"copies\": [";
    for (std::size_t i = 0; i < f.copies.size(); ++i) {
        o << (i ? ", " : "") << search::OutcomeJson(f.copies[i]);
    }
    o << "], \"clipboard_text\": " << (f.clipboardText ? search::Quote(*f.clipboardText) : "null")
      << ", \"others_restarts\": [";
    for (std::size_t i = 0; i < f.othersRestarts.size(); ++i) {
        o << (i ? ", " : "") << f.othersRestarts[i];
    }
    o << "], \"ms\": " << f.ms << "}";
    return o.str();
}

}  // namespace

std::string Json(const WorldExport& e, const std::string& name) {
    std::ostringstream o;
    std::ostringstream text;
    text << e.world;
    o << "{\"key\": " << search::Quote(Encode(e.world)) << ", \"name\": " << search::Quote(name)
      << ", \"code_page\": " << e.world.codePage << ", \"text\": " << search::Quote(text.str())
      << ", \"copies\": [";
    for (std::size_t i = 0; i < e.world.copies.size(); ++i) {
        o << (i ? ", " : "") << search::ScheduleJson(e.world.copies[i].schedule);
    }
    // How each copy's start was drawn: at a time, or at a point of an older copy's run.
    o << "], \"starts\": [";
    for (std::size_t i = 0; i < e.world.copies.size(); ++i) {
        const CopyStart& start = e.world.copies[i].start;
        Happening marker;
        marker.kind = Happening::Kind::CopyStarts;
        marker.code = static_cast<std::uint32_t>(i);
        marker.when = start.tied ? start.when : search::AtMs(start.at);
        o << (i ? ", " : "") << "{\"tied\": " << (start.tied ? "true" : "false")
          << ", \"by\": " << (start.tied ? start.by : 0)
          << ", \"happening\": " << search::HappeningJson(marker) << "}";
    }
    o << "], \"fake\": " << FactsJson(e.facts);
    if (!e.plan) {
        o << ", \"dropped\": " << search::Quote(e.dropped) << "}";
        return o.str();
    }
    const WorldPlan& p = *e.plan;
    o << ", \"replay\": {\"steps\": [";
    for (std::size_t i = 0; i < p.steps.size(); ++i) {
        const WorldStep& s = p.steps[i];
        o << (i ? ", " : "") << "{\"copy\": " << s.copy
          << ", \"anchor\": {\"kind\": " << search::Quote(search::AnchorName(s.step.anchor.kind))
          << ", \"call\": " << CallJson(s.call) << "}, \"number\": " << s.step.number
          << ", \"open\": [";
        for (std::size_t k = 0; k < s.open.size(); ++k) o << (k ? ", " : "") << CallJson(s.open[k]);
        o << "]";
        if (s.step.happening) {
            o << ", \"happening\": " << search::HappeningJson(*s.step.happening)
              << ", \"text\": " << search::Quote(Describe(*s.step.happening, s.step.number));
        }
        o << "}";
    }
    o << "], \"faults\": [";
    for (std::size_t i = 0; i < p.faults.size(); ++i) {
        const WorldFault& f = p.faults[i];
        o << (i ? ", " : "") << "{\"copy\": " << f.copy
          << ", \"message\": " << search::Quote(search::CallName(f.fault.message))
          << ", \"nth\": " << f.fault.nth << ", \"rule\": " << search::Quote(f.fault.rule)
          << ", \"ms\": " << f.fault.ms << "}";
    }
    o << "], \"variant\": [";
    for (std::size_t i = 0; i < p.variant.copies.size(); ++i) {
        o << (i ? ", " : "") << search::ScheduleJson(p.variant.copies[i].schedule);
    }
    o << "], \"fake\": " << FactsJson(p.facts) << "}}";
    return o.str();
}

}  // namespace tipball::world
