// tray_floor.exe TIMEOUT_MS [TITLE [TEXT]]
// The least a tray-balloon program does: one hidden window, one Shell_NotifyIconA NIM_ADD with a
// 488-byte NOTIFYICONDATAA (uID 1, callback 0x200, tip, balloon title and text in the ANSI code
// page), then NIM_DELETE when TIMEOUT_MS passes. The harness checks itself against it, and it is
// the floor to compare the real program's timings with.
// Exit codes tell how it ended: 0 time-out, 4 balloon time-out (lParam 0x404), 5 balloon click
// (lParam 0x405), 2 NIM_ADD failed, 3 NIM_DELETE failed, 6 bad arguments, 7 callback for a
// wrong uID.
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/Args.h"
#include "common/Numbers.h"
#include "platform/win32/UniqueAny.h"

namespace {

using tipball::win32::UniqueWindow;

constexpr UINT kIconId = 1;
constexpr UINT kCallback = 0x200;
constexpr UINT_PTR kTimer = 1;

constexpr int kTimedOut = 0;
constexpr int kAddFailed = 2;
constexpr int kDeleteFailed = 3;
constexpr int kBalloonTimedOut = 4;
constexpr int kBalloonClicked = 5;
constexpr int kBadArguments = 6;
constexpr int kWrongIconId = 7;

static_assert(NOTIFYICONDATAA_V2_SIZE == 488, "the pre-Vista ANSI layout");

// What the window procedure works on; it reaches the procedure through the creation parameter.
struct TrayFloor {
    UniqueWindow window;
    NOTIFYICONDATAA nid = {};
    int exitCode = kTimedOut;
};

// Converts to the ANSI code page into a fixed buffer, always NUL-terminated.
void CopyAnsi(char* dst, std::size_t capacity, const std::wstring& text) {
    // Three bytes per UTF-16 unit is the most any code page needs (UTF-8, code page 65001).
    std::string bytes(text.size() * 3 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    std::size_t length = n > 0 ? std::min<std::size_t>(n, capacity - 1) : 0;
    std::memcpy(dst, bytes.data(), length);
    dst[length] = '\0';
}

// Deletes the icon and destroys the window, which ends the message loop.
void Finish(TrayFloor& floor, int code) {
    KillTimer(floor.window.get(), kTimer);
    floor.exitCode = Shell_NotifyIconA(NIM_DELETE, &floor.nid) ? code : kDeleteFailed;
    floor.window.reset();
}

void OnTrayCallback(TrayFloor& floor, WPARAM id, LPARAM event) {
    if (id != kIconId) {
        Finish(floor, kWrongIconId);
    } else if (event == NIN_BALLOONUSERCLICK) {
        Finish(floor, kBalloonClicked);
    } else if (event == NIN_BALLOONTIMEOUT) {
        Finish(floor, kBalloonTimedOut);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* floor = reinterpret_cast<TrayFloor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Callbacks and the timer only come once the window is owned, after CreateWindowExW.
    if (msg == kCallback) {
        if (floor && floor->window) OnTrayCallback(*floor, wParam, lParam);
        return 0;
    }
    switch (msg) {
        case WM_TIMER:
            if (floor && floor->window) Finish(*floor, kTimedOut);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    std::uint32_t timeoutMs;
    if (args.size() < 2 || args.size() > 4 || !ParseU32(args[1], timeoutMs)) return kBadArguments;
    std::wstring title = args.size() > 2 ? args[2] : L"tray_floor";
    std::wstring text = args.size() > 3 ? args[3] : L"balloon text";

    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"TrayFloor";
    RegisterClassExW(&wc);
    TrayFloor floor;
    floor.window.reset(CreateWindowExW(0, L"TrayFloor", L"tray_floor", WS_OVERLAPPEDWINDOW, 0, 0,
                                       100, 100, nullptr, nullptr, instance, &floor));
    if (!floor.window) return kAddFailed;

    NOTIFYICONDATAA& nid = floor.nid;
    nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
    nid.hWnd = floor.window.get();
    nid.uID = kIconId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    nid.uCallbackMessage = kCallback;
    // A shared system icon: LR_SHARED icons are never destroyed by their user.
    nid.hIcon =
        static_cast<HICON>(LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, 16, 16, LR_SHARED));
    CopyAnsi(nid.szTip, sizeof nid.szTip, L"tray_floor");
    CopyAnsi(nid.szInfoTitle, sizeof nid.szInfoTitle, title);
    CopyAnsi(nid.szInfo, sizeof nid.szInfo, text);
    nid.uTimeout = timeoutMs;
    nid.dwInfoFlags = NIIF_INFO;
    if (!Shell_NotifyIconA(NIM_ADD, &nid)) return kAddFailed;
    SetTimer(floor.window.get(), kTimer, timeoutMs, nullptr);

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return floor.exitCode;
}
