// The one enumeration's copies slice: a newer copy started at every point of an older copy's
// run, for each road of either and each order at the tie.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "search/EnumerationSlices.h"
#include "world/CopiesEnumeration.h"
#include "world/World.h"
#include "world/WorldCode.h"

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
    std::size_t worlds = 0, notStarted = 0, unread = 0;
    options.ran = [&](const World& w, const WorldRun& run) {
        if (w.copies.size() < 2) return;
        ++worlds;
        // The newer copy started, at that point.
        if (!run.copies[1].started && notStarted++ == 0) {
            ADD_FAILURE() << "the newer copy never started:\n" << w;
        }
        // The line a failure prints reads back as this world.
        const std::string line = Encode(w);
        World back;
        if ((!Decode(line, back) || Encode(back) != line) && unread++ == 0) {
            ADD_FAILURE() << "the world's line does not read back as it: " << line;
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

// Pruning drops a world only where another, already run, reached the same fingerprint, every
// copy's, at the point where its last placement comes. With pruning off, each world it would
// drop must end exactly as the one it keeps (every copy's records and end, the shell's icons,
// the broken promises), and no world may break a promise. Two placements on the plain balloon:
// a newer copy's start, and a happening or another start at every point of either copy's run.
// Split into blocks of neighbouring first starts, so that the runner runs the parts side by
// side; each part audits what pruning would drop within it.
constexpr int kAuditParts = 6;
constexpr std::uint64_t kFirstStartsInAPart = 13;  // of 74

class CopiesEnumerationPruning : public ::testing::TestWithParam<int> {};

TEST_P(CopiesEnumerationPruning, DropsNoFailure) {
    search::EnumerationOptions options = CopiesOptions();
    options.depth = 2;
    options.audit = true;
    options.stopAtFailure = false;
    options.starts = {NewerRoads().at(0)};
    options.firstFrom = static_cast<std::uint64_t>(GetParam()) * kFirstStartsInAPart;
    if (GetParam() + 1 < kAuditParts) options.firstTo = options.firstFrom + kFirstStartsInAPart;
    const search::NewerRoad older = OlderRoads().at(0);
    const search::EnumerationTally tally = search::Enumerate(OlderWorld(1252, older.road), options);
    std::size_t shown = 0;
    for (const search::Failure& f : tally.failures) {
        if (shown++ < 3) ADD_FAILURE() << search::Report(f);
    }
    EXPECT_EQ(tally.failures.size(), 0u);
    for (const std::string& m : tally.auditMismatches) ADD_FAILURE() << m;
    std::cout << "pruning audit of worlds, code page 1252, part " << GetParam() << " of "
              << kAuditParts << ", older road \"" << older.name << "\": " << search::Counts(tally)
              << "; " << tally.audited
              << " worlds pruning would drop, each ended as the one it keeps: "
              << (tally.auditMismatches.empty() ? "yes" : "no") << "\n";
    // Something to drop: a newer copy started at two points its older copy passes alike.
    EXPECT_GT(tally.audited, 100u);
}

INSTANTIATE_TEST_SUITE_P(PlainBalloonRoad, CopiesEnumerationPruning,
                         ::testing::Range(0, kAuditParts),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "CodePage1252_Part" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tipball::world
