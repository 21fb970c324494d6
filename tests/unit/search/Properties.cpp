#include "search/Properties.h"

#include <algorithm>
#include <set>

#include "ReadmeNumbers.h"
#include "search/Facts.h"

namespace tipball::search {
namespace {

using testing::FakePlatform;
using testing::Happened;
using K = Happened::Kind;
constexpr std::size_t kNone = Happened::kNone;
using readme::kDemonstrationMs;
using readme::kStartWaitMs;
using readme::kStartWaitPollMs;

// The seven promises of what must never happen, each with its counterpart where the README
// says what must.
class Checks {
  public:
    explicit Checks(Checker& check) : check(check), f(check.f) {}
    void Fail(Property p, std::string message) { check.Fail(p, std::move(message)); }

    void Ends() {
        const Property p = Property::Ends;
        if (f.run.end == Run::End::RanAway) {
            return Fail(p, "the run never ends: still going at " +
                               Ms(f.run.startTime, f.platform.now) + ", " + f.Culprit(f.t.size()));
        }
        if (f.run.end == Run::End::Returned || f.ended == kNone) {
            return Fail(p, "the program returned instead of ending, " + f.Culprit(f.t.size()));
        }
        if (f.Count(K::Ended) != 1) Fail(p, "the program ended more than once");
        if (readme::ExitTable().count(f.run.exitCode) == 0) {
            Fail(p, "exit code " + std::to_string(f.run.exitCode) + " is none of the README's");
        }
        // The start wait when it waited, the balloon's hold, and the help with its box and the
        // demonstration: a display time started again (by a restart, say) ends too late.
        std::uint64_t bound = (f.waited ? kStartWaitMs + kStartWaitPollMs : 0) +
                              f.request.displayMs + f.run.slowMs + 100;
        if (f.boxOpened != kNone) {
            const std::size_t closedAt = f.boxClosed != kNone ? f.boxClosed : f.ended;
            bound += (f.t[closedAt].time - f.t[f.boxOpened].time) + kDemonstrationMs;
        }
        if (f.Elapsed(f.ended) > bound) {
            Fail(p, "the run ended " + Ms(f.run.startTime, f.t[f.ended].time) +
                        " after its start, " + "later than its waits and display times allow (" +
                        std::to_string(bound) + " ms); " + f.Fired());
        }
    }

    void Icons() {
        const Property p = Property::Icons;
        if (f.around.mostIconsHeld > 1) {
            Fail(p, "the shell held " + std::to_string(f.around.mostIconsHeld) +
                        " icons of ours at once; " + f.Fired());
        }
        // The last call begun, made during another call or not, must be the final delete:
        // nothing follows it, not even from a message handled while it waits.
        std::size_t finalBegin = kNone;
        for (std::size_t i = f.t.size(); i-- > 0;) {
            if (f.t[i].kind == K::ShellCallBegins) {
                finalBegin = i;
                break;
            }
        }
        if (finalBegin == kNone) {
            if (f.around.iconsLeft != 0) Fail(p, "an icon is up although we made no call");
            return;
        }
        if (f.t[finalBegin].message != kNimDelete) {
            return Fail(p, "the program ended after a shell call other than a delete, " +
                               f.Culprit(f.ended));
        }
        if (f.around.iconsLeft == 0) return;
        // The shell refusing the final delete leaves its icon; nothing the program can help.
        bool refused = false;
        for (std::size_t i = finalBegin; i < f.t.size(); ++i) {
            if (f.t[i].kind == K::HappeningBegins &&
                f.schedule.happenings[f.t[i].message - 1].kind == Happening::Kind::DeleteRefused) {
                refused = true;
            }
        }
        if (!refused) {
            Fail(p, "the shell still holds our icon when the program has ended; " + f.Fired());
        }
    }

    void ClickCommand() {
        const Property p = Property::ClickCommand;
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < f.t.size(); ++i) {
            if (f.t[i].kind == K::StartTried) starts.push_back(i);
        }
        if (starts.empty()) return;
        if (starts.size() > 1) {
            Fail(p, "the click command was started " + std::to_string(starts.size()) +
                        " times, again " + f.Culprit(starts[1]));
        }
        const std::size_t s = starts[0];
        const Balloon& b = f.final;
        if (b.command.empty()) {
            return Fail(p, std::string("a command was started although ") + b.name +
                               " carries none, " + f.Culprit(s));
        }
        if (f.t[s].index != kNone) {
            const testing::StartedProcess& started = f.platform.started[f.t[s].index];
            if (started.commandLine != b.command || started.show != b.show) {
                Fail(p, std::string("the command started is not the one ") + b.name +
                            " carries, or not with its show state, " + f.Culprit(s));
            }
        }
        if (f.Report(kNinBalloonUserClick, b, s) == kNone) {
            Fail(p, std::string("the command of ") + b.name + " started without a click on it, " +
                        f.Culprit(s));
        }
        if (f.platform.endDecidedAt != kNone && s > f.platform.endDecidedAt) {
            Fail(p, "the command started after the program decided to end, " + f.Culprit(s));
        }
    }

    void Clipboard() {
        const Property p = Property::Clipboard;
        if (f.Count(K::ClipboardWritten) > 1) {
            Fail(p, "the clipboard was written more than once; " + f.Fired());
        }
        // Once emptied, it holds the help: a close meanwhile waits for the write. The session's
        // end cannot wait, since the process may end once WM_ENDSESSION returns: the program
        // ends inside it, and the write never comes.
        std::size_t emptied = kNone, sessionEnd = kNone;
        for (std::size_t i = 0; i < f.t.size(); ++i) {
            const Happened& h = f.t[i];
            if (h.kind == K::ClipboardEmptied) emptied = i;
            if (h.kind == K::ClipboardWritten) emptied = kNone;
            if (emptied != kNone && sessionEnd == kNone && h.kind == K::Delivered &&
                f.Ours(h.window) && h.message == testing::kWmEndSession && h.wParam != 0) {
                sessionEnd = i;
            }
        }
        if (sessionEnd != kNone) {
            if (f.Count(K::ClipboardWritten) != 0) {
                Fail(p, "the help went to the clipboard after the session ended during the copy, " +
                            f.Culprit(sessionEnd));
            }
        } else if (emptied != kNone) {
            Fail(p, "the clipboard was emptied and the help never placed on it; " + f.Fired());
        }
        for (std::size_t i = 0; i < f.t.size(); ++i) {
            if (f.t[i].kind != K::ClipboardOpened) continue;
            for (std::size_t k = 0; k < i; ++k) {
                if (f.CloseComing(f.t[k])) {
                    return Fail(p, "the help went to the clipboard although a close came first, " +
                                       f.Culprit(k));
                }
            }
            bool userClosedBox = false;
            for (std::size_t k = 0; k < i; ++k) {
                if (f.t[k].kind == K::BoxClosed && f.t[k].byOk) userClosedBox = true;
            }
            if (!userClosedBox) {
                Fail(p, "the clipboard was opened without the user closing the help's box, " +
                            f.Culprit(i));
            }
            return;  // one opening is all the check needs
        }
    }

    void ExitCodes() {
        using namespace readme::exit_code;
        const Property p = Property::ExitCodes;
        if (f.run.end != Run::End::Exited) return;
        const std::uint32_t code = f.run.exitCode;
        const Balloon& b = f.final;
        const std::string exit = "exit " + std::to_string(code);
        const bool accepted = f.Accepted(b);
        // Whatever the end, the program asked again while the shell had refused.
        KeptTrying(exit);
        switch (code) {
            case kShownAndOver: {
                if (!accepted) {
                    return Fail(p, exit + " although the shell never accepted an add of " + b.name +
                                       "; " + f.Fired());
                }
                // Counted from the shell's answer: a slow add does not shorten the hold.
                const std::size_t answered = f.FirstAddEnd(&b);
                if (f.t[f.ended].time - f.t[answered].time < b.displayMs) {
                    Fail(p, exit + " " + Ms(f.t[answered].time, f.t[f.ended].time) +
                                " after the shell answered the add of " + b.name +
                                ", before its display time ran out; " + f.Fired());
                }
                return;
            }
            case kGone:
                if (!accepted || f.Report(kNinBalloonTimeout, b, f.ended) == kNone) {
                    Fail(p,
                         exit + " without the shell reporting " + b.name + " gone; " + f.Fired());
                }
                return;
            case kClicked:
            case kClickCommandFailed: {
                const std::size_t click = f.Report(kNinBalloonUserClick, b, f.ended);
                if (click == kNone || (code == kClicked && !accepted)) {
                    return Fail(p, exit + " without a click on " + b.name + "; " + f.Fired());
                }
                const bool startFails = f.schedule.clickStart != ClickStart::Starts;
                const bool commandFailed = !b.command.empty() && startFails;
                if ((code == kClickCommandFailed) != commandFailed) {
                    Fail(p, exit + " although the click command " +
                                (b.command.empty() ? "was none"
                                                   : (startFails ? "failed" : "started")) +
                                ", " + f.Culprit(click));
                }
                return;
            }
            case kNeverTaken:
                // The program knows what the shell answered: a balloon taken without a word
                // may still end as never shown.
                if (f.Told(b)) {
                    Fail(p, exit + " although the shell answered that it took or held " + b.name +
                                "; " + f.Fired());
                } else if (f.FirstAddEnd(nullptr) != kNone &&
                           f.t[f.ended].time - f.t[f.FirstAddEnd(nullptr)].time < b.displayMs) {
                    Fail(p, exit + " before " + b.name + "'s display time ran out; " + f.Fired());
                }
                return;
            case kClosed:
                if (f.closed == kNone) {
                    Fail(p, exit + " without a close or the end of the session; " + f.Fired());
                }
                return;
            case kGaveWay:
                if (!NewerCopySeenAfter(f.FirstAdd(nullptr))) {
                    Fail(p, exit +
                                " without a census of the hold seeing the window of a copy "
                                "started after this one; " +
                                f.Fired());
                }
                return;
            case kGaveUpWaiting:
                GaveUpWaiting(exit);
                return;
            case kBadParameters:
                if (!IsErrorRoad(f.schedule.arguments)) {
                    Fail(p, exit + " for parameters that are not bad; " + f.Fired());
                }
                return;
            case kRunTimeFailure:
                if (DisplayTimeUsable(f.schedule.displayTime) ||
                    IsErrorRoad(f.schedule.arguments) || f.schedule.arguments == Arguments::Usage) {
                    Fail(p, exit + " with no run-time failure to end on; " + f.Fired());
                } else if (f.appWindowCreated != kNone) {
                    // Other copies count that window: an older balloon would give way to a copy
                    // that then shows nothing.
                    Fail(p, exit +
                                " for a display time it cannot use, after its window was up "
                                "for other copies to see; " +
                                f.Fired());
                }
                return;
            default:
                return;
        }
    }

    void Demonstration() {
        const Property p = Property::Demonstration;
        if (f.schedule.arguments != Arguments::Usage || f.boxOpened == kNone) return;
        const std::size_t click = f.Report(kNinBalloonUserClick, f.request, f.boxOpened);
        if (click == kNone) {
            return Fail(p, "the help opened without a click on the usage balloon, " +
                               f.Culprit(f.boxOpened));
        }
        const std::size_t demo = f.FirstAdd(&f.demonstration);
        const std::size_t until = demo != kNone ? demo : f.ended;
        for (std::size_t i = click + 1; i < until && i < f.t.size(); ++i) {
            const Happened& h = f.t[i];
            if (h.kind == K::BoxOpened && i != f.boxOpened) {
                return Fail(p, "the help opened a second time, " + f.Culprit(i));
            }
            if (h.kind == K::StartTried) {
                return Fail(p,
                            "a command started before the demonstration was up, " + f.Culprit(i));
            }
            if (h.kind == K::ShellCallEnds && h.message == kNimAdd && f.CarriesABalloon(h.index)) {
                return Fail(p,
                            "an add before the demonstration's carries a balloon, " + f.Culprit(i));
            }
        }
        if (demo == kNone) {
            if (f.run.end == Run::End::Exited && (f.run.exitCode != readme::exit_code::kClosed ||
                                                  f.closed == kNone || f.closed > until)) {
                Fail(p, "the program ended before the demonstration without a close, with exit " +
                            std::to_string(f.run.exitCode) + "; " + f.Fired());
            }
            return;
        }
        bool deleted = false;
        for (std::size_t i = f.boxClosed; i < demo; ++i) {
            if (f.t[i].kind == K::ShellCallEnds && f.t[i].message == kNimDelete) deleted = true;
        }
        if (!deleted) {
            Fail(p, "the demonstration's add came before the usage icon's delete; " + f.Fired());
        }
    }

    void ErrorBalloon() {
        const Property p = Property::ErrorBalloon;
        if (!IsErrorRoad(f.schedule.arguments) || f.run.end != Run::End::Exited) return;
        if (f.run.exitCode != readme::exit_code::kBadParameters) {
            Fail(p, "an error balloon ended with " + std::to_string(f.run.exitCode) + "; " +
                        f.Fired());
        }
        // Beside another copy at its first pass, right after its add, it comes down at once:
        // its copy does not sleep with the error balloon up.
        const std::size_t add = f.FirstAdd(nullptr);
        if (add == kNone) return;
        std::size_t firstPass = kNone;
        for (std::size_t i = add; i < f.t.size(); ++i) {
            if (f.t[i].kind == K::CensusBegins) {
                firstPass = i;
                break;
            }
        }
        if (firstPass == kNone) return;
        const std::vector<const OtherCopy*> counted = f.Counted(firstPass);
        if (counted.empty()) return;
        for (std::size_t i = firstPass; i < f.t.size(); ++i) {
            if (f.t[i].kind == K::ShellCallBegins && f.t[i].message == kNimDelete &&
                f.t[i].depth == 0) {
                return;
            }
            if (f.t[i].kind == K::Slept) {
                return Fail(p,
                            "the error balloon stayed up for a pass though the census of its "
                            "first pass counted " +
                                Names(counted) + ", " + f.Culprit(firstPass + 1));
            }
        }
    }

  private:
    bool NewerCopySeenAfter(std::size_t from) const {
        if (from == kNone) return false;
        for (std::size_t i = from; i < f.t.size(); ++i) {
            if (f.t[i].kind == K::ForeignCaptionRead && f.Newer(f.t[i].window)) return true;
        }
        return false;
    }

    // The README: tipball keeps trying for the whole display time. A second between a refused
    // try and the next, or the end, is a program that stopped asking; the help's box, which
    // holds the program, and the icon alone that a restart brings back meanwhile are no tries.
    void KeptTrying(const std::string& exit) {
        constexpr std::uint32_t kLongestPause = 1000;
        // Time inside a shell call is asking; the pause runs from the end of the last call
        // made while the shell had refused the balloon.
        bool refused = false;
        int depth = 0;
        std::uint32_t since = 0;
        const std::size_t until = std::min(f.platform.endDecidedAt, f.t.size());
        for (std::size_t i = 0; i <= until && i < f.t.size(); ++i) {
            const Happened& h = f.t[i];
            if (h.kind == K::BoxOpened) refused = false;
            const bool call = h.kind == K::ShellCallBegins || h.kind == K::ShellCallEnds;
            if (call && h.index != kNone && h.message == kNimAdd && !f.CarriesABalloon(h.index)) {
                depth += h.kind == K::ShellCallBegins ? 1 : -1;
                continue;
            }
            const bool tryBegins = h.kind == K::ShellCallBegins && h.message == kNimAdd;
            if ((tryBegins || i == until) && refused && depth == 0 &&
                h.time - since > kLongestPause) {
                return Fail(Property::ExitCodes, exit + " after the program asked the shell " +
                                                     "nothing for " + Ms(since, h.time) + ", " +
                                                     f.Culprit(i));
            }
            if (h.kind == K::ShellCallBegins) ++depth;
            if (h.kind != K::ShellCallEnds) continue;
            --depth;
            if (h.index != kNone) {
                const bool answered = f.platform.shellCalls[h.index].answer;
                if (h.message == kNimAdd) refused = !answered;
                if (h.message == kNimModify && answered) refused = false;  // it holds the icon
            }
            since = h.time;
        }
    }

    // The README: a copy waits up to 2.6 s from its own start for older copies to leave, and
    // gives up only while it keeps counting one.
    void GaveUpWaiting(const std::string& exit) {
        const Property p = Property::ExitCodes;
        if (f.FirstAdd(nullptr) != kNone) {
            return Fail(p, exit + " although a balloon was put up; " + f.Fired());
        }
        const std::uint32_t since = f.Elapsed(f.ended);
        if (since < kStartWaitMs) {
            return Fail(p, exit + " " + std::to_string(since) +
                               " ms after the copy's own start, before its 2600 ms; " + f.Fired());
        }
        bool counted = false;
        for (std::size_t i = 0; i < f.t.size(); ++i) {
            if (f.t[i].kind != K::CensusBegins) continue;
            bool complete = false;
            for (std::size_t k = i + 1; k < f.t.size() && !complete; ++k) {
                complete = f.t[k].kind == K::CensusEnds;
            }
            if (!complete) continue;
            if (f.Counted(i).empty()) {
                return Fail(p, exit + " although its census " + std::to_string(f.Elapsed(i)) +
                                   " ms after its start counted no other copy, " +
                                   f.Culprit(i + 1));
            }
            counted = true;
        }
        if (!counted) Fail(p, exit + " without a census that counted another copy; " + f.Fired());
    }

    Checker& check;
    const Facts& f;
};

}  // namespace

const char* Name(Property property) {
    switch (property) {
        case Property::Ends:
            return "1 the run ends in time with one exit code";
        case Property::Icons:
            return "2 the shell keeps none of our icons";
        case Property::ClickCommand:
            return "3 the click command starts only after a click on its balloon";
        case Property::Clipboard:
            return "4 the clipboard is written only after the user closed the help";
        case Property::ExitCodes:
            return "5 each exit code only where its meaning holds";
        case Property::Demonstration:
            return "6 the demonstration follows the usage icon's delete, and only a close counts "
                   "before it";
        case Property::ErrorBalloon:
            return "7 an error balloon ends with 1 and comes down at once beside another copy";
        case Property::Decides:
            return "8 the first decisive thing to reach the program decides its end";
        case Property::CommandStarts:
            return "9 a click command that can start starts exactly once after its click";
        case Property::ErrorBalloonStays:
            return "10 an error balloon stays up until its time, 0x404, a click or a close, "
                   "unless a census of its hold counted another copy";
    }
    return "";
}

std::vector<Violation> CheckRun(const Schedule& schedule, FakePlatform& platform, const Run& run,
                                const Surroundings& around) {
    const Facts facts(schedule, platform, run, around);
    Checker checker{facts, {}};
    Checks check(checker);
    check.Ends();
    // The others read the end: a run that did not end has broken the first promise already.
    if (run.end != Run::End::Exited) return checker.violations;
    check.Icons();
    check.ClickCommand();
    check.Clipboard();
    check.ExitCodes();
    check.Demonstration();
    check.ErrorBalloon();
    CheckDecides(checker);
    CheckCommandStarts(checker);
    CheckErrorBalloonStays(checker);
    return checker.violations;
}

}  // namespace tipball::search
