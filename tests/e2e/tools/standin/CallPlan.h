// What a replay of the search's schedules plans for the calls to come, by their number among
// the calls of their kind since `plan reset`: which answers to hold, which calls to refuse.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <utility>

#include "TrayIcons.h"

struct CallPlan {
    enum class Fault { Refuse, TakeFalse };
    using CallKey = std::pair<DWORD, std::uint32_t>;  // (NIM code, its number from 1)
    std::map<DWORD, std::uint32_t> counts;
    std::set<CallKey> holds;        // held once the call is carried out
    std::set<CallKey> holdsBefore;  // held before it is carried out
    std::map<CallKey, Fault> faults;
    // A slow shell: the call waits that many ms before it is carried out.
    std::map<CallKey, std::uint32_t> slow;
    // A busy shell: the add answers FALSE and is carried out that many ms later, or before the
    // next call of its window, whichever comes first.
    std::map<CallKey, std::uint32_t> late;
    // The clipboard's owner holds its WM_DESTROYCLIPBOARD while the test acts.
    bool holdClipboard = false;
};

// Counts the call; its number among the calls of its kind.
std::uint32_t CountCall(CallPlan& plan, DWORD nim);

// The answer a planned fault gives this call (the icons changed as that fault changes them),
// or none when no fault is planned for it.
bool PlannedAnswer(const CallPlan& plan, DWORD nim, std::uint32_t number, TrayIcons& icons,
                   IconKey key, TrayAnswer& answer);

bool HoldPlanned(const CallPlan& plan, DWORD nim, std::uint32_t number);
bool HoldBeforePlanned(const CallPlan& plan, DWORD nim, std::uint32_t number);
// How long the shell takes over this call before carrying it out (0: no time).
std::uint32_t SlowPlanned(const CallPlan& plan, DWORD nim, std::uint32_t number);
