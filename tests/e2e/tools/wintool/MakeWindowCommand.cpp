// makewindow CAPTION SECONDS [--class C] [--log F] [--hold-clipboard]
// Creates one hidden top-level window with an exact caption, for tests that need some other
// program's window to be there. Reports it when ready, then keeps it for SECONDS or until
// WM_CLOSE. With --log, messages a program would send it (WM_CLOSE, WM_COMMAND, WM_COPYDATA,
// WM_USER and up) are logged as JSON lines. With --hold-clipboard the window opens the
// clipboard before it reports and keeps it open as long as it lives, as a program that hangs
// while it holds the clipboard does.
#include <windows.h>

#include <cstdint>
#include <string>

#include "../common/Clock.h"
#include "../common/HexBytes.h"
#include "../common/Json.h"
#include "../common/LineLog.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "WinTool.h"
#include "platform/win32/UniqueAny.h"

namespace {

using tipball::win32::UniqueWindow;

constexpr UINT_PTR kLifetimeTimer = 1;

bool WorthLogging(UINT msg) {
    return msg == WM_CLOSE || msg == WM_COMMAND || msg == WM_COPYDATA || msg >= WM_USER;
}

void LogMessage(LineLog& log, UINT msg, WPARAM wParam, LPARAM lParam) {
    JsonObject o;
    o.Str8("event", "message")
        .Real("t", QpcMs())
        .Num("msg", msg)
        .Num("wparam", static_cast<long long>(wParam))
        .Num("lparam", static_cast<long long>(lParam));
    if (msg == WM_COPYDATA && lParam) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        o.Num("dwdata", static_cast<long long>(cds->dwData))
            .Num("cb", cds->cbData)
            .Str8("data", cds->lpData ? HexBytes(cds->lpData, cds->cbData) : "");
    }
    log.Write(o.Text());
}

// The log reaches the procedure through the creation parameter, kept in the window's user data.
LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* log = reinterpret_cast<LineLog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (log && WorthLogging(msg)) LogMessage(*log, msg, wParam, lParam);
    switch (msg) {
        case WM_TIMER:
        case WM_CLOSE:
            // The loop ends and the window's owner destroys it.
            PostQuitMessage(0);
            return 0;
        case WM_COPYDATA:
            return TRUE;
        default:
            return DefWindowProcW(window, msg, wParam, lParam);
    }
}

}  // namespace

int MakeWindowCommand(const ToolContext& ctx, const Args& args) {
    std::wstring className = L"E2EWindow";
    std::wstring logPath;
    bool holdClipboard = false;
    Args pos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--class" && i + 1 < args.size()) {
            className = args[++i];
        } else if (args[i] == L"--log" && i + 1 < args.size()) {
            logPath = args[++i];
        } else if (args[i] == L"--hold-clipboard") {
            holdClipboard = true;
        } else {
            pos.push_back(args[i]);
        }
    }
    std::uint32_t seconds;
    if (pos.size() != 2 || !ParseU32(pos[1], seconds)) return kBadUsage;
    LineLog log;  // without --log it stays closed and writes nothing
    if (!logPath.empty() && !log.Open(logPath)) return kNotDone;

    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc)) return kNotDone;
    UniqueWindow window(CreateWindowExW(0, className.c_str(), pos[0].c_str(), WS_OVERLAPPEDWINDOW,
                                        0, 0, 200, 100, nullptr, nullptr, wc.hInstance, &log));
    if (!window) return kNotDone;
    SetTimer(window.get(), kLifetimeTimer, seconds * 1000, nullptr);

    // Closed when the loop has ended, before the window goes.
    const bool clipboardOpen = holdClipboard && OpenClipboard(window.get()) != FALSE;
    JsonObject ready;
    AddWindowFields(ready, window.get());
    ready.Real("t", QpcMs());
    if (holdClipboard) ready.Boolean("clipboard_open", clipboardOpen);
    if (!Emit(ctx, ready.Text())) return kNotDone;

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    if (clipboardOpen) static_cast<void>(CloseClipboard());
    return kDone;
}
