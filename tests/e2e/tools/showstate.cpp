// showstate.exe OUTFILE [args...]
// A child for the program under test to start: reports how it was started (GetStartupInfoW's
// dwFlags and wShowWindow, the raw command line, argv, working directory, the error mode it
// inherited) to OUTFILE as JSON, then exits 0. GUI subsystem, so starting it creates no console.
#include <windows.h>

#include <vector>

#include "common/args.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/json.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = command_line_args();
    if (args.size() < 2) return 2;
    STARTUPINFOW si = {sizeof si};
    GetStartupInfoW(&si);
    std::vector<std::string> argv;
    for (const std::wstring& a : args) argv.push_back(json_quote(a));
    wchar_t cwd[MAX_PATH * 4] = {};
    GetCurrentDirectoryW(MAX_PATH * 4, cwd);

    JsonObject o;
    o.real("t", qpc_ms())
        .num("pid", GetCurrentProcessId())
        .num("flags", si.dwFlags)
        .num("show", si.wShowWindow)
        .str("cmdline", GetCommandLineW())
        .raw("argv", json_array(argv))
        .str("cwd", cwd)
        .boolean("console", GetConsoleWindow() != nullptr)
        .num("error_mode", GetErrorMode());
    return write_file_atomic(args[1], o.text()) ? 0 : 3;
}
