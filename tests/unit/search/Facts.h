#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Program.h"
#include "fake/FakePlatform.h"
#include "search/Properties.h"
#include "search/Runner.h"
#include "search/Schedule.h"

// What a run left in the fake, read once for all the checks of the search.
namespace tipball::search {

// What a balloon shows: how the checks know which balloon an add or a click was about.
struct Balloon {
    std::u16string title;
    std::u16string text;
    std::u16string command;  // empty: a click runs nothing
    ShowState show = ShowState::ShowNormal;
    std::uint32_t displayMs = 0;
    const char* name = "";
};

// The README's display time for the digits: 7000 for none or 0, none above 2147483647.
bool DisplayTimeUsable(const std::string& digits);

// Something that reached the program and decides how it ends, in the README's exit table.
struct Decisive {
    enum class What {
        Click,      // 0x405 about the balloon it shows: 3 or 4; on the usage balloon, the help
        Gone,       // 0x404: 2
        Close,      // WM_CLOSE to either window, or WM_ENDSESSION with TRUE: 6
        NewerCopy,  // a census of the hold counted a copy started after this one: 8
        HoldOver,   // the display time ran out with nothing else decided: 0, or 5 if never taken
    };
    What what;
    std::size_t at;          // in the timeline
    const Balloon* balloon;  // the balloon the program showed then
};

class Facts {
  public:
    Facts(const Schedule& schedule, testing::FakePlatform& platform, const Run& run,
          const Surroundings& around);

    // A close or the end of the session that reached one of our two windows' procedures.
    bool IsClose(const testing::Happened& h) const;
    // A close on its way to any window of ours, the box included, or the session ending.
    bool CloseComing(const testing::Happened& h) const;
    bool Ours(WindowId window) const;
    // A tray callback the host received; its code is the low word of lParam.
    bool IsTrayCallback(const testing::Happened& h) const;

    bool Carries(std::size_t shellCall, const Balloon& b) const;
    bool CarriesABalloon(std::size_t shellCall) const;
    bool Accepted(const Balloon& b) const;
    // Whether the shell said, in an answer of TRUE, that it took or held that balloon.
    bool Told(const Balloon& b) const;
    // The shell's report `code` about that balloon, the first one before `before`.
    std::size_t Report(std::uint16_t code, const Balloon& b, std::size_t before) const;
    // The start of the first add of that balloon (of any, for none), and its answer's end.
    std::size_t FirstAdd(const Balloon* b) const;
    std::size_t FirstAddEnd(const Balloon* b) const;
    std::size_t Count(testing::Happened::Kind kind) const;
    // Whether this window is the application window of a copy started after this one.
    bool Newer(WindowId window) const { return newerCopies.count(window) != 0; }
    // Whether that shell call names an icon of ours: the host window's.
    bool Mine(std::size_t shellCall) const;
    // The other copies the census that begins at `at` counted, by name.
    std::vector<const OtherCopy*> Counted(std::size_t censusBegins) const;

    // The happening that brought about what happened at `at`: the one under way then, or else
    // the last one before it.
    std::string Culprit(std::size_t at) const;
    // Every happening that came, for a check that no single one explains.
    std::string Fired() const;
    std::string Name(std::uint32_t number) const;
    std::uint32_t Elapsed(std::size_t at) const { return t[at].time - run.startTime; }

    const Schedule& schedule;
    testing::FakePlatform& platform;
    const Run& run;
    const std::vector<testing::Happened>& t;
    std::set<WindowId> boxes;
    std::size_t boxOpened, boxClosed, ended, appWindowCreated;
    const Surroundings& around;
    std::size_t closed;              // the first close that reached our windows
    std::size_t waitBegan;           // the start wait's first census
    bool waited = false;             // the start wait slept at least once before the first add
    std::set<WindowId> newerCopies;  // started after this copy's own start
    Balloon request, demonstration, final;
    // Each in the order it reached the program, up to where it decided to end.
    std::vector<Decisive> decisive;

  private:
    std::vector<testing::ShellRecord> records;
    void FindDecisive();
};

struct Checker {
    const Facts& f;
    std::vector<Violation> violations;
    void Fail(Property p, std::string message) { violations.push_back({p, std::move(message)}); }
};

// The promises that something happens, and what the first decisive thing decides.
void CheckDecides(Checker& check);
void CheckCommandStarts(Checker& check);
void CheckErrorBalloonStays(Checker& check);

// The others the census that begins at `censusBegins` (a place in the timeline) counted, each
// once: every check, a copy's own and those across copies, reads a census this one way.
std::vector<const OtherCopy*> CountedBy(const std::vector<testing::Happened>& timeline,
                                        std::size_t censusBegins, const Surroundings& around);

// "copy B and a bare window", for the messages.
std::string Names(const std::vector<const OtherCopy*>& copies);

std::string Ms(std::uint32_t since, std::uint32_t time);

}  // namespace tipball::search
