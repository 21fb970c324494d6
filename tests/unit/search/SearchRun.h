// How the unit run's searches run rapidcheck: a fixed count and seed, which RC_PARAMS overrides,
// and a failure reported with the commands that run the search, or the failing case alone, again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tipball::search {

struct SearchOutcome {
    bool held = false;
    int cases = 0;  // how many held, when all did
    std::uint64_t seed = 0;
    std::string report;  // on a failure: the shrunk case, what it broke, how to run it again
};

// Runs the property (which draws its case and fails with RC_FAIL) `count` times from `seed`,
// unless RC_PARAMS says otherwise; `id` names the test in the commands printed.
SearchOutcome RunSearch(const std::string& id, std::uint64_t seed, int count,
                        const std::function<void()>& property);

}  // namespace tipball::search
