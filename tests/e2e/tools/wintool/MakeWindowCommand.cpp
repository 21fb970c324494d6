// Creates one hidden top-level window with an exact caption, for tests that need some other
// program's window to be there. Reports it when ready, then keeps it for SECONDS or until
// WM_CLOSE. With --log, messages a program would send it (WM_CLOSE, WM_COMMAND, WM_COPYDATA,
// WM_USER and up) are logged as JSON lines.
#include <windows.h>

#include "../common/Clock.h"
#include "../common/HexBytes.h"
#include "../common/Json.h"
#include "../common/LineLog.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "platform/win32/UniqueAny.h"
#include "wintool.h"

namespace {

using tipball::win32::UniqueWindow;

LineLog g_log;

bool worth_logging(UINT msg) {
    return msg == WM_CLOSE || msg == WM_COMMAND || msg == WM_COPYDATA || msg >= WM_USER;
}

void log_message(UINT msg, WPARAM wp, LPARAM lp) {
    JsonObject o;
    o.Str8("event", "message")
        .Real("t", QpcMs())
        .Num("msg", msg)
        .Num("wparam", static_cast<long long>(wp))
        .Num("lparam", static_cast<long long>(lp));
    if (msg == WM_COPYDATA && lp) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        o.Num("dwdata", static_cast<long long>(cds->dwData))
            .Num("cb", cds->cbData)
            .Str8("data", cds->lpData ? HexBytes(cds->lpData, cds->cbData) : "");
    }
    g_log.Write(o.Text());
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (worth_logging(msg)) log_message(msg, wp, lp);
    switch (msg) {
        case WM_TIMER:
        case WM_CLOSE:
            // The loop ends and the window's owner destroys it.
            PostQuitMessage(0);
            return 0;
        case WM_COPYDATA:
            return TRUE;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

int cmd_makewindow(const ToolContext& ctx, const Args& args) {
    std::wstring class_name = L"E2EWindow";
    std::wstring log_path;
    Args pos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--class" && i + 1 < args.size()) {
            class_name = args[++i];
        } else if (args[i] == L"--log" && i + 1 < args.size()) {
            log_path = args[++i];
        } else {
            pos.push_back(args[i]);
        }
    }
    std::uint32_t seconds;
    if (pos.size() != 2 || !ParseU32(pos[1], seconds)) return 2;
    if (!log_path.empty() && !g_log.Open(log_path)) return 1;

    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_name.c_str();
    if (!RegisterClassExW(&wc)) return 1;
    UniqueWindow window(CreateWindowExW(0, class_name.c_str(), pos[0].c_str(), WS_OVERLAPPEDWINDOW,
                                        0, 0, 200, 100, nullptr, nullptr, wc.hInstance, nullptr));
    if (!window) return 1;
    HWND hwnd = window.get();
    SetTimer(hwnd, 1, seconds * 1000, nullptr);

    JsonObject ready;
    AddWindowFields(ready, hwnd);
    ready.Real("t", QpcMs());
    if (!emit(ctx, ready.Text())) return 1;

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}
