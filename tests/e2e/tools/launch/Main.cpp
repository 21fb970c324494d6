// launch.exe [--kill] [--show N] [--cwd DIR] PLANFILE RESULTFILE [TIMEOUT_MS]
// Starts each command line of PLANFILE at its offset with CreateProcessW (the exact command
// line, no handle inheritance), waits for all of them up to TIMEOUT_MS (default 30000, counted
// from the launcher's start) and writes RESULTFILE as JSON. Times are qpc ms, the clock the
// stand-in shell logs with. Processes still running at the timeout are reported, and killed
// only with --kill. --show sets STARTF_USESHOWWINDOW with wShowWindow = N for every child.
// A GUI program, so children start without a console, as from the desktop.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "../common/Args.h"
#include "../common/Clock.h"
#include "../common/Files.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "plan.h"

namespace {

struct Options {
    bool kill = false;
    bool set_show = false;
    std::uint32_t show = 0;
    std::wstring cwd;
    std::wstring plan, result;
    std::uint32_t timeout_ms = 30000;
};

struct Child {
    LaunchEntry entry;
    bool started = false;
    bool created = false;
    DWORD error = 0;
    double t_start = 0, t_end = 0;
    tipball::win32::UniqueKernelHandle process;
    DWORD pid = 0;
    bool exited = false;
    DWORD exit_code = 0;
    bool killed = false;
};

bool parse_options(const std::vector<std::wstring>& args, Options& o) {
    std::vector<std::wstring> pos;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == L"--kill") {
            o.kill = true;
        } else if (args[i] == L"--show" && i + 1 < args.size()) {
            o.set_show = ParseU32(args[++i], o.show);
            if (!o.set_show) return false;
        } else if (args[i] == L"--cwd" && i + 1 < args.size()) {
            o.cwd = args[++i];
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() < 2 || pos.size() > 3) return false;
    o.plan = pos[0];
    o.result = pos[1];
    return pos.size() < 3 || ParseU32(pos[2], o.timeout_ms);
}

void start_child(Child& c, const Options& o) {
    STARTUPINFOW si = {sizeof si};
    if (o.set_show) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(o.show);
    }
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> cmd(c.entry.cmdline.begin(), c.entry.cmdline.end());
    cmd.push_back(L'\0');  // CreateProcessW may write into the buffer
    c.started = true;
    c.t_start = QpcMs();
    c.created = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               o.cwd.empty() ? nullptr : o.cwd.c_str(), &si, &pi) != 0;
    if (!c.created) {
        c.error = GetLastError();
        return;
    }
    CloseHandle(pi.hThread);
    c.process.reset(pi.hProcess);
    c.pid = pi.dwProcessId;
}

// Records every child that has ended since the last look.
void collect_exits(std::vector<Child>& children) {
    for (Child& c : children) {
        if (!c.created || c.exited || WaitForSingleObject(c.process.get(), 0) != WAIT_OBJECT_0)
            continue;
        c.t_end = QpcMs();
        c.exited = true;
        GetExitCodeProcess(c.process.get(), &c.exit_code);
    }
}

// Sleeps until a running child ends or wait_ms passes.
void wait_any(const std::vector<Child>& children, DWORD wait_ms) {
    std::vector<HANDLE> running;
    for (const Child& c : children)
        if (c.created && !c.exited) running.push_back(c.process.get());
    if (running.empty()) {
        Sleep(wait_ms);
        return;
    }
    if (running.size() > MAXIMUM_WAIT_OBJECTS) {  // too many for one wait: poll the first ones
        running.resize(MAXIMUM_WAIT_OBJECTS);
        wait_ms = std::min<DWORD>(wait_ms, 10);
    }
    WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, wait_ms);
}

// Runs the schedule; returns true if the timeout cut it short.
bool run_all(std::vector<Child>& children, const Options& o, double t0) {
    for (;;) {
        double now = QpcMs() - t0;
        double next_start = -1;
        for (Child& c : children) {
            if (c.started) continue;
            if (c.entry.offset_ms <= now) {
                start_child(c, o);
            } else if (next_start < 0 || c.entry.offset_ms < next_start) {
                next_start = c.entry.offset_ms;
            }
        }
        collect_exits(children);
        bool all_started = next_start < 0;
        bool any_running = std::any_of(children.begin(), children.end(),
                                       [](const Child& c) { return c.created && !c.exited; });
        if (all_started && !any_running) return false;
        now = QpcMs() - t0;
        if (now >= o.timeout_ms) return true;
        double until = all_started ? o.timeout_ms : std::min<double>(next_start, o.timeout_ms);
        wait_any(children, static_cast<DWORD>(std::max(1.0, until - now)));
    }
}

// Every entry has every key, null where it does not apply, so readers need no special cases.
std::string child_json(std::size_t index, const Child& c) {
    JsonObject o;
    o.Num("index", static_cast<long long>(index))
        .Num("offset", c.entry.offset_ms)
        .Str("cmdline", c.entry.cmdline)
        .Boolean("started", c.started)
        .Boolean("created", c.created);
    if (c.started) {
        o.Real("t_start", c.t_start);
    } else {
        o.Null("t_start");
    }
    if (c.created) {
        o.Null("error").Num("pid", c.pid);
    } else {
        o.Num("error", c.error).Null("pid");
    }
    o.Boolean("running", c.created && !c.exited).Boolean("killed", c.killed);
    if (c.exited) {
        o.Num("exit_code", c.exit_code).Real("t_end", c.t_end);
    } else {
        o.Null("exit_code").Null("t_end");
    }
    return o.Text();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    double t0 = QpcMs();
    Options o;
    if (!parse_options(CommandLineArgs(), o)) return 2;
    std::string bytes;
    std::vector<LaunchEntry> entries;
    if (!ReadWholeFile(o.plan, bytes) || !parse_plan(bytes, entries)) return 3;
    std::vector<Child> children(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) children[i].entry = entries[i];

    bool timed_out = run_all(children, o, t0);
    if (o.kill) {
        for (Child& c : children) {
            if (c.created && !c.exited) c.killed = TerminateProcess(c.process.get(), 1) != 0;
        }
    }

    std::vector<std::string> items;
    for (std::size_t i = 0; i < children.size(); ++i) items.push_back(child_json(i, children[i]));
    JsonObject out;
    out.Real("t0", t0)
        .Num("timeout_ms", o.timeout_ms)
        .Boolean("timed_out", timed_out)
        .Raw("processes", JsonArray(items))
        .Real("t_done", QpcMs());
    return WriteFileAtomic(o.result, out.Text()) ? 0 : 4;
}
