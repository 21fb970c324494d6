#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <iostream>
#include <map>
#include <optional>
#include <tuple>

#include "search/Enumerate.h"
#include "search/SearchRun.h"
#include "world/Generate.h"
#include "world/HandOver.h"

namespace tipball::world {
namespace {

// What the unit run draws of each kind, in each code page, from a fixed seed of its own so that
// it is the same every time; RC_PARAMS overrides either ("max_success=100000", "seed=..."), as
// scripts/search.sh does. 5000 worlds of one copy a code page find every fault planted so far
// that 20,000 of one code page found, the rarest after 3,690; 1500 of several copies find every
// break of the hand-over tried so far, the rarest after some hundreds.
struct Searched {
    const Draw& (*draw)();
    int count;
    std::uint64_t seed;
};
const Searched kSearched[] = {
    {OneCopy, 5000, 20261224},
    {Copies, 1500, 20270102},
};

// gtest names a failing test with its parameter: the draw's name, not its bytes.
void PrintTo(const Searched& searched, std::ostream* out) {
    *out << searched.draw().name;
}

class Search : public ::testing::TestWithParam<std::tuple<Searched, unsigned>> {};

// Draws worlds, runs every copy of each on one fake desktop and checks every promise: each
// copy's own and those across copies. On a failure rapidcheck shrinks the world to the smallest
// one that still breaks the same promise.
TEST_P(Search, EveryWorldKeepsEveryPromise) {
    // Named, not bound: a lambda cannot capture a structured binding in C++17.
    const Searched& searched = std::get<0>(GetParam());
    const unsigned codePage = std::get<1>(GetParam());
    const Draw& draw = searched.draw();
    // The first failure names the promise; shrinking keeps to it, so that the world shown is
    // the smallest that breaks that one, not whichever breaks anything.
    std::optional<std::pair<Promise, search::Property>> pinned;
    std::map<std::uint32_t, int> exitCodes;
    int helpShown = 0, forceEnded = 0;
    const auto property = [&] {
        const World world = *Worlds(codePage, draw);
        const WorldRun run = RunWorld(world);
        if (!pinned) {
            for (const CopyOutcome& c : run.copies) {
                if (!c.started) continue;
                helpShown += c.platform->messageBoxes.empty() ? 0 : 1;
                if (c.forceEnded) {
                    ++forceEnded;
                } else {
                    ++exitCodes[c.run.exitCode];
                }
            }
        }
        for (const Broken& b : CheckWorld(world, run)) {
            const auto which = std::make_pair(b.promise, b.property);
            if (pinned && which != *pinned) continue;
            pinned = which;
            // The text every failure prints, with the command that runs this world alone.
            RC_FAIL(search::Report({world, b}));
        }
    };
    const std::string id = std::string("Search/EveryWorldKeepsEveryPromise/") + draw.name +
                           "CodePage" + std::to_string(codePage);
    const search::SearchOutcome outcome =
        search::RunSearch(id, searched.seed + codePage, searched.count, property);
    if (!outcome.held) {
        ADD_FAILURE() << outcome.report;
        return;
    }
    std::cout << draw.name << " search, code page " << codePage << ": " << outcome.cases
              << " worlds from seed " << outcome.seed << ", every promise held; the help opened in "
              << helpShown << " copies, " << forceEnded << " ended by force; exit codes:";
    for (const auto& [code, count] : exitCodes) std::cout << " " << code << " x" << count;
    std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(Draws, Search,
                         ::testing::Combine(::testing::ValuesIn(kSearched),
                                            ::testing::Values(936u, 1252u, 65001u)),
                         [](const ::testing::TestParamInfo<std::tuple<Searched, unsigned>>& info) {
                             return std::string(std::get<0>(info.param).draw().name) + "CodePage" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tipball::world
