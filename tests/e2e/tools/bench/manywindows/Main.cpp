// many_windows.exe COUNT SECONDS REPORTFILE
// Puts COUNT hidden top-level windows with assorted captions (see captions.h) on the desktop,
// writes REPORTFILE (JSON: pid, count, first hwnd, qpc time) once they all exist, then keeps
// them for SECONDS or until one of them gets WM_CLOSE. One process owns them all, as a busy
// desktop's other programs would: every caption a census reads crosses into the wineserver.
// Exit codes: 0 done, 1 a window could not be made, 2 bad arguments, 3 report not written.
#include <windows.h>

#include <vector>

#include "../../common/Args.h"
#include "../../common/Clock.h"
#include "../../common/Files.h"
#include "../../common/Json.h"
#include "../../common/Numbers.h"
#include "captions.h"

namespace {

constexpr wchar_t kClass[] = L"BenchCrowdWindow";
constexpr UINT_PTR kTimer = 1;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE || msg == WM_TIMER) {
        PostQuitMessage(0);  // the windows go with the process
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    std::uint32_t count, seconds;
    if (args.size() != 4 || !ParseU32(args[1], count) || !ParseU32(args[2], seconds)) return 2;

    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    if (!RegisterClassExW(&wc)) return 1;
    std::vector<HWND> windows;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Never shown: like the program's own windows, they exist only for the census.
        HWND hwnd = CreateWindowExW(0, kClass, crowd_caption(i).c_str(), WS_POPUP, 0, 0, 10, 10,
                                    nullptr, nullptr, instance, nullptr);
        if (!hwnd) return 1;
        windows.push_back(hwnd);
    }
    HWND timer_owner = windows.empty() ? nullptr : windows.front();
    if (timer_owner) SetTimer(timer_owner, kTimer, seconds * 1000, nullptr);

    JsonObject report;
    report.Num("pid", GetCurrentProcessId())
        .Num("count", static_cast<long long>(windows.size()))
        .Num("first_hwnd", static_cast<long long>(reinterpret_cast<UINT_PTR>(timer_owner)))
        .Real("t", QpcMs());
    if (!WriteFileAtomic(args[3], report.Text())) return 3;

    if (!timer_owner) {
        Sleep(seconds * 1000);
        return 0;
    }
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}
