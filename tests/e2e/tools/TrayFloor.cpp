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

#include <cstring>
#include <string>
#include <vector>

#include "common/Args.h"
#include "common/Numbers.h"

namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCallback = 0x200;
constexpr UINT_PTR kTimer = 1;

static_assert(NOTIFYICONDATAA_V2_SIZE == 488, "the pre-Vista ANSI layout");

NOTIFYICONDATAA g_nid;
int g_exit_code = 0;

// Converts to the ANSI code page into a fixed buffer, always NUL-terminated.
void copy_ansi(char* dst, std::size_t cap, const std::wstring& text) {
    std::string bytes(text.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    std::size_t len = n > 0 ? std::min<std::size_t>(n, cap - 1) : 0;
    std::memcpy(dst, bytes.data(), len);
    dst[len] = '\0';
}

void finish(HWND hwnd, int code) {
    KillTimer(hwnd, kTimer);
    g_exit_code = Shell_NotifyIconA(NIM_DELETE, &g_nid) ? code : 3;
    DestroyWindow(hwnd);
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kCallback) {
        if (wp != kIconId) {
            finish(hwnd, 7);
        } else if (lp == NIN_BALLOONUSERCLICK) {
            finish(hwnd, 5);
        } else if (lp == NIN_BALLOONTIMEOUT) {
            finish(hwnd, 4);
        }
        return 0;
    }
    switch (msg) {
        case WM_TIMER:
            finish(hwnd, 0);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    std::uint32_t timeout_ms;
    if (args.size() < 2 || args.size() > 4 || !ParseU32(args[1], timeout_ms)) return 6;
    std::wstring title = args.size() > 2 ? args[2] : L"tray_floor";
    std::wstring text = args.size() > 3 ? args[3] : L"balloon text";

    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"TrayFloor";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, L"TrayFloor", L"tray_floor", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 2;

    g_nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
    g_nid.hWnd = hwnd;
    g_nid.uID = kIconId;
    g_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    g_nid.uCallbackMessage = kCallback;
    g_nid.hIcon = static_cast<HICON>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(32512), IMAGE_ICON, 16, 16, LR_SHARED));
    copy_ansi(g_nid.szTip, sizeof g_nid.szTip, L"tray_floor");
    copy_ansi(g_nid.szInfoTitle, sizeof g_nid.szInfoTitle, title);
    copy_ansi(g_nid.szInfo, sizeof g_nid.szInfo, text);
    g_nid.uTimeout = timeout_ms;
    g_nid.dwInfoFlags = NIIF_INFO;
    if (!Shell_NotifyIconA(NIM_ADD, &g_nid)) return 2;
    SetTimer(hwnd, kTimer, timeout_ms, nullptr);

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return g_exit_code;
}
