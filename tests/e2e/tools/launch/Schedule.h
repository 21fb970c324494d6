// Starts the plan's command lines at their offsets and follows them until they end.
#pragma once

#include <windows.h>

#include <vector>

#include "Options.h"
#include "Plan.h"
#include "platform/win32/UniqueAny.h"

struct Child {
    LaunchEntry entry;
    bool started = false;
    bool created = false;
    DWORD error = 0;
    double tStart = 0, tEnd = 0;
    tipball::win32::UniqueKernelHandle process;
    DWORD pid = 0;
    bool exited = false;
    DWORD exitCode = 0;
    bool killed = false;
};

// Runs the schedule from t0 (qpc ms) until every child has ended or the timeout, counted
// from t0, passes; true if the timeout cut it short.
bool RunAll(std::vector<Child>& children, const LaunchOptions& options, double t0);

// Terminates the children still running, noting which it killed.
void KillRunning(std::vector<Child>& children);
