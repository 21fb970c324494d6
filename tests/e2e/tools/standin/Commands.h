// Runs one line of the command file; the commands are listed in Main.cpp.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "../common/LineLog.h"
#include "CallPlan.h"
#include "TrayIcons.h"
#include "platform/win32/UniqueAny.h"

// `hold add|delete`: the next call of that kind is answered and logged, but its reply waits
// until `release`, so its caller sits in Shell_NotifyIcon while the test sends it messages.
struct HeldReplies {
    bool add = false;     // armed for the next NIM_ADD
    bool remove = false;  // armed for the next NIM_DELETE
    int depth = 0;        // replies held now
    bool releaseAsked = false;
};

struct ShellState {
    LineLog log;
    tipball::win32::UniqueWindow tray;
    TrayIcons icons;
    HeldReplies held;
    CallPlan plan;
    // `watchboxes PID`: the dialog windows of that process, logged as they come and go.
    std::set<DWORD> boxPids;
    std::set<HWND> boxes;
    std::map<HWND, DWORD> boxOwners;
};

// Logs the dialogs of the watched process that appeared or went since the last look.
void WatchBoxes(ShellState& state);

void RunCommand(const std::string& line, ShellState& state);

// Whether a hold is armed for a call with this NIM_ code; it is then used up.
bool TakeHold(HeldReplies& held, DWORD nim);
