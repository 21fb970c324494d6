#include "CallPlan.h"

#include <shellapi.h>

std::uint32_t CountCall(CallPlan& plan, DWORD nim) {
    return ++plan.counts[nim];
}

bool PlannedAnswer(const CallPlan& plan, DWORD nim, std::uint32_t number, TrayIcons& icons,
                   IconKey key, TrayAnswer& answer) {
    const auto found = plan.faults.find({nim, number});
    if (found == plan.faults.end() || icons.fixedAnswer) return false;
    if (found->second == CallPlan::Fault::Refuse) {
        answer = {FALSE, "refused"};
        return true;
    }
    // Taken but answered FALSE, as a reply that timed out; an add of an icon held fails anyway,
    // and a shell that refuses every add takes none.
    if (nim != NIM_ADD || icons.refuseAll || icons.refuseNext > 0) return false;
    answer = {FALSE, icons.up.insert(key).second ? "takefalse" : "shell"};
    return true;
}

bool HoldPlanned(const CallPlan& plan, DWORD nim, std::uint32_t number) {
    return plan.holds.count({nim, number}) != 0;
}

bool HoldBeforePlanned(const CallPlan& plan, DWORD nim, std::uint32_t number) {
    return plan.holdsBefore.count({nim, number}) != 0;
}
