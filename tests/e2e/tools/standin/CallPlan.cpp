#include "CallPlan.h"

#include <shellapi.h>

std::uint32_t CountCall(CallPlan& plan, DWORD nim) {
    return ++plan.counts[nim];
}

bool PlannedAnswer(const CallPlan& plan, DWORD nim, std::uint32_t number, TrayIcons& icons,
                   IconKey key, TrayAnswer& answer) {
    if (icons.fixedAnswer) return false;
    const auto found = plan.faults.find({nim, number});
    // A refusal comes first: a shell that refuses an add takes nothing, now or later.
    if (found != plan.faults.end() && found->second == CallPlan::Fault::Refuse) {
        answer = {FALSE, "refused"};
        return true;
    }
    // Neither a late add nor one answered FALSE is taken by a shell that refuses every add.
    if (nim != NIM_ADD || icons.refuseAll || icons.refuseNext > 0) return false;
    const auto late = plan.late.find({nim, number});
    if (late != plan.late.end()) {
        // Answered FALSE now, carried out later as any add: refused then if the icon is held.
        icons.late.push_back({key, GetTickCount64() + late->second});
        answer = {FALSE, "late"};
        return true;
    }
    if (found == plan.faults.end()) return false;
    // Taken but answered FALSE, as a reply that timed out; an add of an icon held fails anyway.
    answer = {FALSE, icons.up.insert(key).second ? "takefalse" : "shell"};
    return true;
}

bool HoldPlanned(const CallPlan& plan, DWORD nim, std::uint32_t number) {
    return plan.holds.count({nim, number}) != 0;
}

bool HoldBeforePlanned(const CallPlan& plan, DWORD nim, std::uint32_t number) {
    return plan.holdsBefore.count({nim, number}) != 0;
}

std::uint32_t SlowPlanned(const CallPlan& plan, DWORD nim, std::uint32_t number) {
    const auto found = plan.slow.find({nim, number});
    return found == plan.slow.end() ? 0 : found->second;
}
