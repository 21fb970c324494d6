#include "world/CopiesEnumeration.h"

#include "world/Build.h"

namespace tipball::world {
namespace {

using search::Arguments;
using search::Trigger;
using HK = search::Happening::Kind;

search::Schedule WithBox(search::Schedule s) {
    s.boxOkAfter = 200;
    return s;
}

Trigger Load() {
    Trigger load;
    load.kind = Trigger::Kind::DuringIconLoad;
    return load;
}

}  // namespace

std::vector<search::NewerRoad> OlderRoads() {
    return {
        {"balloon", Road(Arguments::Balloon, "300")},
        // Slower than a poll: its wait, counted from the start, ends before a newer copy's.
        {"balloon with an icon slower than a poll",
         Road(Arguments::BalloonWithIcon, "300", {Make(HK::SlowIconLoad, Load(), 0, 100)})},
        {"balloon with a slow icon",
         Road(Arguments::BalloonWithIcon, "300", {Make(HK::SlowIconLoad, Load(), 0, 40)})},
        {"usage, clicked, its help open 200 ms",
         WithBox(Road(Arguments::Usage, "", {Make(HK::TrayCode, AtMs(30), 0x405)}))},
        {"separator error", Road(Arguments::SeparatorError, "")},
        {"balloon clicked",
         Road(Arguments::BalloonWithCommand, "300", {Make(HK::TrayCode, AtMs(100), 0x405)})},
    };
}

std::vector<search::NewerRoad> NewerRoads() {
    return {
        {"balloon", Road(Arguments::Balloon, "1000")},
        {"usage", Road(Arguments::Usage, "")},
        {"separator error", Road(Arguments::SeparatorError, "")},
        {"balloon with a slow icon",
         Road(Arguments::BalloonWithIcon, "1000", {Make(HK::SlowIconLoad, Load(), 0, 40)})},
        // An icon that fails to load only after its window made the older copy give way.
        {"icon error, slow to fail",
         Road(Arguments::IconError, "1000", {Make(HK::SlowIconLoad, Load(), 0, 100)})},
    };
}

World OlderWorld(unsigned codePage, const search::Schedule& older) {
    return World{codePage, 1000, {{older, {}}}, {}};
}

search::EnumerationOptions CopiesOptions() {
    search::EnumerationOptions options;
    options.happenings = false;
    options.variants = false;  // each older road names its own starts of the world
    options.starts = NewerRoads();
    // As the unit run's enumeration samples the plain passes of a long hold.
    options.steadyEvery = 50;
    return options;
}

std::vector<EnumeratedWorld> EnumeratedWorlds(unsigned codePage) {
    std::vector<EnumeratedWorld> out;
    const std::vector<search::NewerRoad> newer = NewerRoads();
    for (const search::NewerRoad& older : OlderRoads()) {
        search::EnumerationOptions options = CopiesOptions();
        options.stopAtFailure = false;
        options.ran = [&](const World& w, const WorldRun&) {
            if (w.copies.size() < 2) return;
            std::string name;
            for (const search::NewerRoad& r : newer) {
                if (search::Encode(r.road) == search::Encode(w.copies[1].schedule)) name = r.name;
            }
            out.push_back({older.name, name, w});
        };
        search::Enumerate(OlderWorld(codePage, older.road), options);
    }
    return out;
}

}  // namespace tipball::world
