// A world of several copies for the replay with real processes under Wine: each copy's facts on
// the fake, and how each start and each happening is tied to an event the harness sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/Export.h"
#include "world/World.h"

namespace tipball::world {

// A shell call as the stand-in numbers it: the nth of its message over every copy's calls.
using GlobalCall = search::OpenCall;

struct WorldStep {
    std::size_t copy = 0;          // whose event the step waits for, and whom its happening reaches
    search::Step step;             // in that copy's own numbering of its calls
    GlobalCall call;               // a Call anchor, as the stand-in numbers it
    std::vector<GlobalCall> open;  // the copy's held calls under way then
    bool operator==(const WorldStep& o) const {
        return copy == o.copy && step.number == o.step.number &&
               step.anchor.kind == o.step.anchor.kind && call == o.call && open == o.open &&
               step.happening.has_value() == o.step.happening.has_value() &&
               (!step.happening || step.happening->kind == o.step.happening->kind);
    }
};

struct WorldFault {
    std::size_t copy = 0;
    search::PlannedFault fault;  // its nth over every copy's calls of that message
    bool operator==(const WorldFault& o) const {
        return copy == o.copy && fault.message == o.fault.message && fault.nth == o.fault.nth &&
               fault.rule == o.fault.rule;
    }
};

// What a world did, as both sides can tell it: each copy's facts, the clipboard's last text.
struct WorldFacts {
    std::vector<search::Outcome> copies;
    std::optional<std::string> clipboardText;
    std::uint32_t ms = 0;  // the world's time from its start to its end
    // For each copy, the shell's restarts that another copy's happenings brought while it ran:
    // the broadcast reaches it too (for the sample's choice; not compared).
    std::vector<int> othersRestarts;
};

bool SameFacts(const WorldFacts& a, const WorldFacts& b);

struct WorldPlan {
    std::vector<WorldStep> steps;
    std::vector<WorldFault> faults;
    // Each copy as the replay plays it; a later copy's start is one of the steps.
    World variant;
    WorldFacts facts;  // the variant's on the fake
};

struct WorldExport {
    World world;
    WorldFacts facts;
    std::optional<WorldPlan> plan;  // none: dropped
    std::string dropped, category;
};

// Runs the world on the fake and, where every start and happening can be tied to an event the
// harness sees without changing what the copies did however Wine times them, the replay's plan.
// A world of one copy started at once is a schedule, held to the single program's checks.
WorldExport PrepareWorld(const World& world);

// Its key is the world's line (world/WorldCode.h); `name` says where it was drawn.
std::string Json(const WorldExport& e, const std::string& name);

}  // namespace tipball::world
