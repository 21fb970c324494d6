#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "world/HandOver.h"
#include "world/WorldGenerate.h"

namespace tipball::world {
namespace {

// The unit run draws this many worlds of two and three copies in each code page, from a fixed
// seed, so that it is the same every time; RC_PARAMS overrides either, as scripts/search.sh
// does. 1500 a code page finds every break of the hand-over tried so far (the closing notes
// list them), the rarest after some hundreds.
constexpr int kWorlds = 1500;
constexpr std::uint64_t kSeed = 20270102;

rc::detail::Configuration SearchConfiguration(unsigned codePage) {
    rc::detail::Configuration defaults;
    defaults.testParams.seed = kSeed + codePage;
    defaults.testParams.maxSuccess = kWorlds;
    const char* given = std::getenv("RC_PARAMS");
    return rc::detail::configFromString(given ? given : "", defaults);
}

class CopiesSearch : public ::testing::TestWithParam<unsigned> {};

// Draws worlds, runs every copy of each on one fake desktop and checks the hand-over's
// promises; a failure shrinks to the smallest world that breaks the same promise.
TEST_P(CopiesSearch, EveryWorldKeepsTheHandOversPromises) {
    const unsigned codePage = GetParam();
    const rc::detail::Configuration config = SearchConfiguration(codePage);
    std::optional<Promise> pinned;
    std::map<std::uint32_t, int> exitCodes;
    int forceEnded = 0;
    const auto property = [&] {
        const World world = *Worlds(codePage);
        const WorldRun run = RunWorld(world);
        if (!pinned) {
            for (const CopyOutcome& c : run.copies) {
                if (!c.started) continue;
                if (c.forceEnded) {
                    ++forceEnded;
                } else {
                    ++exitCodes[c.run.exitCode];
                }
            }
        }
        for (const Broken& b : CheckWorld(world, run)) {
            if (pinned && b.promise != *pinned) continue;
            pinned = b.promise;
            RC_FAIL(std::string("promise ") + std::to_string(static_cast<int>(b.promise)) + " " +
                    Name(b.promise) + ": " + b.message);
        }
    };
    const rc::detail::TestMetadata metadata{
        "CopiesSearch/EveryWorldKeepsTheHandOversPromises/" + std::to_string(codePage),
        "every world keeps the hand-over's promises"};
    struct Quiet final : rc::detail::TestListener {
        void onTestCaseFinished(const rc::detail::CaseDescription&) override {}
        void onShrinkTried(const rc::detail::CaseDescription&, bool) override {}
        void onTestFinished(const rc::detail::TestMetadata&,
                            const rc::detail::TestResult&) override {}
    } quiet;
    const rc::detail::TestResult result =
        rc::detail::checkTestable(property, metadata, config.testParams, quiet, config.reproduce);
    if (result.is<rc::detail::SuccessResult>()) {
        std::cout << "copies search, code page " << codePage << ": "
                  << result.get<rc::detail::SuccessResult>().numSuccess << " worlds from seed "
                  << config.testParams.seed << ", every promise held; " << forceEnded
                  << " copies ended by force; exit codes:";
        for (const auto& [code, count] : exitCodes) std::cout << " " << code << " x" << count;
        std::cout << "\n";
        return;
    }
    std::ostringstream report;
    rc::detail::printResultMessage(result, report);
    if (result.is<rc::detail::FailureResult>()) {
        rc::detail::Configuration again = config;
        again.reproduce[metadata.id] = result.get<rc::detail::FailureResult>().reproduce;
        report << "\nThe search again: RC_PARAMS=\"seed=" << config.testParams.seed
               << " max_success=" << config.testParams.maxSuccess
               << "\"; this world alone: RC_PARAMS=\"" << rc::detail::configToMinimalString(again)
               << "\"";
    }
    ADD_FAILURE() << report.str();
}

INSTANTIATE_TEST_SUITE_P(CodePages, CopiesSearch, ::testing::Values(936u, 1252u, 65001u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "CodePage" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tipball::world
