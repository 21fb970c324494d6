#include "search/Runner.h"

#include <map>
#include <vector>

#include "ExpectedTexts.h"
#include "app/TipBall.h"

namespace tipball::search {

using testing::FakePlatform;
using testing::Happened;
using During = FakePlatform::During;

namespace {

// Far beyond the longest road (a usage balloon, the help and the demonstration).
constexpr std::size_t kCallLimit = 400000;

}  // namespace

// Delivers a schedule's happenings when their triggers come.
class StagedRun::Conductor {
  public:
    Conductor(const Schedule& schedule, FakePlatform& platform, Run& run,
              const PointObserver& atPoint)
        : schedule(schedule),
          platform(platform),
          run(run),
          atPoint(atPoint),
          trayMissing(schedule.trayMissing) {}

    void Arrange() {
        platform.aroundShellCall = [this](std::uint32_t message, During point) {
            if (point == During::BeforeEffect) {
                const int nth = ++callsSoFar[message];
                open.push_back(nth);
                // The calls under way around this one were carried out as it began: a fault of
                // theirs left over (a lost reply of an add that was refused) is none of this one.
                ClearFaults();
                Reached(InCall(message, nth, false));
                // A missing tray refuses every add until a shell starts. This call's faults
                // come first: whatever else comes may make the shell carry it out at once.
                missingRefusal = trayMissing && message == kNimAdd;
                refusedByFault = false;
                if (missingRefusal) platform.refuseAdds = 1;
                FireDuringCall(message, nth, false, true);
                FireDuringCall(message, nth, false, false);
            } else {
                const int nth = open.back();
                open.pop_back();
                Reached(InCall(message, nth, true));
                // A fault of this call that a call made meanwhile outran is no fault of the next.
                ClearFaults();
                missingRefusal = false;
                FireDuringCall(message, nth, true, false);
            }
        };
        platform.whileCensus = [this](std::size_t position, std::size_t count) {
            if (position == 0) ++censuses;
            Reached(InCensus(censuses, static_cast<int>(position)));
            for (std::size_t i = 0; i < schedule.happenings.size(); ++i) {
                const Trigger& t = schedule.happenings[i].when;
                if (t.kind == Trigger::Kind::DuringCensus && t.nth == censuses &&
                    position ==
                        std::min<std::size_t>(static_cast<std::size_t>(t.position), count)) {
                    Fire(i);
                }
            }
        };
        platform.whileClipboardOpen = [this] {
            Reached(Trigger{Trigger::Kind::DuringClipboard});
            FireAll(Trigger::Kind::DuringClipboard);
        };
        platform.whileImageLoads = [this] {
            Reached(Trigger{Trigger::Kind::DuringIconLoad});
            FireAll(Trigger::Kind::DuringIconLoad);
        };
        platform.whenBoxOpens = [this] {
            Reached(Trigger{Trigger::Kind::DuringBox});
            FireAll(Trigger::Kind::DuringBox);
        };
        // A timed happening reaches the first dispatch at or after its time: one point for each
        // dispatch at a later time than the one before.
        if (atPoint) {
            platform.beforeDispatch = [this] {
                if (dispatched && static_cast<std::int32_t>(platform.now - lastDispatch) <= 0) {
                    return;
                }
                dispatched = true;
                lastDispatch = platform.now;
                atPoint(AtMs(platform.now - run.startTime));
            };
        }
        for (std::size_t i = 0; i < schedule.happenings.size(); ++i) {
            const Trigger& t = schedule.happenings[i].when;
            if (t.kind == Trigger::Kind::At) {
                platform.At(run.startTime + t.at, [this, i] { Fire(i); });
            }
        }
        Trigger before;
        before.kind = Trigger::Kind::BeforeStart;
        Reached(before);
        FireAll(Trigger::Kind::BeforeStart);
    }

  private:
    void ClearFaults() {
        platform.refuseAdds = 0;
        platform.takeAddsButFail = 0;
        platform.lateAdds = 0;
        platform.refuseDeletes = 0;
    }

    void Reached(const Trigger& t) const {
        if (atPoint) atPoint(t);
    }

    void FireAll(Trigger::Kind kind) {
        for (std::size_t i = 0; i < schedule.happenings.size(); ++i) {
            if (schedule.happenings[i].when.kind == kind) Fire(i);
        }
    }

    static bool IsFault(Happening::Kind kind) {
        using K = Happening::Kind;
        return kind == K::AddRefused || kind == K::AddReplyLost || kind == K::AddLate ||
               kind == K::DeleteRefused || kind == K::SlowCall;
    }

    void FireDuringCall(std::uint32_t message, int nth, bool afterEffect, bool faults) {
        for (std::size_t i = 0; i < schedule.happenings.size(); ++i) {
            const Happening& h = schedule.happenings[i];
            const Trigger& t = h.when;
            if (t.kind == Trigger::Kind::DuringShellCall && t.message == message && nth >= t.nth &&
                nth - t.nth < t.runs && t.afterEffect == afterEffect && IsFault(h.kind) == faults) {
                Fire(i);
            }
        }
    }

    void Mark(Happened::Kind kind, std::size_t i) {
        Happened mark{kind, platform.now, static_cast<std::uint32_t>(i + 1)};
        // Its place on the desktop too: the replay of a world orders every copy's steps by it.
        mark.seq = platform.desktop.happenedSoFar++;
        platform.timeline.push_back(mark);
    }

    void Fire(std::size_t i) {
        Mark(Happened::Kind::HappeningBegins, i);
        // Neither the census nor the icon's load takes messages sent to us: they wait for the
        // next pump, as posted ones do.
        const Trigger::Kind when = schedule.happenings[i].when.kind;
        sendsWait = when == Trigger::Kind::DuringCensus || when == Trigger::Kind::DuringIconLoad;
        Deliver(schedule.happenings[i]);
        sendsWait = false;
        Mark(Happened::Kind::HappeningEnds, i);
    }

    void Send(WindowId window, std::uint32_t message, std::uint32_t wParam) {
        if (sendsWait) {
            platform.PostWindowMessage(window, message, wParam, 0);
        } else {
            platform.SendWindowMessage(window, message, wParam, 0);
        }
    }

    // Our top-level windows in the order the happening reaches them.
    std::vector<WindowId> OurWindows(const Happening& h) const {
        std::vector<WindowId> windows =
            h.toHost ? std::vector<WindowId>{platform.hostWindow, platform.appWindow}
                     : std::vector<WindowId>{platform.appWindow, platform.hostWindow};
        if (platform.boxWindow != 0) {
            windows.insert(h.boxFirst ? windows.begin() : windows.end(), platform.boxWindow);
        }
        return windows;
    }

    void Deliver(const Happening& h) {
        using K = Happening::Kind;
        switch (h.kind) {
            case K::TrayCode:
                platform.ShellNotifies(h.code, sendsWait);
                return;
            case K::TrayCodeQueued:
                platform.ShellNotifies(h.code, true);
                return;
            case K::ShellRestart:
                // The call under way reaches the new shell, which has a tray.
                trayMissing = false;
                if (missingRefusal && !refusedByFault) platform.refuseAdds = 0;
                missingRefusal = false;
                platform.DeliverShellRestart(sendsWait);
                return;
            case K::AddRefused:
                platform.refuseAdds = 1;
                refusedByFault = true;
                return;
            case K::AddReplyLost:
                platform.takeAddsButFail = 1;
                return;
            case K::AddLate:
                platform.lateAdds = 1;
                platform.lateAddDelay = h.ms;
                return;
            case K::DeleteRefused:
                platform.refuseDeletes = 1;
                return;
            case K::SlowCall:
            case K::SlowIconLoad:
                platform.Pass(h.ms);
                run.slowMs += h.ms;
                return;
            case K::CloseSent:
            case K::ClosePosted: {
                // Before our windows exist there is nothing to close.
                const WindowId window = h.toHost ? platform.hostWindow : platform.appWindow;
                if (window == 0) return;
                if (h.kind == K::CloseSent) {
                    Send(window, testing::kWmClose, 0);
                } else {
                    platform.PostWindowMessage(window, testing::kWmClose, 0, 0);
                }
                return;
            }
            case K::Taskkill:
                for (const WindowId window : OurWindows(h)) {
                    if (window != 0) platform.PostWindowMessage(window, testing::kWmClose, 0, 0);
                }
                return;
            case K::SessionEnd: {
                Happening boxOnTop = h;
                boxOnTop.boxFirst = true;
                const std::vector<WindowId> windows = OurWindows(boxOnTop);
                for (const WindowId window : windows) {
                    if (window != 0) Send(window, testing::kWmQueryEndSession, 0);
                }
                for (const WindowId window : windows) {
                    if (window != 0) Send(window, testing::kWmEndSession, h.ends ? 1 : 0);
                }
                return;
            }
            case K::CopyAppears:
                copies.push_back(platform.AddForeignWindow(std::u16string(expected::kAppTitle)));
                return;
            case K::CopyGoes:
                if (copies.empty()) return;
                platform.RemoveWindow(copies.front());
                copies.erase(copies.begin());
                return;
            case K::CopyStarts:
                if (startCopy) startCopy(h.code);
                return;
            case K::ForceEnd:
                throw testing::Terminated{};
        }
    }

  public:
    // Where copies share a desktop: starts the copy of that number.
    std::function<void(std::uint32_t)> startCopy;

  private:
    const Schedule& schedule;
    FakePlatform& platform;
    Run& run;
    const PointObserver atPoint;  // a copy: the caller's may be a temporary
    bool dispatched = false;
    std::uint32_t lastDispatch = 0;
    bool trayMissing;
    bool missingRefusal = false;  // the add under way is refused for want of a tray
    bool refusedByFault = false;  // ... or by a fault of its own
    std::map<std::uint32_t, int> callsSoFar;
    std::vector<int> open;  // the number of each shell call under way, innermost last
    int censuses = 0;
    bool sendsWait = false;  // the happening under way comes while the program takes no messages
    std::vector<WindowId> copies;  // other copies' windows still there, oldest first
};

StagedRun::StagedRun(const Schedule& schedule, FakePlatform& platform,
                     std::function<void(std::uint32_t)> startCopy, const PointObserver& atPoint)
    : platform(platform) {
    run.startTime = platform.now;
    platform.environment[u"windir"] = u"C:\\WINDOWS";
    platform.startFails = schedule.clickStart == ClickStart::Fails;
    if (schedule.clickStart == ClickStart::Throws) platform.ThrowAt("start");
    platform.clipboardFails = schedule.clipboardHeld;
    platform.icons["C:\\tray.ico"] = 0x00010203;
    platform.messageBoxOkAfter = schedule.boxOkAfter;
    platform.callLimit = kCallLimit;
    platform.commandLine = u"\"C:\\Tools\\tipball.exe\" " + ArgumentString(schedule);
    conductor = std::make_unique<Conductor>(schedule, platform, run, atPoint);
    conductor->startCopy = std::move(startCopy);
}

StagedRun::~StagedRun() = default;

void StagedRun::Go() {
    try {
        conductor->Arrange();
        run.startSeq = platform.desktop.happenedSoFar;
        RunTipBall(platform);
        run.end = Run::End::Returned;
    } catch (const testing::ProcessEnded& ended) {
        run.end = Run::End::Exited;
        run.exitCode = ended.exitCode;
    } catch (const testing::RanAway&) {
        run.end = Run::End::RanAway;
    } catch (const testing::Terminated&) {
        run.end = Run::End::Terminated;
    }
    // What the checks read afterwards must not count against the run.
    platform.callLimit = 0;
    platform.aroundShellCall = nullptr;
    platform.whileCensus = nullptr;
    platform.whileClipboardOpen = nullptr;
    platform.whileImageLoads = nullptr;
    platform.whenBoxOpens = nullptr;
    platform.beforeDispatch = nullptr;
}

}  // namespace tipball::search
