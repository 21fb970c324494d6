#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fake/FakePlatform.h"
#include "platform/ShellNumbers.h"
#include "search/Enumerate.h"
#include "search/Runner.h"

namespace tipball::search {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since);

std::string Counts(const EnumerationTally& tally) {
    std::string out;
    for (std::size_t n = 1; n < tally.schedules.size(); ++n) {
        out += (out.empty() ? "" : ", ") + std::to_string(tally.schedules[n]) + " of " +
               std::to_string(n);
        if (n < tally.pruned.size() && tally.pruned[n] > 0) {
            out += " (" + std::to_string(tally.pruned[n]) + " pruned)";
        }
    }
    return out;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Every world of the code page to that depth; each failure is reported as a schedule.
EnumerationTally EnumerateWorlds(const std::vector<Schedule>& worlds,
                                 const EnumerationOptions& options) {
    EnumerationTally all;
    for (const Schedule& world : worlds) {
        const auto t0 = Clock::now();
        const EnumerationTally tally = Enumerate(world, options);
        if (std::getenv("TIPBALL_ENUMERATE_VERBOSE")) {
            std::cout << Encode(world) << ": " << Counts(tally) << " in " << Seconds(t0) << " s\n";
        }
        for (const Failure& f : tally.failures) ADD_FAILURE() << Report(f);
        all.Merge(tally);
    }
    return all;
}

// The unit run places happenings in the plain passes of a long hold (the usage balloon's 20 s)
// at the first and last three and every 50th; scripts/enumerate.sh places them at every pass.
constexpr int kSteadyEvery = 50;

class ScheduleEnumeration : public ::testing::TestWithParam<unsigned> {};

// One happening, every kind with its parameters, at every point of every road and start of the
// world in the code page.
TEST_P(ScheduleEnumeration, OneHappeningAtEveryPointOfEveryRoad) {
    const auto start = Clock::now();
    EnumerationOptions options;
    options.steadyEvery = kSteadyEvery;
    const EnumerationTally tally = EnumerateWorlds(Worlds(GetParam()), options);
    std::cout << "enumeration, code page " << GetParam() << ": " << Counts(tally) << " in "
              << Seconds(start) << " s\n";
    EXPECT_GT(tally.schedules.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CodePages, ScheduleEnumeration, ::testing::Values(936u, 1252u, 65001u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "CodePage" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tipball::search
