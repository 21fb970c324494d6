#include "world/Generate.h"

#include "platform/ShellNumbers.h"
#include "world/Build.h"

namespace tipball::world {
namespace {

using rc::Gen;
using search::Arguments;
using search::ClickStart;
using search::Happening;
using search::Schedule;
using search::Trigger;
namespace gen = rc::gen;

// rapidcheck's weightedElement and weightedOneOf take their table only as an initializer list;
// these take one built at run time, and draw the same from the same random stream.
template <typename T>
Gen<T> WeightedElement(const Weights<T>& table) {
    std::vector<std::size_t> frequencies;
    std::vector<T> elements;
    for (const auto& [weight, element] : table) {
        frequencies.push_back(weight);
        elements.push_back(element);
    }
    return gen::detail::WeightedElementGen<T>(std::move(frequencies), std::move(elements));
}
template <typename T>
Gen<T> WeightedOneOf(const Weights<Gen<T>>& table) {
    return gen::join(WeightedElement(table));
}

// The lone copy's parts.

Gen<bool> OneIn(std::size_t n) {
    return gen::weightedElement<bool>({{1, true}, {n - 1, false}});
}

// ms after the start: most happenings come early, while the first balloon is up; some reach
// the help's box and the demonstration that follows it.
Gen<std::uint32_t> Time() {
    return gen::weightedOneOf<std::uint32_t>({{3, Uniform<std::uint32_t>(0, 1000)},
                                              {3, Uniform<std::uint32_t>(0, 6000)},
                                              {2, Uniform<std::uint32_t>(0, 32000)}});
}

Gen<Trigger> At() {
    return gen::map(Time(), AtMs);
}

Gen<Trigger> DuringShellCall() {
    return gen::apply(
        [](std::uint32_t message, int nth, bool afterEffect) {
            return InCall(message, nth, afterEffect);
        },
        gen::weightedElement<std::uint32_t>({{3, kNimAdd}, {3, kNimDelete}, {1, kNimModify}}),
        gen::weightedOneOf<int>({{3, Uniform(1, 3)}, {1, Uniform(1, 6)}}), gen::arbitrary<bool>());
}

Gen<Trigger> DuringCensus() {
    return gen::apply(InCensus, gen::weightedOneOf<int>({{3, Uniform(1, 4)}, {1, Uniform(1, 80)}}),
                      Uniform(0, 4));
}

Gen<Trigger> Simple(Trigger::Kind kind) {
    Trigger t;
    t.kind = kind;
    return gen::just(t);
}

// A message another program sends, or the shell's own doing.
Gen<Trigger> Sent() {
    return gen::weightedOneOf<Trigger>({{12, At()},
                                        {6, DuringShellCall()},
                                        {2, Simple(Trigger::Kind::DuringClipboard)},
                                        {1, DuringCensus()},
                                        {1, Simple(Trigger::Kind::DuringIconLoad)}});
}

Gen<Trigger> CopyTrigger() {
    return gen::weightedOneOf<Trigger>({{2, Simple(Trigger::Kind::BeforeStart)},
                                        {5, At()},
                                        {2, DuringCensus()},
                                        {3, DuringShellCall()}});
}

// How many calls in a row a fault lasts: mostly one, sometimes a while, now and then a whole
// hold of them (a shell that refuses, or answers slowly, for seconds).
Gen<int> Runs() {
    return gen::weightedOneOf<int>(
        {{12, gen::just(1)}, {3, Uniform(2, 6)}, {2, Uniform(8, 40)}, {1, Uniform(40, 200)}});
}

// A fault of the nth call of that kind, and of the calls after it for a run.
Gen<Trigger> OfCall(std::uint32_t message) {
    return gen::apply([message](int nth, int runs) { return InCall(message, nth, false, runs); },
                      gen::weightedOneOf<int>({{3, Uniform(1, 3)}, {1, Uniform(1, 8)}}), Runs());
}

// The nth call of that kind, before or after it took effect: a restart while a delete waits,
// a reply lost on the add that follows a restart.
Gen<Trigger> DuringCall(std::uint32_t message, int first, int last) {
    return gen::apply(
        [message](int nth, bool afterEffect) { return InCall(message, nth, afterEffect); },
        Uniform(first, last), gen::arbitrary<bool>());
}

Gen<Happening> Plain(Happening::Kind kind, Gen<Trigger> when) {
    return gen::map(std::move(when), [kind](Trigger t) { return Make(kind, t); });
}

Gen<std::uint32_t> TrayCode() {
    return gen::weightedElement<std::uint32_t>({
        {6, 0x405},        // NIN_BALLOONUSERCLICK
        {4, 0x404},        // NIN_BALLOONTIMEOUT
        {2, 0x403},        // NIN_BALLOONHIDE
        {1, 0x402},        // NIN_BALLOONSHOW
        {1, 0x200},        // WM_MOUSEMOVE
        {1, 0x201},        // WM_LBUTTONDOWN
        {1, 0x202},        // WM_LBUTTONUP
        {1, 0x205},        // WM_RBUTTONUP
        {1, 0x7B},         // WM_CONTEXTMENU
        {1, 0xABCD0405u},  // a click's code with something in the high word
    });
}

Gen<Happening> WithCode(Happening::Kind kind, Gen<Trigger> when) {
    return gen::apply([kind](Trigger t, std::uint32_t code) { return Make(kind, t, code); },
                      std::move(when), TrayCode());
}

// The user clicks the balloon: the road to the help and the demonstration.
Gen<Happening> Click() {
    return gen::map(At(), [](Trigger t) { return Make(Happening::Kind::TrayCode, t, 0x405); });
}

Gen<Happening> Fault(Happening::Kind kind, std::uint32_t message) {
    return gen::apply([kind](Trigger t, std::uint32_t ms) { return Make(kind, t, 0, ms); },
                      OfCall(message), Uniform<std::uint32_t>(1, 700));
}

Gen<Happening> SlowCall() {
    return gen::apply(
        [](Trigger t, int runs, std::uint32_t ms) {
            Happening h;
            h.kind = Happening::Kind::SlowCall;
            h.when = t;
            h.when.runs = runs;
            // A long run of slow calls takes less over each.
            h.ms = runs > 6 ? ms / 8 + 1 : ms;
            return h;
        },
        DuringShellCall(), Runs(), Uniform<std::uint32_t>(1, 1500));
}

Gen<Happening> Close(Happening::Kind kind, Gen<Trigger> when) {
    return gen::apply(
        [kind](Trigger t, bool toHost, bool boxFirst, bool ends) {
            Happening h;
            h.kind = kind;
            h.when = t;
            h.toHost = toHost;
            h.boxFirst = boxFirst;
            h.ends = ends;
            return h;
        },
        std::move(when), gen::arbitrary<bool>(), gen::arbitrary<bool>(), gen::arbitrary<bool>());
}

Gen<std::uint32_t> ClockStart() {
    return gen::weightedOneOf<std::uint32_t>({
        {4, gen::just<std::uint32_t>(1000)},
        // The wrap from 4294967295 to 0, and the signed reading's sign change.
        {1, gen::map(Uniform<std::uint32_t>(0, 15000),
                     [](std::uint32_t back) { return 0xFFFFFFFFu - back; })},
        {1, gen::map(Uniform<std::uint32_t>(0, 15000),
                     [](std::uint32_t back) { return 0x7FFFFFFFu - back; })},
    });
}

// The lone copy meets everything: other programs' messages, the shell's faults, bare windows
// with our caption.
Weights<Gen<Happening>> OneCopysHappenings() {
    using K = Happening::Kind;
    return {
        {8, WithCode(K::TrayCode, Sent())},
        {6, Click()},
        {2, WithCode(K::TrayCodeQueued, Sent())},
        {4, Plain(K::ShellRestart, Sent())},
        {2, Fault(K::AddRefused, kNimAdd)},
        {2, Fault(K::AddReplyLost, kNimAdd)},
        {2, Fault(K::AddLate, kNimAdd)},
        {2, Fault(K::DeleteRefused, kNimDelete)},
        {2, SlowCall()},
        // The rare states: a restart while a delete waits, the re-add after a restart.
        {2, Plain(K::ShellRestart, DuringCall(kNimDelete, 1, 4))},
        {2, Plain(K::AddReplyLost, DuringCall(kNimAdd, 2, 5))},
        {1, Plain(K::AddLate, DuringCall(kNimAdd, 2, 5))},
        {2, Close(K::CloseSent, Sent())},
        {1, Close(K::ClosePosted, Sent())},
        {3, Close(K::Taskkill, Sent())},
        {2, Close(K::SessionEnd, Sent())},
        {3, Plain(K::CopyAppears, CopyTrigger())},
        {2, Plain(K::CopyGoes, CopyTrigger())},
        {1, gen::map(Uniform<std::uint32_t>(1, 5000),
                     [](std::uint32_t ms) {
                         Happening h;
                         h.kind = K::SlowIconLoad;
                         h.when.kind = Trigger::Kind::DuringIconLoad;
                         h.ms = ms;
                         return h;
                     })},
    };
}

// The parts of a world of several copies.

Gen<Trigger> AtUpTo(std::uint32_t max) {
    return gen::map(Uniform<std::uint32_t>(0, max), AtMs);
}

// The points of an older copy's run that a newer copy's start is tied to.
Gen<Trigger> Point() {
    return gen::weightedOneOf<Trigger>({
        // Its add, and its final delete (the first delete but for the help's).
        {3,
         gen::apply([](bool after) { return InCall(kNimAdd, 1, after); }, gen::arbitrary<bool>())},
        {2, gen::apply([](int nth, bool after) { return InCall(kNimDelete, nth, after); },
                       Uniform(1, 2), gen::arbitrary<bool>())},
        {2, gen::apply(InCensus, Uniform(1, 5), Uniform(0, 4))},
        // Its hold, or its start wait.
        {3, AtUpTo(4000)},
        {1, gen::just(Trigger{Trigger::Kind::DuringBox})},
        {1, gen::just(Trigger{Trigger::Kind::DuringIconLoad})},
    });
}

Gen<CopyStart> Start(std::size_t copy) {
    if (copy == 0) return gen::just(CopyStart{});
    return gen::weightedOneOf<CopyStart>({
        {2, gen::map(gen::weightedOneOf<std::uint32_t>({{2, gen::just<std::uint32_t>(0)},
                                                        {3, Uniform<std::uint32_t>(0, 1500)},
                                                        {2, Uniform<std::uint32_t>(0, 8000)}}),
                     [](std::uint32_t at) {
                         CopyStart s;
                         s.at = at;
                         return s;
                     })},
        {3, gen::apply(
                [](std::size_t by, Trigger when) {
                    CopyStart s;
                    s.tied = true;
                    s.by = by;
                    s.when = when;
                    return s;
                },
                gen::inRange<std::size_t>(0, copy), Point())},
    });
}

Gen<search::Schedule> CopyPlan(const Draw& draw) {
    return gen::apply(
        [](Arguments road, std::string time, std::uint32_t box, std::uint32_t iconMs,
           std::vector<Happening> happenings, bool clipboardHeld) {
            search::Schedule s;
            s.clipboardHeld = clipboardHeld;
            s.arguments = road;
            s.displayTime = std::move(time);
            s.boxOkAfter = box;
            s.happenings = std::move(happenings);
            // An icon on a slow share takes its time to load, and to fail.
            if ((road == Arguments::BalloonWithIcon || road == Arguments::IconError) &&
                iconMs > 0) {
                Trigger t;
                t.kind = Trigger::Kind::DuringIconLoad;
                s.happenings.push_back(Make(Happening::Kind::SlowIconLoad, t, 0, iconMs));
            }
            return s;
        },
        WeightedElement(draw.roads), WeightedElement(draw.displayTimes),
        Uniform<std::uint32_t>(0, 4000),
        gen::weightedOneOf<std::uint32_t>(
            {{1, gen::just<std::uint32_t>(0)}, {3, Uniform<std::uint32_t>(1, 5000)}}),
        gen::resize(static_cast<int>(draw.mostHappenings),
                    gen::container<std::vector<Happening>>(WeightedOneOf(draw.happenings))),
        gen::weightedElement<bool>({{1, true}, {7, false}}));
}

Gen<Copy> CopyOf(const Draw& draw, std::size_t number) {
    return gen::apply(
        [](search::Schedule s, CopyStart start) {
            return Copy{std::move(s), start};
        },
        CopyPlan(draw), Start(number));
}

// What reaches one copy: its user's click or the balloon's time-out, a close, a restart, a
// refusal, its icon's slow load, or its end by force.
Weights<Gen<Happening>> CopysHappenings() {
    using HK = Happening::Kind;
    return {
        {4, gen::apply(
                [](Trigger t, bool click) { return Make(HK::TrayCode, t, click ? 0x405 : 0x404); },
                AtUpTo(6000), gen::arbitrary<bool>())},
        {2, gen::map(AtUpTo(6000), [](Trigger t) { return Make(HK::Taskkill, t); })},
        {2, gen::map(AtUpTo(6000), [](Trigger t) { return Make(HK::ShellRestart, t); })},
        {2, gen::apply([](int nth) { return Make(HK::AddRefused, InCall(kNimAdd, nth, false)); },
                       Uniform(1, 3))},
        {1,
         gen::apply([](int nth) { return Make(HK::DeleteRefused, InCall(kNimDelete, nth, false)); },
                    Uniform(1, 2))},
        {2, gen::map(AtUpTo(6000), [](Trigger t) { return Make(HK::ForceEnd, t); })},
        {1, gen::apply([](int nth) { return Make(HK::AddReplyLost, InCall(kNimAdd, nth, false)); },
                       Uniform(1, 3))},
        {1, gen::apply(
                [](int nth, std::uint32_t ms) {
                    return Make(HK::AddLate, InCall(kNimAdd, nth, false), 0, ms);
                },
                Uniform(1, 3), Uniform<std::uint32_t>(1, 700))},
        {1, gen::apply(
                [](Trigger t, bool posted, bool toHost) {
                    Happening h = Make(posted ? HK::ClosePosted : HK::CloseSent, t);
                    h.toHost = toHost;
                    return h;
                },
                AtUpTo(6000), gen::arbitrary<bool>(), gen::arbitrary<bool>())},
        {1, gen::apply(
                [](Trigger t, bool ends) {
                    Happening h = Make(HK::SessionEnd, t);
                    h.ends = ends;
                    return h;
                },
                AtUpTo(6000), gen::arbitrary<bool>())},
        {1,
         gen::apply([](Trigger t,
                       bool click) { return Make(HK::TrayCodeQueued, t, click ? 0x405 : 0x404); },
                    AtUpTo(6000), gen::arbitrary<bool>())},
        {1, gen::map(Point(), [](Trigger t) { return Make(HK::ShellRestart, t); })},
        {1, gen::apply(
                [](std::uint32_t message, std::uint32_t ms) {
                    return Make(HK::SlowCall, InCall(message, 1, false), 0, ms);
                },
                gen::element<std::uint32_t>(std::uint32_t{kNimAdd}, std::uint32_t{kNimDelete}),
                Uniform<std::uint32_t>(1, 1500))},
    };
}

// Each use draws its parts in an order of its own, kept from when it was written, so that a
// seed draws the worlds it always drew.
Gen<Schedule> OneCopysPlan(unsigned codePage, const Draw& draw) {
    return gen::build<Schedule>(
        gen::set(&Schedule::codePage, gen::just(codePage)),
        gen::set(&Schedule::arguments, WeightedElement(draw.roads)),
        gen::set(&Schedule::displayTime, WeightedElement(draw.displayTimes)),
        gen::set(&Schedule::clickStart, gen::weightedElement<ClickStart>({
                                            {4, ClickStart::Starts},
                                            {1, ClickStart::Fails},
                                            {1, ClickStart::Throws},
                                        })),
        gen::set(&Schedule::clipboardHeld, OneIn(8)), gen::set(&Schedule::trayMissing, OneIn(8)),
        gen::set(&Schedule::boxOkAfter, Uniform<std::uint32_t>(0, 4000)),
        gen::set(&Schedule::clockStart, ClockStart()),
        // Up to a dozen happenings, however young the run: rapidcheck would start with none.
        gen::set(&Schedule::happenings, gen::resize(static_cast<int>(draw.mostHappenings),
                                                    gen::container<std::vector<Happening>>(
                                                        WeightedOneOf(draw.happenings)))));
}

Gen<World> SeveralCopies(unsigned codePage, const Draw& draw) {
    return gen::apply(
        [codePage](Copy a, Copy b, Copy c, bool three, bool chain,
                   std::vector<std::uint8_t> choices) {
            World w;
            w.codePage = codePage;
            w.copies = {std::move(a), std::move(b)};
            if (three) w.copies.push_back(std::move(c));
            for (std::size_t i = 0; i < w.copies.size(); ++i) {
                search::Schedule& s = w.copies[i].schedule;
                s.codePage = codePage;
                // Now and then a chain: each copy started once the one before showed its
                // balloon, nothing else reaching any of them.
                if (!chain) continue;
                s.happenings.clear();
                if (search::IsErrorRoad(s.arguments) || s.arguments == Arguments::BalloonWithIcon) {
                    s.arguments = Arguments::Balloon;
                }
                if (i > 0) w.copies[i].start = {true, 0, i - 1, InCall(kNimAdd, 1, true)};
            }
            w.choices = std::move(choices);
            return w;
        },
        CopyOf(draw, 0), CopyOf(draw, 1), CopyOf(draw, 2),
        gen::weightedElement<bool>({{2, true}, {3, false}}),
        gen::weightedElement<bool>({{1, true}, {7, false}}),
        gen::resize(12,
                    gen::container<std::vector<std::uint8_t>>(gen::inRange<std::uint8_t>(0, 3))));
}

}  // namespace

const Draw& OneCopy() {
    static const Draw draw{
        "OneCopy",
        false,
        {
            {2, Arguments::Balloon},
            {3, Arguments::BalloonWithCommand},
            {1, Arguments::BalloonWithHiddenCommand},
            {5, Arguments::Usage},
            {1, Arguments::SeparatorError},
            {1, Arguments::EmptyTextError},
            {1, Arguments::IconError},
            {1, Arguments::BalloonWithIcon},
        },
        {{3, "300"}, {3, "1000"}, {3, "3000"}, {1, "9000"}, {1, "0"}, {1, ""}, {1, "2147483648"}},
        OneCopysHappenings(),
        // Up to a dozen happenings, however young the run: rapidcheck would start with none.
        12,
    };
    return draw;
}

const Draw& Copies() {
    static const Draw draw{
        "Copies",
        true,
        {{4, Arguments::Balloon},
         {1, Arguments::BalloonWithCommand},
         {3, Arguments::BalloonWithIcon},
         {3, Arguments::Usage},
         {1, Arguments::SeparatorError},
         {1, Arguments::IconError}},
        {{2, "300"}, {3, "1000"}, {3, "3000"}, {2, "9000"}},
        CopysHappenings(),
        4,
    };
    return draw;
}

Gen<World> Worlds(unsigned codePage, const Draw& draw) {
    if (draw.severalCopies) return SeveralCopies(codePage, draw);
    return gen::map(OneCopysPlan(codePage, draw), WorldOf);
}

}  // namespace tipball::world
