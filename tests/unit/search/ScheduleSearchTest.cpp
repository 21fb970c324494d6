#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <iostream>
#include <map>
#include <optional>

#include "fake/FakePlatform.h"
#include "search/Generate.h"
#include "search/Properties.h"
#include "search/Runner.h"
#include "search/SearchRun.h"

namespace tipball::search {
namespace {

// The unit run draws this many schedules in each code page, from a fixed seed of its own, so
// that it is the same every time; RC_PARAMS overrides either ("max_success=100000",
// "seed=..."), as scripts/search.sh does. 5000 a code page finds every fault planted so far
// that 20,000 schedules of one code page found, the rarest after 3,690.
constexpr int kSchedules = 5000;
constexpr std::uint64_t kSeed = 20261224;

// Draws schedules, runs each on the fake in one system code page and checks every property; on
// a failure rapidcheck shrinks the schedule to the smallest one that still breaks the same
// property.
class ScheduleSearch : public ::testing::TestWithParam<unsigned> {};

TEST_P(ScheduleSearch, EveryScheduleKeepsEveryPromise) {
    const unsigned codePage = GetParam();
    // The first failure names the property; shrinking keeps to it, so that the schedule shown
    // is the smallest that breaks that one, not whichever breaks anything.
    std::optional<Property> pinned;
    std::map<std::uint32_t, int> exitCodes;
    int helpShown = 0;
    const auto property = [&] {
        const Schedule schedule = *Schedules(codePage);
        testing::FakePlatform platform(schedule.codePage);
        const search::Run run = RunSchedule(schedule, platform);
        if (!pinned) {
            ++exitCodes[run.exitCode];
            helpShown += platform.messageBoxes.empty() ? 0 : 1;
        }
        for (const Violation& v : CheckRun(schedule, platform, run)) {
            if (pinned && v.property != *pinned) continue;
            pinned = v.property;
            RC_FAIL(std::string("property ") + Name(v.property) + ": " + v.message);
        }
    };
    const SearchOutcome outcome =
        RunSearch("ScheduleSearch/EveryScheduleKeepsEveryPromise/" + std::to_string(codePage),
                  kSeed + codePage, kSchedules, property);
    if (!outcome.held) {
        ADD_FAILURE() << outcome.report;
        return;
    }
    std::cout << "schedule search, code page " << codePage << ": " << outcome.cases
              << " schedules from seed " << outcome.seed
              << ", every property held; the help opened in " << helpShown << "; exit codes:";
    for (const auto& [code, count] : exitCodes) std::cout << " " << code << " x" << count;
    std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(CodePages, ScheduleSearch, ::testing::Values(936u, 1252u, 65001u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "CodePage" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tipball::search
