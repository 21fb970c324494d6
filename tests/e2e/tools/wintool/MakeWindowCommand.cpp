// makewindow CAPTION SECONDS [--class C] [--log F] [--hold-clipboard]
//            [--own-clipboard TEXT] [--close-on-destroy-clipboard HWND]
//            [--end-session-on-destroy-clipboard HWND]
// Creates one hidden top-level window with an exact caption, for tests that need some other
// program's window to be there. Reports it when ready, then keeps it for SECONDS or until
// WM_CLOSE. With --log, messages a program would send it (WM_CLOSE, WM_COMMAND, WM_COPYDATA,
// WM_DESTROYCLIPBOARD, WM_USER and up) are logged as JSON lines. With --hold-clipboard the
// window opens the clipboard before it reports and keeps it open as long as it lives, as a
// program that hangs while it holds the clipboard does. With --own-clipboard it puts TEXT on
// the clipboard and stays its owner, so that the next program to empty it sends this window
// WM_DESTROYCLIPBOARD and waits for it; --close-on-destroy-clipboard then sends WM_CLOSE to HWND
// from inside that wait, as a close that arrives while a program writes the clipboard;
// --end-session-on-destroy-clipboard sends it WM_QUERYENDSESSION and WM_ENDSESSION with TRUE
// instead, as the end of the session does.
#include <windows.h>

#include <cstdint>
#include <cstring>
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

constexpr UINT kCloseTimeoutMs = 5000;

bool WorthLogging(UINT msg) {
    return msg == WM_CLOSE || msg == WM_COMMAND || msg == WM_COPYDATA ||
           msg == WM_DESTROYCLIPBOARD || msg >= WM_USER;
}

// What the procedure needs, through the creation parameter.
struct WindowContext {
    LineLog* log;
    HWND closeOnDestroyClipboard;
    bool endSession;  // the session's end, not WM_CLOSE
};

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

// The context reaches the procedure through the creation parameter, kept in the user data.
LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* context = reinterpret_cast<WindowContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (context && context->log && WorthLogging(msg)) {
        LogMessage(*context->log, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_DESTROYCLIPBOARD:
            // The program that empties the clipboard waits for this answer.
            if (context && context->closeOnDestroyClipboard) {
                HWND target = context->closeOnDestroyClipboard;
                DWORD_PTR result = 0;
                if (context->endSession) {
                    static_cast<void>(SendMessageTimeoutW(target, WM_QUERYENDSESSION, 0, 0,
                                                          SMTO_NORMAL, kCloseTimeoutMs, &result));
                    static_cast<void>(SendMessageTimeoutW(target, WM_ENDSESSION, TRUE, 0,
                                                          SMTO_NORMAL, kCloseTimeoutMs, &result));
                } else {
                    static_cast<void>(SendMessageTimeoutW(target, WM_CLOSE, 0, 0, SMTO_NORMAL,
                                                          kCloseTimeoutMs, &result));
                }
            }
            return 0;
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

// Puts the text on the clipboard with this window as its owner.
bool OwnClipboard(HWND window, const std::wstring& text) {
    if (!OpenClipboard(window)) return false;
    bool placed = false;
    if (EmptyClipboard()) {
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* p = GlobalLock(memory)) {
                std::memcpy(p, text.c_str(), bytes);
                GlobalUnlock(memory);
                placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            }
            if (!placed) GlobalFree(memory);
        }
    }
    static_cast<void>(CloseClipboard());
    return placed && GetClipboardOwner() == window;
}

}  // namespace

int MakeWindowCommand(const ToolContext& ctx, const Args& args) {
    std::wstring className = L"E2EWindow";
    std::wstring logPath;
    bool holdClipboard = false;
    std::wstring ownText;
    bool ownClipboard = false;
    HWND closeTarget = nullptr;
    bool endSession = false;
    Args pos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--class" && i + 1 < args.size()) {
            className = args[++i];
        } else if (args[i] == L"--log" && i + 1 < args.size()) {
            logPath = args[++i];
        } else if (args[i] == L"--hold-clipboard") {
            holdClipboard = true;
        } else if (args[i] == L"--own-clipboard" && i + 1 < args.size()) {
            ownClipboard = true;
            ownText = args[++i];
        } else if ((args[i] == L"--close-on-destroy-clipboard" ||
                    args[i] == L"--end-session-on-destroy-clipboard") &&
                   i + 1 < args.size()) {
            endSession = args[i] == L"--end-session-on-destroy-clipboard";
            std::uint32_t hwnd;
            if (!ParseU32(args[++i], hwnd)) return kBadUsage;
            closeTarget = reinterpret_cast<HWND>(static_cast<UINT_PTR>(hwnd));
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
    WindowContext context{&log, closeTarget, endSession};
    UniqueWindow window(CreateWindowExW(0, className.c_str(), pos[0].c_str(), WS_OVERLAPPEDWINDOW,
                                        0, 0, 200, 100, nullptr, nullptr, wc.hInstance, &context));
    if (!window) return kNotDone;
    SetTimer(window.get(), kLifetimeTimer, seconds * 1000, nullptr);

    // Closed when the loop has ended, before the window goes.
    const bool clipboardOpen = holdClipboard && OpenClipboard(window.get()) != FALSE;
    JsonObject ready;
    AddWindowFields(ready, window.get());
    ready.Real("t", QpcMs());
    if (holdClipboard) ready.Boolean("clipboard_open", clipboardOpen);
    if (ownClipboard) ready.Boolean("clipboard_owned", OwnClipboard(window.get(), ownText));
    if (!Emit(ctx, ready.Text())) return kNotDone;

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    if (clipboardOpen) static_cast<void>(CloseClipboard());
    return kDone;
}
