#include "Schedule.h"

#include <algorithm>

#include "../common/Clock.h"

namespace {

using tipball::win32::UniqueKernelHandle;

constexpr DWORD kCrowdedPollMs = 10;
constexpr UINT kKilledExitCode = 1;

bool Running(const Child& c) {
    return c.created && !c.exited;
}

void StartChild(Child& c, const LaunchOptions& options) {
    STARTUPINFOW si = {sizeof si};
    if (options.setShow) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(options.show);
    }
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> cmd(c.entry.cmdline.begin(), c.entry.cmdline.end());
    cmd.push_back(L'\0');  // CreateProcessW may write into the buffer
    c.started = true;
    c.tStart = QpcMs();
    c.created = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               options.cwd.empty() ? nullptr : options.cwd.c_str(), &si, &pi) != 0;
    if (!c.created) {
        c.error = GetLastError();
        return;
    }
    UniqueKernelHandle thread(pi.hThread);  // only the process is waited for
    c.process.reset(pi.hProcess);
    c.pid = pi.dwProcessId;
}

// Records every child that has ended since the last look.
void CollectExits(std::vector<Child>& children) {
    for (Child& c : children) {
        if (!Running(c) || WaitForSingleObject(c.process.get(), 0) != WAIT_OBJECT_0) continue;
        c.tEnd = QpcMs();
        c.exited = true;
        GetExitCodeProcess(c.process.get(), &c.exitCode);
    }
}

// Sleeps until a running child ends or waitMs passes.
void WaitAny(const std::vector<Child>& children, DWORD waitMs) {
    std::vector<HANDLE> running;
    for (const Child& c : children)
        if (Running(c)) running.push_back(c.process.get());
    if (running.empty()) {
        Sleep(waitMs);  // nothing to wait for until the next start is due
        return;
    }
    if (running.size() > MAXIMUM_WAIT_OBJECTS) {  // too many for one wait: poll the first ones
        running.resize(MAXIMUM_WAIT_OBJECTS);
        waitMs = std::min<DWORD>(waitMs, kCrowdedPollMs);
    }
    WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, waitMs);
}

}  // namespace

bool RunAll(std::vector<Child>& children, const LaunchOptions& options, double t0) {
    for (;;) {
        double now = QpcMs() - t0;
        double nextStart = -1;
        for (Child& c : children) {
            if (c.started) continue;
            if (c.entry.offsetMs <= now) {
                StartChild(c, options);
            } else if (nextStart < 0 || c.entry.offsetMs < nextStart) {
                nextStart = c.entry.offsetMs;
            }
        }
        CollectExits(children);
        bool allStarted = nextStart < 0;
        bool anyRunning = std::any_of(children.begin(), children.end(), Running);
        if (allStarted && !anyRunning) return false;
        now = QpcMs() - t0;
        if (now >= options.timeoutMs) return true;
        double until =
            allStarted ? options.timeoutMs : std::min<double>(nextStart, options.timeoutMs);
        WaitAny(children, static_cast<DWORD>(std::max(1.0, until - now)));
    }
}

void KillRunning(std::vector<Child>& children) {
    for (Child& c : children) {
        if (Running(c)) c.killed = TerminateProcess(c.process.get(), kKilledExitCode) != 0;
    }
}
