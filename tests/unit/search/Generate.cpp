#include "search/Generate.h"

#include "platform/ShellNumbers.h"

namespace tipball::search {
namespace {

using rc::Gen;
namespace gen = rc::gen;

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
    return gen::map(std::move(when), [kind](Trigger t) {
        Happening h;
        h.kind = kind;
        h.when = t;
        return h;
    });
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
    return gen::apply(
        [kind](Trigger t, std::uint32_t code) {
            Happening h;
            h.kind = kind;
            h.when = t;
            h.code = code;
            return h;
        },
        std::move(when), TrayCode());
}

// The user clicks the balloon: the road to the help and the demonstration.
Gen<Happening> Click() {
    return gen::map(At(), [](Trigger t) {
        Happening h;
        h.kind = Happening::Kind::TrayCode;
        h.when = t;
        h.code = 0x405;
        return h;
    });
}

Gen<Happening> Fault(Happening::Kind kind, std::uint32_t message) {
    return gen::apply(
        [kind](Trigger t, std::uint32_t ms) {
            Happening h;
            h.kind = kind;
            h.when = t;
            h.ms = ms;
            return h;
        },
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

Gen<Happening> AnyHappening() {
    using K = Happening::Kind;
    return gen::weightedOneOf<Happening>({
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
    });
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

}  // namespace

Gen<Schedule> Schedules(unsigned codePage) {
    return gen::build<Schedule>(
        gen::set(&Schedule::codePage, gen::just(codePage)),
        gen::set(&Schedule::arguments, gen::weightedElement<Arguments>({
                                           {2, Arguments::Balloon},
                                           {3, Arguments::BalloonWithCommand},
                                           {1, Arguments::BalloonWithHiddenCommand},
                                           {5, Arguments::Usage},
                                           {1, Arguments::SeparatorError},
                                           {1, Arguments::EmptyTextError},
                                           {1, Arguments::IconError},
                                           {1, Arguments::BalloonWithIcon},
                                       })),
        gen::set(&Schedule::displayTime, gen::weightedElement<std::string>({
                                             {3, "300"},
                                             {3, "1000"},
                                             {3, "3000"},
                                             {1, "9000"},
                                             {1, "0"},
                                             {1, ""},
                                             {1, "2147483648"},
                                         })),
        gen::set(&Schedule::clickStart, gen::weightedElement<ClickStart>({
                                            {4, ClickStart::Starts},
                                            {1, ClickStart::Fails},
                                            {1, ClickStart::Throws},
                                        })),
        gen::set(&Schedule::clipboardHeld, OneIn(8)), gen::set(&Schedule::trayMissing, OneIn(8)),
        gen::set(&Schedule::boxOkAfter, Uniform<std::uint32_t>(0, 4000)),
        gen::set(&Schedule::clockStart, ClockStart()),
        // Up to a dozen happenings, however young the run: rapidcheck would start with none.
        gen::set(&Schedule::happenings,
                 gen::resize(12, gen::container<std::vector<Happening>>(AnyHappening()))));
}

}  // namespace tipball::search
