#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/Schedule.h"
#include "world/HandOver.h"
#include "world/World.h"

// Every world within a bound, beside the random searches: each happening kind, with a small set
// of its parameters, and a newer copy of each of a few roads starting, at every point where
// something can reach a copy, then a second at every point of the run the first produced, and
// so on, to a depth. A schedule is a world of one copy.
namespace tipball::search {

// Every argument road in one code page, with the tray there and missing; no happenings. The
// other starts of the world (the clipboard held, the click command's start failing or
// throwing, the help's box left open a while) are tried by the enumeration on each schedule
// whose run reached the step that reads them.
std::vector<Schedule> Worlds(unsigned codePage);

// One point of a copy's run: the trigger that reaches it, and what the placements there need
// to know.
struct Point {
    std::size_t copy = 0;  // whose run, in the world's order
    Trigger trigger;
    bool boxOpen = false;     // the help's box is open
    bool copyThere = false;   // a bare window with our caption is there, to go
    std::uint64_t state = 0;  // the fingerprint of the world up to here (see Enumerate.cpp)
};

// The points of one run, every copy's, in the order the world reached them.
std::vector<Point> PointsOf(const world::World& world);
std::vector<Point> PointsOf(const Schedule& schedule);

// Every happening the enumeration places at that point. A run of a call's faults comes for one
// call, a few and a whole stretch of them; the enumeration adds the counts between that end at
// an edge of the whole stretch's run (see Enumerate.cpp).
std::vector<Happening> Placements(const Point& point);

// A road a newer copy may start on, at any point of a copy's run, tied to that point.
struct NewerRoad {
    std::string name;
    Schedule road;
};

struct Failure {
    world::World world;
    world::Broken broken;
};

struct EnumerationOptions {
    int depth = 1;
    bool prune = true;
    // Runs only the first placement's ones whose number modulo `shards` is `shard`, and of them
    // those numbered from `firstFrom` up to before `firstTo`: a block of neighbours keeps most
    // of what pruning finds alike.
    int shard = 0;
    int shards = 1;
    std::uint64_t firstFrom = 0;
    std::uint64_t firstTo = UINT64_MAX;
    // Stops at the first failure.
    bool stopAtFailure = true;
    // Pruning off: checks that each world pruning would drop ends as the one it keeps.
    bool audit = false;
    // 0 or 1: every point gets placements, and a run of a call's faults every count of its
    // stretch. Above: in a stretch of plain passes of a hold (its pumps and censuses with nothing
    // else between), only the first and last three passes and every `steadyEvery`th between
    // them do (see KeptPoints), and in a stretch of retries alike only the counts that end just
    // before and just after its first and last and every `steadyEvery`th.
    int steadyEvery = 0;
    // What is placed at a point: the happenings of Placements, and a newer copy of each of these
    // roads starting there, tied to it, in each order at the tie: the world's choices as they
    // are, and with a 1 more (the copy that was running goes on second).
    bool happenings = true;
    std::vector<NewerRoad> starts;
    // The starts of the world (see Worlds) tried on the first copy's road.
    bool variants = true;
    // Called with each world run, as it ran: what the runs reached, for a test or the export.
    std::function<void(const world::World&, const world::WorldRun&)> ran;
};

struct EnumerationTally {
    // Run, by number of placements (index 0: none): each copy's happenings, and each copy but
    // the first.
    std::vector<std::uint64_t> schedules;
    std::vector<std::uint64_t> pruned;  // dropped by pruning, by number of placements
    std::vector<Failure> failures;
    // Audit: worlds pruning would drop whose run ended unlike the one it keeps.
    std::vector<std::string> auditMismatches;
    std::uint64_t audited = 0;
    // The first placements numbered, whether run, pruned or left to another shard or block.
    std::uint64_t firstPlacements = 0;
    void Merge(const EnumerationTally& other);
};

// Every world of up to `depth` placements more than that one.
EnumerationTally Enumerate(const world::World& world, const EnumerationOptions& options);
EnumerationTally Enumerate(const Schedule& schedule, const EnumerationOptions& options);

// One line that names a schedule, and back: the enumeration's failures print it, and
// `schedule_enumerate --schedule` runs it alone. Its parts are named as the export's JSON names
// them (search/Vocabulary.h), so reordering an enum leaves every line as it was.
std::string Encode(const Schedule& schedule);
bool Decode(const std::string& text, Schedule& schedule);

// The failure as the search prints one, with what runs it alone.
std::string Report(const Failure& failure);

}  // namespace tipball::search
