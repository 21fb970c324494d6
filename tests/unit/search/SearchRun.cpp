#include "search/SearchRun.h"

#include <rapidcheck.h>

#include <cstdlib>
#include <sstream>

namespace tipball::search {

SearchOutcome RunSearch(const std::string& id, std::uint64_t seed, int count,
                        const std::function<void()>& property) {
    rc::detail::Configuration defaults;
    defaults.testParams.seed = seed;
    defaults.testParams.maxSuccess = count;
    const char* given = std::getenv("RC_PARAMS");
    const rc::detail::Configuration config =
        rc::detail::configFromString(given ? given : "", defaults);
    const rc::detail::TestMetadata metadata{id, id};
    // Quiet: the caller reports what the search found, with the seed it ran from.
    struct Quiet final : rc::detail::TestListener {
        void onTestCaseFinished(const rc::detail::CaseDescription&) override {}
        void onShrinkTried(const rc::detail::CaseDescription&, bool) override {}
        void onTestFinished(const rc::detail::TestMetadata&,
                            const rc::detail::TestResult&) override {}
    } quiet;
    const rc::detail::TestResult result =
        rc::detail::checkTestable(property, metadata, config.testParams, quiet, config.reproduce);
    SearchOutcome out;
    out.seed = config.testParams.seed;
    if (result.is<rc::detail::SuccessResult>()) {
        out.held = true;
        out.cases = result.get<rc::detail::SuccessResult>().numSuccess;
        return out;
    }
    std::ostringstream report;
    rc::detail::printResultMessage(result, report);
    if (result.is<rc::detail::FailureResult>()) {
        rc::detail::Configuration again = config;
        again.reproduce[metadata.id] = result.get<rc::detail::FailureResult>().reproduce;
        report << "\nThe search again: RC_PARAMS=\"seed=" << config.testParams.seed
               << " max_success=" << config.testParams.maxSuccess
               << "\"; this case alone: RC_PARAMS=\"" << rc::detail::configToMinimalString(again)
               << "\"";
    }
    out.report = report.str();
    return out;
}

}  // namespace tipball::search
