// census_floor.exe SECONDS [READYFILE]
// The least a balloon that holds does each pass, for SECONDS: EnumWindows over all top-level
// windows, GetWindowTextA of each into a 1024-byte buffer (the length the program reads),
// spaces trimmed and the bytes compared with one title fixed at start, then Sleep(30) and a
// PeekMessage pump. It owns two hidden windows like the program, so both enumerate the same
// set. READYFILE (JSON: qpc time, windows seen) is written after the first census.
// Exit codes: 0 done, 1 no window, 2 bad arguments, 3 report not written, 4 some window had
// the title (the count is the census's result, so the compiler keeps the compares).
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../common/Args.h"
#include "../common/Clock.h"
#include "../common/Files.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "platform/win32/UniqueAny.h"

namespace {

using tipball::win32::UniqueWindow;

constexpr int kCaptionBuffer = 1024;
constexpr DWORD kPassMs = 30;
constexpr char kTitle[] = "census_floor title";  // no window has it: every compare fails late
constexpr wchar_t kClass[] = L"CensusFloor";

constexpr int kDone = 0;
constexpr int kNoWindow = 1;
constexpr int kBadArguments = 2;
constexpr int kReportNotWritten = 3;
constexpr int kTitleFound = 4;

struct Census {
    int windows = 0;
    int matches = 0;
};

BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* census = reinterpret_cast<Census*>(context);
    char caption[kCaptionBuffer];
    int length = GetWindowTextA(window, caption, kCaptionBuffer);
    const char* begin = caption;
    const char* end = caption + (length > 0 ? length : 0);
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    std::size_t size = static_cast<std::size_t>(end - begin);
    if (size == sizeof kTitle - 1 && std::memcmp(begin, kTitle, size) == 0) ++census->matches;
    ++census->windows;
    return TRUE;
}

Census TakeCensus() {
    Census census;
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&census));
    return census;
}

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

UniqueWindow HiddenWindow(HINSTANCE instance, const wchar_t* caption) {
    return UniqueWindow(CreateWindowExW(0, kClass, caption, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        instance, nullptr));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    std::uint32_t seconds;
    if (args.size() < 2 || args.size() > 3 || !ParseU32(args[1], seconds)) return kBadArguments;

    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    UniqueWindow appWindow = HiddenWindow(instance, L"census_floor");
    UniqueWindow hostWindow = HiddenWindow(instance, L"census_floor 2");
    if (!appWindow || !hostWindow) return kNoWindow;

    const double end = QpcMs() + seconds * 1000.0;
    Census census = TakeCensus();
    if (args.size() == 3) {
        JsonObject ready;
        ready.Real("t", QpcMs()).Num("windows", census.windows);
        if (!WriteFileAtomic(args[2], ready.Text())) return kReportNotWritten;
    }
    while (QpcMs() < end) {
        Sleep(kPassMs);
        Pump();
        census = TakeCensus();
    }
    return census.matches == 0 ? kDone : kTitleFound;
}
