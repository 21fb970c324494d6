// many_windows.exe COUNT SECONDS REPORTFILE
// Puts COUNT hidden top-level windows with assorted captions (see Captions.h) on the desktop,
// writes REPORTFILE (JSON: pid, count, first hwnd, qpc time) once they all exist, then keeps
// them for SECONDS or until one of them gets WM_CLOSE. One process owns them all, as a busy
// desktop's other programs would: every caption a census reads crosses into the wineserver.
// Exit codes: 0 done, 1 a window could not be made, 2 bad arguments, 3 report not written.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../common/Args.h"
#include "../../common/Clock.h"
#include "../../common/Files.h"
#include "../../common/Json.h"
#include "../../common/Numbers.h"
#include "../../common/WindowInfo.h"
#include "Captions.h"
#include "platform/win32/UniqueAny.h"

namespace {

using tipball::win32::UniqueWindow;

constexpr wchar_t kClass[] = L"BenchCrowdWindow";
constexpr UINT_PTR kTimer = 1;

constexpr int kDone = 0;
constexpr int kNoWindow = 1;
constexpr int kBadArguments = 2;
constexpr int kReportNotWritten = 3;

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE || msg == WM_TIMER) {
        PostQuitMessage(0);  // the crowd is destroyed as wWinMain returns
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    std::uint32_t count, seconds;
    if (args.size() != 4 || !ParseU32(args[1], count) || !ParseU32(args[2], seconds))
        return kBadArguments;

    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    if (!RegisterClassExW(&wc)) return kNoWindow;
    std::vector<UniqueWindow> windows;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Never shown: like the program's own windows, they exist only for the census.
        windows.emplace_back(CreateWindowExW(0, kClass, CrowdCaption(i).c_str(), WS_POPUP, 0, 0, 10,
                                             10, nullptr, nullptr, instance, nullptr));
        if (!windows.back()) return kNoWindow;
    }
    HWND timerOwner = windows.empty() ? nullptr : windows.front().get();
    if (timerOwner) SetTimer(timerOwner, kTimer, seconds * 1000, nullptr);

    JsonObject report;
    report.Num("pid", GetCurrentProcessId())
        .Num("count", static_cast<long long>(windows.size()))
        .Num("first_hwnd", HwndNumber(timerOwner))
        .Real("t", QpcMs());
    if (!WriteFileAtomic(args[3], report.Text())) return kReportNotWritten;

    if (!timerOwner) {
        Sleep(seconds * 1000);  // no window to get a timer: the asked-for lifetime all the same
        return kDone;
    }
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return kDone;
}
