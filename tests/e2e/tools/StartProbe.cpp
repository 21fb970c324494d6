// start_probe.exe [anything]
// A click command that counts its starts: each start appends one JSON line (its pid, its time
// and its raw command line) to the file beside it named after itself with ".starts" added, then
// exits 0. It needs no argument, so it can stand in for a command the program builds itself
// (the demonstration's %windir%\Notepad.exe). Exit code 3: the line could not be written.
#include <windows.h>

#include <string>

#include "common/Clock.h"
#include "common/Files.h"
#include "common/Json.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    wchar_t self[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return 3;
    const std::wstring path = std::wstring(self, length) + L".starts";
    JsonObject o;
    o.Real("t", QpcMs()).Num("pid", GetCurrentProcessId()).Str("cmdline", GetCommandLineW());
    // Appends only: starts that overlap each write a whole line of their own.
    const tipball::win32::UniqueFile file = OpenOwnedFile(path, FILE_APPEND_DATA, OPEN_ALWAYS);
    return file && WriteAll(file.get(), o.Text() + "\n") ? 0 : 3;
}
