#include "world/World.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "instances/Check_Pro.h"

namespace tipball::world {
namespace {

using testing::FakeDesktop;
using testing::FakePlatform;

constexpr int kNobody = -1;
constexpr int kAllDone = -2;

// Whose turn it is. One copy runs at a time, each on a thread of its own that it hands the
// turn over from at every blocking call; the others wait. What Windows keeps per process (the
// census's count and buffer) goes with the turn.
class Turns final : public testing::DesktopTurns {
  public:
    Turns(const World& world, WorldRun& out, const WorldPointObserver& atPoint)
        : world(world), out(out), desktop(*out.desktop), atPoint(atPoint) {
        states.resize(world.copies.size());
        for (std::size_t i = 0; i < states.size(); ++i) {
            const CopyStart& start = world.copies[i].start;
            states[i].timed = !start.tied;
            states[i].wake = world.clockStart + start.at;
        }
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        const int first = Pick(kNobody);
        if (first == kNobody) return;
        if (states.size() == 1) {
            // A copy alone never hands its turn over: it runs on this thread, as a schedule
            // does, and spares the enumeration a thread for each of its runs.
            running = first;
            states[first].phase = Phase::Running;
            lock.unlock();
            Body(first);
            return;
        }
        HandTo(first);
        changed.wait(lock, [this] { return running == kAllDone; });
        lock.unlock();
        for (State& s : states) {
            if (s.thread.joinable()) s.thread.join();
        }
    }

    void Wait(FakePlatform& copy, std::uint32_t wake) override {
        const int me = IndexOf(copy);
        std::unique_lock<std::mutex> lock(mutex);
        states[me].wake = wake;
        const int next = Pick(me);
        if (next != me) {
            Save(me);
            HandTo(next);
            changed.wait(lock, [&] { return running == me; });
            Restore(me);
        }
        Advance(wake);
    }

    void PostToOther(WindowId window, std::uint32_t message, std::uint32_t wParam,
                     std::uint32_t lParam, std::size_t add) override {
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i].phase != Phase::Running) continue;
            FakePlatform& p = *out.copies[i].platform;
            if (p.IsOurs(window)) p.QueueFromOutside(window, message, wParam, lParam, add);
        }
    }

    void NotifyOther(WindowId window, std::uint32_t message, std::uint32_t wParam,
                     std::uint32_t lParam) override {
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i].phase != Phase::Running) continue;
            FakePlatform& p = *out.copies[i].platform;
            if (p.IsOurs(window)) p.NotifyFromOutside(window, message, wParam, lParam);
        }
    }

    // A copy's start tied to this copy's run: it runs at once, and this one waits its turn.
    void StartNow(FakePlatform& from, std::size_t copy) {
        const int me = IndexOf(from);
        std::unique_lock<std::mutex> lock(mutex);
        State& s = states[copy];
        if (s.phase != Phase::NotStarted || s.timed) return;
        states[me].wake = desktop.now + (from.InShellCall() ? world.startHoldMs : 0);
        s.wake = desktop.now;
        Save(me);
        HandTo(static_cast<int>(copy));
        changed.wait(lock, [&] { return running == me; });
        Restore(me);
        Advance(states[me].wake);
    }

  private:
    enum class Phase { NotStarted, Running, Done };
    struct State {
        Phase phase = Phase::NotStarted;
        bool timed = true;  // starts at `wake`, not at a point of another copy's run
        std::uint32_t wake = 0;
        std::thread thread;
        std::int16_t count = 0;
        std::array<char16_t, Check_Pro::kTitleBufferSize> buffer{};
    };

    int IndexOf(const FakePlatform& copy) const {
        for (std::size_t i = 0; i < out.copies.size(); ++i) {
            if (out.copies[i].platform.get() == &copy) return static_cast<int>(i);
        }
        return kNobody;
    }

    // The clock never goes back: a copy whose wait ended while another ran goes on late.
    void Advance(std::uint32_t wake) {
        if (static_cast<std::int32_t>(wake - desktop.now) > 0) desktop.now = wake;
    }

    void Save(int copy) {
        states[copy].count = Check_Pro::TitleWindowCount;
        states[copy].buffer = Check_Pro::TitleBuffer;
    }
    void Restore(int copy) {
        Check_Pro::TitleWindowCount = states[copy].count;
        Check_Pro::TitleBuffer = states[copy].buffer;
    }

    // The copies that can go on soonest; of several, the world's next choice decides.
    int Pick(int current) {
        std::vector<int> soonest;
        std::int64_t best = 0;
        for (std::size_t i = 0; i < states.size(); ++i) {
            const State& s = states[i];
            const bool ready =
                s.phase == Phase::Running || (s.phase == Phase::NotStarted && s.timed);
            if (!ready) continue;
            const std::int64_t at = static_cast<std::int32_t>(s.wake - desktop.now);
            if (soonest.empty() || at < best) {
                soonest.clear();
                best = at;
            }
            if (at == best) soonest.push_back(static_cast<int>(i));
        }
        if (soonest.empty()) return kNobody;
        const auto mine = std::find(soonest.begin(), soonest.end(), current);
        if (mine != soonest.end()) std::rotate(soonest.begin(), mine, mine + 1);
        if (soonest.size() == 1) return soonest.front();
        const std::size_t choice =
            nextChoice < world.choices.size() ? world.choices[nextChoice] : 0;
        out.choicesTaken = ++nextChoice;
        return soonest[choice % soonest.size()];
    }

    void HandTo(int next) {
        running = next;
        State& s = states[next];
        if (s.phase == Phase::NotStarted) {
            s.phase = Phase::Running;
            s.thread = std::thread([this, next] { Body(next); });
        }
        changed.notify_all();
    }

    void Body(int me) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return running == me; });
            Advance(states[me].wake);
            // A new process: its census state starts empty.
            states[me].count = 0;
            states[me].buffer.fill(u'\0');
            Restore(me);
        }
        CopyOutcome& copy = out.copies[me];
        copy.started = true;
        copy.startTime = desktop.now;
        copy.startSeq = desktop.happenedSoFar;
        try {
            search::PointObserver observer;
            if (atPoint) {
                observer = [this, me](const search::Trigger& t) {
                    atPoint(static_cast<std::size_t>(me), t, out);
                };
            }
            search::StagedRun staged(
                out.schedules[me], *copy.platform,
                [this, &copy](std::uint32_t other) { StartNow(*copy.platform, other); }, observer);
            staged.Go();
            copy.run = staged.run;
        } catch (...) {
            copy.crashed = true;
        }
        copy.forceEnded = copy.run.end == search::Run::End::Terminated;
        std::unique_lock<std::mutex> lock(mutex);
        Finish(me);
    }

    // The process is gone, and its windows with it; the shell keeps whatever icon it left.
    void Finish(int me) {
        states[me].phase = Phase::Done;
        CopyOutcome& copy = out.copies[me];
        copy.ended = true;
        FakePlatform& p = *copy.platform;
        copy.endSeq = desktop.happenedSoFar++;
        auto& windows = desktop.windows;
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [&](const testing::FakeWindow& w) { return p.IsOurs(w.id); }),
                      windows.end());
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i].phase != Phase::Running) continue;
            for (const WindowId w : {p.appWindow, p.hostWindow, p.boxWindow}) {
                if (w != 0) out.copies[i].platform->WindowWent(w);
            }
        }
        const int next = Pick(kNobody);
        if (next == kNobody) {
            running = kAllDone;
            changed.notify_all();
        } else {
            HandTo(next);
        }
    }

    const World& world;
    WorldRun& out;
    FakeDesktop& desktop;
    const WorldPointObserver& atPoint;
    std::vector<State> states;
    std::size_t nextChoice = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int running = kNobody;
};

}  // namespace

World WorldOf(const search::Schedule& schedule) {
    World w;
    w.codePage = schedule.codePage;
    w.clockStart = schedule.clockStart;
    w.copies.push_back({schedule, {}});
    return w;
}

std::string CopyName(std::size_t copy) {
    return std::string("copy ") + static_cast<char>('A' + copy);
}

WorldRun RunWorld(const World& world, const WorldPointObserver& atPoint) {
    WorldRun out;
    out.desktop = std::make_unique<FakeDesktop>();
    FakeDesktop& desktop = *out.desktop;
    desktop.now = world.clockStart;
    out.schedules.reserve(world.copies.size());
    for (const Copy& c : world.copies) {
        out.schedules.push_back(c.schedule);
        out.schedules.back().codePage = world.codePage;
    }
    // A start tied to a point of another copy's run is a happening of that run.
    for (std::size_t i = 0; i < world.copies.size(); ++i) {
        const CopyStart& start = world.copies[i].start;
        if (!start.tied || start.by >= world.copies.size() || start.by == i) continue;
        search::Happening h;
        h.kind = search::Happening::Kind::CopyStarts;
        h.when = start.when;
        h.code = static_cast<std::uint32_t>(i);
        // First among what comes at the same moment: a click handled at the same pump must
        // not end the older copy before the newer one starts.
        auto& happenings = out.schedules[start.by].happenings;
        happenings.insert(happenings.begin(), h);
    }
    out.copies.resize(world.copies.size());
    for (CopyOutcome& c : out.copies) {
        c.platform = std::make_unique<FakePlatform>(world.codePage, desktop);
    }
    // Which copy's host owns each icon the shell holds, whenever that changes.
    desktop.shellChanged = [&out, &desktop] {
        WorldRun::IconsHeld held{desktop.happenedSoFar, desktop.now, {}};
        for (const testing::IconKey& key : desktop.iconsUp) {
            for (std::size_t i = 0; i < out.copies.size(); ++i) {
                if (out.copies[i].platform->hostWindow == key.first) held.copies.push_back(i);
            }
        }
        out.shell.push_back(std::move(held));
    };
    Turns turns(world, out, atPoint);
    desktop.turns = &turns;
    turns.Run();
    // Once every copy has ended the shell still does what it owed, and a late add of a copy
    // that is gone puts a ghost up.
    if (!out.copies.empty()) out.copies.front().platform->ShellCatchesUp();
    desktop.turns = nullptr;
    desktop.shellChanged = nullptr;
    return out;
}

std::ostream& operator<<(std::ostream& out, const World& w) {
    out << "code page " << w.codePage << ", clock " << w.clockStart << ", " << w.copies.size()
        << " copies";
    if (!w.choices.empty()) {
        out << ", choices";
        for (const std::uint8_t c : w.choices) out << " " << static_cast<int>(c);
    }
    for (std::size_t i = 0; i < w.copies.size(); ++i) {
        const CopyStart& s = w.copies[i].start;
        out << "\n" << CopyName(i) << " starts ";
        if (s.tied) {
            search::Happening marker;
            marker.kind = search::Happening::Kind::CopyStarts;
            marker.code = static_cast<std::uint32_t>(i);
            marker.when = s.when;
            out << "in " << CopyName(s.by) << "'s run, " << search::Describe(marker, 0).substr(3);
        } else {
            out << "at " << s.at << " ms";
        }
        // A copy's schedule carries the default code page; the world's is the one it runs in.
        search::Schedule shown = w.copies[i].schedule;
        shown.codePage = w.codePage;
        out << ": " << shown;
    }
    return out;
}

}  // namespace tipball::world
