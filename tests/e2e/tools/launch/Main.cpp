// launch.exe [--kill] [--show N] [--cwd DIR] [--env NAME=VALUE]... PLANFILE RESULTFILE
//            [TIMEOUT_MS]
// Starts each command line of PLANFILE at its offset with CreateProcessW (the exact command
// line, no handle inheritance), waits for all of them up to TIMEOUT_MS (default 30000, counted
// from the launcher's start) and writes RESULTFILE as JSON. Times are qpc ms, the clock the
// stand-in shell logs with. Processes still running at the timeout are reported, and killed
// only with --kill. --show sets STARTF_USESHOWWINDOW with wShowWindow = N for every child;
// --env sets a variable in the environment every child inherits.
// A GUI program, so children start without a console, as from the desktop.
// Exit codes: 0 done, 2 bad arguments, 3 plan unreadable, 4 result not written.
#include <windows.h>

#include <string>
#include <vector>

#include "../common/Args.h"
#include "../common/Clock.h"
#include "../common/Files.h"
#include "Options.h"
#include "Plan.h"
#include "Report.h"
#include "Schedule.h"

namespace {

constexpr int kDone = 0;
constexpr int kBadArguments = 2;
constexpr int kBadPlan = 3;
constexpr int kResultNotWritten = 4;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    double t0 = QpcMs();
    LaunchOptions options;
    if (!ParseOptions(CommandLineArgs(), options)) return kBadArguments;
    for (const auto& [name, value] : options.env) {
        if (!SetEnvironmentVariableW(name.c_str(), value.c_str())) return kBadArguments;
    }
    std::string bytes;
    std::vector<LaunchEntry> entries;
    if (!ReadWholeFile(options.plan, bytes) || !ParsePlan(bytes, entries)) return kBadPlan;
    std::vector<Child> children(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) children[i].entry = entries[i];

    bool timedOut = RunAll(children, options, t0);
    if (options.kill) KillRunning(children);
    return WriteFileAtomic(options.result, ReportJson(children, options, t0, timedOut))
               ? kDone
               : kResultNotWritten;
}
