#include "world/HandOver.h"

#include <algorithm>
#include <set>

#include "ReadmeNumbers.h"
#include "platform/ShellNumbers.h"
#include "search/Facts.h"

namespace tipball::world {
namespace {

using search::Arguments;
using search::Happening;
using testing::Happened;
using K = Happened::Kind;
constexpr std::size_t kNone = Happened::kNone;

// One census of one copy: when, and which other copies' application windows it counted.
struct Census {
    std::size_t at;  // its beginning's place in the copy's timeline
    std::size_t beginSeq, endSeq;
    std::uint32_t time;
    std::set<std::size_t> counted;
    bool inWait, inHold;
};

// What one copy's run says, read off its timeline once.
struct CopyFacts {
    bool started = false, errorRoad = false, ownHappenings = false;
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
        // Which copies each census counted: the windows a copy's own checks count, of them
        // the other copies' application windows.
        for (std::size_t i = 0; i < facts.size(); ++i) {
            arounds.push_back(Around(i));
            for (Census& c : facts[i].censuses) {
                for (const search::OtherCopy* o :
                     search::CountedBy(run.copies[i].platform->timeline, c.at, arounds[i])) {
                    const std::size_t owner = OwnerOfApp(o->window);
                    if (owner != kNone && owner != i) c.counted.insert(owner);
                }
            }
        }
    }

    std::vector<CopyFacts> facts;
    std::vector<search::Surroundings> arounds;  // each copy's others, as it sees them

  private:
    // The others as this copy sees them: every other copy's application window from its making
    // to the end of its process, and every bare window with our caption, whichever copy's
    // happenings made it; and of the shell's icons, those that name this copy's host window.
    search::Surroundings Around(std::size_t copy) const {
        search::Surroundings around;
        for (std::size_t j = 0; j < facts.size(); ++j) {
            if (j != copy && facts[j].started && facts[j].appSeq != kNone) {
                around.others.push_back({run.copies[j].platform->appWindow, facts[j].appSeq,
                                         facts[j].endSeq, CopyName(j), run.copies[j].run.startSeq});
            }
            if (!facts[j].started) continue;
            for (const Happened& h : run.copies[j].platform->timeline) {
                if (h.kind == K::WindowAppeared) {
                    around.others.push_back({h.window, h.seq, kNone,
                                             "a bare window of " + CopyName(j) + "'s run", h.seq});
                }
                if (h.kind != K::WindowGone) continue;
                for (search::OtherCopy& o : around.others) {
                    if (o.window == h.window && o.gone == kNone) o.gone = h.seq;
                }
            }
        }
        for (const WorldRun::IconsHeld& held : run.shell) {
            around.mostIconsHeld = std::max<std::size_t>(
                around.mostIconsHeld,
                static_cast<std::size_t>(std::count(held.copies.begin(), held.copies.end(), copy)));
        }
        const WindowId host = run.copies[copy].platform->hostWindow;
        for (const testing::IconKey& key : run.desktop->iconsUp) {
            if (host != 0 && key.first == host) ++around.iconsLeft;
        }
        return around;
    }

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
                    list.push_back({static_cast<std::size_t>(&h - t.data()),
                                    h.seq,
                                    kNone,
                                    h.time,
                                    {},
                                    f.appSeq != kNone && !afterAdd,
                                    afterAdd});
                    census = &list.back();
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
    Checks(const World& world, const WorldRun& run) : world(world), run(run) {
        Reader reader(world, run);
        facts = std::move(reader.facts);
        arounds = std::move(reader.arounds);
    }

    std::vector<Broken> broken;

    void All() {
        EachCopy();
        OneBalloon();
        HelpHolds();
        LastOneStays();
        NewestWins();
    }

  private:
    void Fail(Promise p, std::string message) {
        broken.push_back({p, search::Property::Ends, std::move(message)});
    }

    bool Alive(std::size_t copy, std::size_t seq) const {
        const CopyFacts& f = facts[copy];
        return f.started && f.startSeq <= seq && seq < f.endSeq;
    }

    // What a copy alone promises holds for every copy, the others being what it can see.
    void EachCopy() {
        for (std::size_t i = 0; i < facts.size(); ++i) {
            const CopyOutcome& o = run.copies[i];
            if (!o.started || o.forceEnded) continue;
            if (o.crashed) {
                broken.push_back({Promise::EachCopy, search::Property::Ends,
                                  CopyName(i) + " did not end as a process ends"});
                continue;
            }
            for (search::Violation& v :
                 search::CheckRun(run.schedules[i], *o.platform, o.run, arounds[i])) {
                broken.push_back({Promise::EachCopy, v.property, CopyName(i) + ": " + v.message});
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
                    if (first->time + readme::kStartWaitMs + 100 > box.closeTime) continue;
                    if (f.exitCode != readme::exit_code::kGaveUpWaiting ||
                        f.firstAddBeginSeq != kNone) {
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
            if (i < last && f.exitCode != readme::exit_code::kGaveWay) {
                Fail(Promise::LastOneStays, CopyName(i) + " ended with exit " +
                                                std::to_string(f.exitCode) +
                                                ", not 8, though a newer copy showed after it");
            }
            if (i == last &&
                (f.exitCode == readme::exit_code::kGaveWay ||
                 f.exitCode == readme::exit_code::kGaveUpWaiting || f.firstAddBeginSeq == kNone)) {
                Fail(Promise::LastOneStays, "the last copy, " + CopyName(i) + ", ended with exit " +
                                                std::to_string(f.exitCode) +
                                                " instead of showing its balloon to its end");
            }
        }
    }

    // The README: a newer copy replaces an older one, and of copies that wait for each other
    // each gives up 2.6 s after its own start, the one started last the last of them. So
    // once a copy that waited for an older one has given up, that older one shows nothing
    // more. Excepted, as the README says: an older copy that never counted the newer one while
    // it waited (held in a load of its icon that outlasted the newer copy's 2.6 s) is no copy
    // that waited for it; and only a first balloon counts, not the demonstration that the help
    // puts up after its box, which no wait comes before.
    void NewestWins() {
        const auto waitedFor = [this](std::size_t who, std::size_t whom) {
            for (const Census& c : facts[who].censuses) {
                if (c.inWait && c.counted.count(whom) != 0) return true;
            }
            return false;
        };
        for (std::size_t last = 0; last < facts.size(); ++last) {
            const CopyFacts& l = facts[last];
            if (!l.exited || l.exitCode != readme::exit_code::kGaveUpWaiting) continue;
            for (std::size_t x = 0; x < facts.size(); ++x) {
                const CopyFacts& older = facts[x];
                if (x == last || !older.started || older.startSeq >= l.startSeq) continue;
                if (!waitedFor(x, last) || !waitedFor(last, x)) continue;
                if (older.firstAddBeginSeq == kNone || older.firstAddBeginSeq < l.endSeq) continue;
                Fail(Promise::NewestWins,
                     CopyName(x) + " showed its balloon after " + CopyName(last) +
                         ", started after it, had given up waiting (exit 9) while the two "
                         "waited for each other");
            }
        }
    }

    const World& world;
    const WorldRun& run;
    std::vector<CopyFacts> facts;
    std::vector<search::Surroundings> arounds;
};

}  // namespace

const char* Name(Promise promise) {
    switch (promise) {
        case Promise::EachCopy:
            return "each copy keeps the promises of a copy alone";
        case Promise::OneBalloon:
            return "two copies' balloons are never up at once";
        case Promise::HelpHolds:
            return "while the help's box is open, a newer copy gives up";
        case Promise::LastOneStays:
            return "copies started each once the one before showed: the last one stays";
        case Promise::NewestWins:
            return "of copies that waited for each other, the one started last is the last to "
                   "give up";
    }
    return "";
}

std::string Name(const Broken& broken) {
    const std::string promise =
        std::to_string(static_cast<int>(broken.promise)) + " " + Name(broken.promise);
    if (broken.promise != Promise::EachCopy) return promise;
    return promise + ", " + search::Name(broken.property);
}

std::vector<Broken> CheckWorld(const World& world, const WorldRun& run) {
    Checks checks(world, run);
    checks.All();
    return checks.broken;
}

}  // namespace tipball::world
