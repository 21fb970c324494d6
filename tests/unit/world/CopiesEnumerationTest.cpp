// The one enumeration's copies slice: a newer copy started at every point of an older copy's
// run, for each road of either and each order at the tie.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "search/EnumerationSlices.h"
#include "world/CopiesEnumeration.h"
#include "world/World.h"

namespace tipball::world {
namespace {

// Each code page's worlds are split by the older copy's road, so that the runner runs the
// parts side by side.
struct Part {
    unsigned codePage;
    std::size_t older;
};

void PrintTo(const Part& p, std::ostream* out) {
    *out << "code page " << p.codePage << ", older road " << p.older;
}

class CopiesEnumeration : public ::testing::TestWithParam<Part> {};

TEST_P(CopiesEnumeration, ASecondCopyStartedAtEveryPointOfTheFirstsRunKeepsThePromises) {
    const Part p = GetParam();
    const search::NewerRoad older = OlderRoads().at(p.older);
    search::EnumerationOptions options = CopiesOptions();
    std::size_t worlds = 0, notStarted = 0;
    options.ran = [&](const World& w, const WorldRun& run) {
        if (w.copies.size() < 2) return;
        ++worlds;
        // The newer copy started, at that point.
        if (!run.copies[1].started && notStarted++ == 0) {
            ADD_FAILURE() << "the newer copy never started:\n" << w;
        }
    };
    const search::EnumerationTally tally =
        search::Enumerate(OlderWorld(p.codePage, older.road), options);
    for (const search::Failure& f : tally.failures) ADD_FAILURE() << search::Report(f);
    // Each point of the older road's run, for each newer road and each order at the tie.
    EXPECT_GT(worlds, 10u * NewerRoads().size() * 2) << older.name;
    std::cout << "copies enumeration, code page " << p.codePage << ", older road \"" << older.name
              << "\": " << worlds << " worlds (" << search::Counts(tally)
              << "), every promise held: " << (tally.failures.empty() ? "yes" : "no") << "\n";
}

std::vector<Part> Parts() {
    std::vector<Part> parts;
    for (const unsigned codePage : {936u, 1252u, 65001u}) {
        for (std::size_t older = 0; older < OlderRoads().size(); ++older) {
            parts.push_back({codePage, older});
        }
    }
    return parts;
}

INSTANTIATE_TEST_SUITE_P(CodePages, CopiesEnumeration, ::testing::ValuesIn(Parts()),
                         [](const ::testing::TestParamInfo<Part>& info) {
                             return "CodePage" + std::to_string(info.param.codePage) +
                                    "_OlderRoad" + std::to_string(info.param.older);
                         });

}  // namespace
}  // namespace tipball::world
