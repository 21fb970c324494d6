// showstate.exe OUTFILE [args...]
// A child for the program under test to start: reports how it was started (GetStartupInfoW's
// dwFlags and wShowWindow, the raw command line, argv, working directory, the error mode it
// inherited) to OUTFILE as JSON, then exits 0. GUI subsystem, so starting it creates no console.
// Exit codes: 0 reported, 2 no OUTFILE, 3 report not written.
#include <windows.h>

#include <string>
#include <vector>

#include "common/Args.h"
#include "common/Clock.h"
#include "common/Files.h"
#include "common/Json.h"

namespace {

constexpr DWORD kCwdUnits = MAX_PATH * 4;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    if (args.size() < 2) return 2;
    STARTUPINFOW si = {sizeof si};
    GetStartupInfoW(&si);
    std::vector<std::string> argv;
    for (const std::wstring& arg : args) argv.push_back(JsonQuote(arg));
    wchar_t cwd[kCwdUnits] = {};
    GetCurrentDirectoryW(kCwdUnits, cwd);

    JsonObject o;
    o.Real("t", QpcMs())
        .Num("pid", GetCurrentProcessId())
        .Num("flags", si.dwFlags)
        .Num("show", si.wShowWindow)
        .Str("cmdline", GetCommandLineW())
        .Raw("argv", JsonArray(argv))
        .Str("cwd", cwd)
        .Boolean("console", GetConsoleWindow() != nullptr)
        .Num("error_mode", GetErrorMode());
    return WriteFileAtomic(args[1], o.Text()) ? 0 : 3;
}
