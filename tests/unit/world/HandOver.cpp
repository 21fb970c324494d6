#include "world/HandOver.h"

#include <algorithm>
#include <set>

#include "platform/ShellNumbers.h"

namespace tipball::world {
namespace {

using search::Arguments;
using search::Happening;
using testing::Happened;
using K = Happened::Kind;
constexpr std::size_t kNone = Happened::kNone;
constexpr std::uint32_t kStartWait = 2600;

// One census of one copy: when, and which other copies' application windows it counted.
struct Census {
    std::size_t beginSeq, endSeq;
    std::uint32_t time;
    std::set<std::size_t> counted;
    bool inWait, inHold;
};

// What one copy's run says, read off its timeline once.
struct CopyFacts {
    bool started = false, errorRoad = false, ownHappenings = false, deleteRefused = false;
    std::size_t startSeq = 0, endSeq = 0, appSeq = kNone;
    std::uint32_t appTime = 0;
    std::size_t firstAddBeginSeq = kNone;
    std::uint32_t exitCode = 0;
    bool exited = false;
    std::vector<Census> censuses;
    struct Box {
        std::size_t openSeq, closeSeq;
        std::uint32_t openTime, closeTime;
    };
    std::vector<Box> boxes;
    std::vector<std::size_t> slept;  // seq of each sleep
};

class Reader {
  public:
    Reader(const World& world, const WorldRun& run) : world(world), run(run) {
        for (std::size_t i = 0; i < run.copies.size(); ++i) facts.push_back(Read(i));
    }

    std::vector<CopyFacts> facts;

  private:
    std::size_t OwnerOfApp(WindowId window) const {
        for (std::size_t i = 0; i < run.copies.size(); ++i) {
            if (window != 0 && run.copies[i].platform->appWindow == window) return i;
        }
        return kNone;
    }

    CopyFacts Read(std::size_t i) const {
        CopyFacts f;
        const CopyOutcome& o = run.copies[i];
        f.started = o.started;
        if (!o.started) return f;
        f.errorRoad = search::IsErrorRoad(world.copies[i].schedule.arguments);
        f.startSeq = o.startSeq;
        f.endSeq = o.endSeq;
        f.exited = o.run.end == search::Run::End::Exited;
        f.exitCode = o.run.exitCode;
        const std::vector<Happened>& t = o.platform->timeline;
        const search::Schedule& s = run.schedules[i];
        bool afterAdd = false;
        Census* census = nullptr;
        std::vector<Census> list;
        for (const Happened& h : t) {
            switch (h.kind) {
                case K::AppWindowCreated:
                    f.appSeq = h.seq;
                    f.appTime = h.time;
                    break;
                case K::ShellCallBegins:
                    if (h.message == kNimAdd && f.firstAddBeginSeq == kNone) {
                        f.firstAddBeginSeq = h.seq;
                    }
                    break;
                case K::ShellCallEnds:
                    if (h.message == kNimAdd) afterAdd = true;
                    break;
                case K::CensusBegins:
                    list.push_back(
                        {h.seq, kNone, h.time, {}, f.appSeq != kNone && !afterAdd, afterAdd});
                    census = &list.back();
                    break;
                case K::ForeignCaptionRead:
                    if (census) {
                        const std::size_t owner = OwnerOfApp(h.window);
                        if (owner != kNone && owner != i) census->counted.insert(owner);
                    }
                    break;
                case K::CensusEnds:
                    if (census) census->endSeq = h.seq;
                    census = nullptr;
                    break;
                case K::BoxOpened:
                    f.boxes.push_back({h.seq, kNone, h.time, 0});
                    break;
                case K::BoxClosed:
                    if (!f.boxes.empty()) {
                        f.boxes.back().closeSeq = h.seq;
                        f.boxes.back().closeTime = h.time;
                    }
                    break;
                case K::Slept:
                    f.slept.push_back(h.seq);
                    break;
                case K::HappeningBegins: {
                    const Happening::Kind kind = s.happenings[h.message - 1].kind;
                    if (kind == Happening::Kind::DeleteRefused) f.deleteRefused = true;
                    if (kind != Happening::Kind::CopyStarts &&
                        kind != Happening::Kind::SlowIconLoad)
                        f.ownHappenings = true;
                    break;
                }
                default:
                    break;
            }
        }
        // A census cut short by the end of the process counts for nothing.
        for (Census& c : list) {
            if (c.endSeq != kNone) f.censuses.push_back(c);
        }
        return f;
    }

    const World& world;
    const WorldRun& run;
};

std::string Names(const std::set<std::size_t>& copies) {
    if (copies.empty()) return "no other copy";
    std::string out;
    for (const std::size_t c : copies) out += (out.empty() ? "" : " and ") + CopyName(c);
    return out;
}

class Checks {
  public:
    Checks(const World& world, const WorldRun& run)
        : world(world), run(run), facts(Reader(world, run).facts) {}

    std::vector<Broken> broken;

    void All() {
        CopiesEnd();
        GivesWayToNewer();
        OneBalloon();
        AloneShows();
        HelpHolds();
        NoIconLeft();
        LastOneStays();
    }

  private:
    void Fail(Promise p, std::string message) { broken.push_back({p, std::move(message)}); }

    bool Alive(std::size_t copy, std::size_t seq) const {
        const CopyFacts& f = facts[copy];
        return f.started && f.startSeq <= seq && seq < f.endSeq;
    }
    // Started after that copy; or in the same millisecond with its window up in that
    // millisecond too, nothing having taken time before it: of two copies started together
    // either may give way. A copy whose window came only after a wait (an icon on a slow share)
    // is as old as its start.
    bool Newer(std::size_t copy, std::size_t than) const {
        if (facts[copy].startSeq > facts[than].startSeq) return true;
        const std::uint32_t started = run.copies[copy].startTime;
        return started == run.copies[than].startTime && facts[copy].appSeq != kNone &&
               facts[copy].appTime == started;
    }

    bool HeldEver(std::size_t copy) const {
        for (const WorldRun::IconsHeld& held : run.shell) {
            if (std::count(held.copies.begin(), held.copies.end(), copy) != 0) return true;
        }
        return false;
    }

    void CopiesEnd() {
        static const std::set<std::uint32_t> kTable = {0, 1, 2, 3, 4, 5, 6, 8, 9, 255};
        for (std::size_t i = 0; i < facts.size(); ++i) {
            const CopyOutcome& o = run.copies[i];
            if (!o.started) continue;
            if (o.crashed || (!facts[i].exited && !o.forceEnded)) {
                Fail(Promise::CopiesEnd, CopyName(i) + " did not end as a process ends");
            } else if (facts[i].exited && kTable.count(facts[i].exitCode) == 0) {
                Fail(Promise::CopiesEnd, CopyName(i) + " ended with exit " +
                                             std::to_string(facts[i].exitCode) +
                                             ", none of the README's");
            } else if (facts[i].exited && facts[i].exitCode == 0 && !HeldEver(i)) {
                // 0: the shell took the balloon. Another copy's icon is not ours.
                Fail(Promise::CopiesEnd,
                     CopyName(i) + " ended with 0 though the shell never held its icon");
            }
        }
    }

    void GivesWayToNewer() {
        const Promise p = Promise::GivesWayToNewer;
        for (std::size_t i = 0; i < facts.size(); ++i) {
            const CopyFacts& f = facts[i];
            if (!f.exited || f.errorRoad) continue;
            std::set<std::size_t> newer;
            if (f.exitCode == 8) {
                if (f.censuses.empty()) {
                    Fail(p, CopyName(i) + " gave way (exit 8) without a census");
                    continue;
                }
                const Census& last = f.censuses.back();
                for (const std::size_t c : last.counted) {
                    if (Newer(c, i)) newer.insert(c);
                }
                if (newer.empty()) {
                    Fail(p, CopyName(i) + " gave way (exit 8) at " + std::to_string(last.time) +
                                " ms of the clock, but its last census counted " +
                                Names(last.counted) + ", none started after it or with it");
                }
                continue;
            }
            // And it does give way: a census of its hold that counts a newer copy ends it,
            // unless something of its own came first.
            if (f.ownHappenings) continue;
            for (const Census& c : f.censuses) {
                if (!c.inHold) continue;
                for (const std::size_t other : c.counted) {
                    if (Newer(other, i)) newer.insert(other);
                }
                if (newer.empty()) continue;
                Fail(p, CopyName(i) + " ended with exit " + std::to_string(f.exitCode) +
                            ", not 8, though a census of its hold counted " + Names(newer) +
                            ", started after it");
                break;
            }
        }
    }

    std::set<std::size_t> LiveHolders(std::size_t k) const {
        std::set<std::size_t> live;
        if (k == kNone) return live;
        for (const std::size_t c : run.shell[k].copies) {
            if (Alive(c, run.shell[k].seq)) live.insert(c);  // an ended copy's icon is a ghost
        }
        return live;
    }

    void OneBalloon() {
        const Promise p = Promise::OneBalloon;
        const auto& shell = run.shell;
        for (std::size_t k = 0; k < shell.size(); ++k) {
            const std::set<std::size_t> live = LiveHolders(k);
            if (live.size() < 2) continue;
            const std::set<std::size_t> before = LiveHolders(k == 0 ? kNone : k - 1);
            std::vector<std::size_t> ordinary;
            for (const std::size_t c : live) {
                if (!facts[c].errorRoad) ordinary.push_back(c);
            }
            if (ordinary.size() >= 2) {
                return Fail(p, CopyName(ordinary[0]) + "'s and " + CopyName(ordinary[1]) +
                                   "'s icons were up at once, at " + std::to_string(shell[k].time) +
                                   " ms of the clock");
            }
            // An error balloon put up beside another copy's comes down within its first pass: the
            // copy that joined does not sleep while both are up.
            std::size_t until = kNone;
            for (std::size_t n = k + 1; n < shell.size(); ++n) {
                std::set<std::size_t> still;
                for (const std::size_t c : shell[n].copies) {
                    if (live.count(c) && Alive(c, shell[n].seq)) still.insert(c);
                }
                if (still.size() < 2) {
                    until = shell[n].seq;
                    break;
                }
            }
            for (const std::size_t c : live) {
                if (before.count(c)) continue;
                // Until a change of the shell parts them, or the other copy ends: what it left
                // behind is no balloon beside ours.
                std::size_t parted = until;
                for (const std::size_t o : live) {
                    if (o != c) parted = std::min(parted, facts[o].endSeq);
                }
                for (const std::size_t s : facts[c].slept) {
                    if (s > shell[k].seq && s < parted && s < facts[c].endSeq) {
                        std::set<std::size_t> others = live;
                        others.erase(c);
                        return Fail(p, "the balloon of " + CopyName(c) + ", put up beside " +
                                           Names(others) + "'s icon, stayed past its first pass");
                    }
                }
            }
        }
    }

    void AloneShows() {
        const Promise p = Promise::AloneShows;
        for (std::size_t i = 0; i < facts.size(); ++i) {
            const CopyFacts& f = facts[i];
            if (!f.exited || f.errorRoad) continue;
            const Census* first = nullptr;
            std::vector<const Census*> wait;
            for (const Census& c : f.censuses) {
                if (!c.inWait) continue;
                if (!first) first = &c;
                wait.push_back(&c);
            }
            if (!first) continue;
            bool alone = true;
            for (std::size_t o = 0; o < facts.size(); ++o) {
                if (o == i || !facts[o].started) continue;
                // Alive at any moment from our start to the end of our first count.
                if (facts[o].startSeq <= first->endSeq && facts[o].endSeq > f.startSeq) {
                    alone = false;
                }
            }
            if (f.exitCode != 9) {
                continue;
            }
            if (alone) {
                Fail(p, CopyName(i) +
                            " gave up waiting (exit 9) though no other copy ran "
                            "from its start to its first census");
                continue;
            }
            for (const Census* c : wait) {
                if (c->counted.empty()) {
                    Fail(p, CopyName(i) + " gave up waiting (exit 9) although its census at " +
                                std::to_string(c->time) + " ms of the clock counted no other copy");
                    break;
                }
            }
            const std::uint32_t waited = run.copies[i].platform->timeline.back().time - first->time;
            if (waited < kStartWait) {
                Fail(p, CopyName(i) + " gave up waiting (exit 9) after " + std::to_string(waited) +
                            " ms of censuses, before its 2600 ms");
            }
        }
    }

    void HelpHolds() {
        const Promise p = Promise::HelpHolds;
        for (std::size_t x = 0; x < facts.size(); ++x) {
            for (const CopyFacts::Box& box : facts[x].boxes) {
                if (box.closeSeq == kNone) continue;
                for (std::size_t y = 0; y < facts.size(); ++y) {
                    const CopyFacts& f = facts[y];
                    if (y == x || !f.exited || f.errorRoad || f.ownHappenings) continue;
                    const Census* first = nullptr;
                    for (const Census& c : f.censuses) {
                        if (c.inWait) {
                            first = &c;
                            break;
                        }
                    }
                    if (!first || first->beginSeq < box.openSeq) continue;
                    if (first->time + kStartWait + 100 > box.closeTime) continue;
                    if (f.exitCode != 9 || f.firstAddBeginSeq != kNone) {
                        Fail(p,
                             CopyName(y) + " started while " + CopyName(x) +
                                 "'s help stayed open for its whole wait, yet ended with exit " +
                                 std::to_string(f.exitCode) +
                                 (f.firstAddBeginSeq != kNone ? " after adding its balloon" : ""));
                    }
                }
            }
        }
    }

    void NoIconLeft() {
        for (const testing::IconKey& key : run.desktop->iconsUp) {
            for (std::size_t i = 0; i < facts.size(); ++i) {
                if (run.copies[i].platform->hostWindow != key.first) continue;
                if (run.copies[i].forceEnded || facts[i].deleteRefused) continue;
                Fail(Promise::NoIconLeft,
                     "the shell still holds " + CopyName(i) + "'s icon once every copy has ended");
            }
        }
    }

    // A chain: each copy after the first started as the one before's add took effect, and
    // nothing else reaches any of them; the shell takes every add.
    bool IsChain() const {
        if (world.copies.size() < 2) return false;
        for (std::size_t i = 0; i < world.copies.size(); ++i) {
            const Copy& c = world.copies[i];
            if (!c.schedule.happenings.empty() || search::IsErrorRoad(c.schedule.arguments) ||
                c.schedule.arguments == Arguments::BalloonWithIcon) {
                return false;
            }
            if (i == 0) continue;
            const search::Trigger& t = c.start.when;
            if (!c.start.tied || c.start.by != i - 1 ||
                t.kind != search::Trigger::Kind::DuringShellCall || t.message != kNimAdd ||
                t.nth != 1 || !t.afterEffect) {
                return false;
            }
        }
        return true;
    }

    void LastOneStays() {
        if (!IsChain()) return;
        const std::size_t last = facts.size() - 1;
        for (std::size_t i = 0; i < facts.size(); ++i) {
            const CopyFacts& f = facts[i];
            if (!f.started) {
                return Fail(Promise::LastOneStays, CopyName(i) + " never started");
            }
            if (i < last && f.exitCode != 8) {
                Fail(Promise::LastOneStays, CopyName(i) + " ended with exit " +
                                                std::to_string(f.exitCode) +
                                                ", not 8, though a newer copy showed after it");
            }
            if (i == last && (f.exitCode == 8 || f.exitCode == 9 || f.firstAddBeginSeq == kNone)) {
                Fail(Promise::LastOneStays, "the last copy, " + CopyName(i) + ", ended with exit " +
                                                std::to_string(f.exitCode) +
                                                " instead of showing its balloon to its end");
            }
        }
    }

    const World& world;
    const WorldRun& run;
    std::vector<CopyFacts> facts;
};

}  // namespace

const char* Name(Promise promise) {
    switch (promise) {
        case Promise::CopiesEnd:
            return "every copy ends with one of the README's exit codes";
        case Promise::GivesWayToNewer:
            return "a copy gives way (8) to a newer copy it counted, and only then";
        case Promise::OneBalloon:
            return "two copies' balloons are never up at once";
        case Promise::AloneShows:
            return "a copy alone shows its balloon; 9 only after 2600 ms of others";
        case Promise::HelpHolds:
            return "while the help's box is open, a newer copy gives up";
        case Promise::LastOneStays:
            return "copies started each once the one before showed: the last one stays";
        case Promise::NoIconLeft:
            return "once every copy has ended, none of their icons is left";
    }
    return "";
}

std::vector<Broken> CheckWorld(const World& world, const WorldRun& run) {
    Checks checks(world, run);
    checks.All();
    return checks.broken;
}

}  // namespace tipball::world
