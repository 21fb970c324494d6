// schedule_enumerate --schedule SCHEDULE
// schedule_enumerate --world WORLD
//   Runs that one schedule (a world of one copy) or world, as an enumeration's failure prints
//   it, on the fake, and prints it with every promise it broke.
// schedule_enumerate --depth DEPTH [--codepage CODEPAGE] [--shard I/N] [--every N]
//                    [--roads balloon|help|copies] [--starts] [--verbose]
//   Every world of up to DEPTH placements at every point of every road, in CODEPAGE (936, 1252
//   and 65001 without it), this process taking the first placement's ones whose number modulo
//   N is I; --every samples the plain passes of a long hold as the unit run does (0: every
//   pass); --roads keeps to the balloon roads, or to the help's road with its usage balloon
//   clicked (one happening more than the depth), or to the copies' slice (an older copy on each
//   of its roads, a newer copy's start the only placement); --starts adds a newer copy of each
//   of the copies' newer roads starting at every point to the placements; --verbose prints each
//   world's counts. Prints each failure and, last, "enumerated: " and the counts
//   (scripts/enumerate.sh reads that line).
// Exits 0 when every promise held, 1 when one broke, 2 on wrong arguments.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "fake/FakePlatform.h"
#include "search/Enumerate.h"
#include "search/EnumerationSlices.h"
#include "search/Runner.h"
#include "world/CopiesEnumeration.h"
#include "world/HandOver.h"
#include "world/World.h"
#include "world/WorldCode.h"

namespace {

using tipball::search::EnumerationOptions;
using tipball::search::EnumerationTally;
using tipball::search::Schedule;
using Clock = std::chrono::steady_clock;

constexpr int kBroken = 1;
constexpr int kUsage = 2;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool ParseNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    value = std::stoi(text);
    return true;
}

int Usage() {
    std::cerr << "usage: schedule_enumerate --schedule SCHEDULE\n"
                 "       schedule_enumerate --world WORLD\n"
                 "       schedule_enumerate --depth DEPTH [--codepage 936|1252|65001] "
                 "[--shard I/N] [--every N] [--roads balloon|help|copies] [--starts] "
                 "[--verbose]\n";
    return kUsage;
}

int RunOne(const std::string& text) {
    tipball::world::World w;
    Schedule s;
    if (tipball::search::Decode(text, s)) {
        w = tipball::world::WorldOf(s);
    } else if (!tipball::world::Decode(text, w)) {
        std::cerr << "schedule_enumerate: not a schedule or world: " << text << "\n";
        return kUsage;
    }
    std::cout << w << "\n";
    const tipball::world::WorldRun run = tipball::world::RunWorld(w);
    const std::vector<tipball::world::Broken> broken = tipball::world::CheckWorld(w, run);
    for (const tipball::world::Broken& b : broken) {
        std::cout << tipball::search::Report({w, b}) << "\n";
    }
    std::cout << "exit codes";
    for (const tipball::world::CopyOutcome& c : run.copies) std::cout << " " << c.run.exitCode;
    std::cout << "; ";
    if (broken.empty()) {
        std::cout << "every promise held\n";
    } else {
        std::cout << broken.size() << " promises broken\n";
    }
    return broken.empty() ? 0 : kBroken;
}

struct ToDepth {
    EnumerationOptions options;
    std::vector<unsigned> codePages = {936, 1252, 65001};
    std::string roads;  // empty: every road
    bool verbose = false;
};

int RunToDepth(const ToDepth& job) {
    const auto start = Clock::now();
    EnumerationTally all;
    for (const unsigned codePage : job.codePages) {
        std::vector<tipball::world::World> worlds;
        EnumerationOptions options = job.options;
        if (job.roads == "copies") {
            const EnumerationOptions copies = tipball::world::CopiesOptions();
            options.happenings = copies.happenings;
            options.variants = copies.variants;
            options.starts = copies.starts;
            for (const auto& older : tipball::world::OlderRoads()) {
                worlds.push_back(tipball::world::OlderWorld(codePage, older.road));
            }
        } else {
            const std::vector<Schedule> schedules =
                job.roads == "balloon" ? tipball::search::BalloonWorlds(codePage)
                : job.roads == "help"  ? tipball::search::HelpWorlds(codePage)
                                       : tipball::search::Worlds(codePage);
            for (const Schedule& s : schedules) worlds.push_back(tipball::world::WorldOf(s));
        }
        for (const tipball::world::World& world : worlds) {
            const auto t0 = Clock::now();
            const EnumerationTally tally = tipball::search::Enumerate(world, options);
            if (job.verbose) {
                std::cout << tipball::world::Encode(world) << ": " << tipball::search::Counts(tally)
                          << " in " << Seconds(t0) << " s\n";
            }
            for (const tipball::search::Failure& f : tally.failures) {
                std::cout << "failure: " << tipball::search::Report(f) << "\n";
            }
            all.Merge(tally);
        }
    }
    std::cout << "enumerated: " << tipball::search::Counts(all) << " in " << Seconds(start)
              << " s\n";
    return all.failures.empty() ? 0 : kBroken;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && (args[0] == "--schedule" || args[0] == "--world")) {
        return RunOne(args[1]);
    }
    ToDepth job;
    bool depthGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--verbose") {
            job.verbose = true;
            continue;
        }
        if (flag == "--starts") {
            job.options.starts = tipball::world::CopiesOptions().starts;
            continue;
        }
        if (i + 1 == args.size()) return Usage();
        const std::string& value = args[++i];
        int n = 0;
        if (flag == "--depth" && ParseNumber(value, n)) {
            job.options.depth = n;
            depthGiven = true;
        } else if (flag == "--every" && ParseNumber(value, n)) {
            job.options.steadyEvery = n;
        } else if (flag == "--codepage" && ParseNumber(value, n) &&
                   (n == 936 || n == 1252 || n == 65001)) {
            job.codePages = {static_cast<unsigned>(n)};
        } else if (flag == "--shard" && value.find('/') != value.npos) {
            int shard = 0, shards = 0;
            const std::size_t slash = value.find('/');
            if (!ParseNumber(value.substr(0, slash), shard) ||
                !ParseNumber(value.substr(slash + 1), shards) || shard >= shards) {
                return Usage();
            }
            job.options.shard = shard;
            job.options.shards = shards;
        } else if (flag == "--roads" &&
                   (value == "balloon" || value == "help" || value == "copies")) {
            job.roads = value;
        } else {
            return Usage();
        }
    }
    if (!depthGiven) return Usage();
    return RunToDepth(job);
}
