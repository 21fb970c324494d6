#include "platform/win32/Callbacks.h"

#include "app/ExitStatus.h"
#include "platform/Platform.h"
#include "platform/win32/Conversions.h"

namespace tipball::win32 {
namespace {

[[noreturn]] void EndAfterFault() {
    ExitProcess(static_cast<UINT>(ExitStatus::RunTimeFailure));
}

WindowEventHandler* HandlerOf(HWND window) {
    return reinterpret_cast<WindowEventHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Hands one event to the program; no exception may unwind through the system's frames.
template <typename Event>
void Deliver(HWND window, Event event) {
    WindowEventHandler* handler = HandlerOf(window);
    if (!handler) return;
    try {
        event(*handler);
    } catch (...) {
        EndAfterFault();
    }
}

// A polite request to end reaches either window: taskkill posts WM_CLOSE to every top-level
// window of the process. Neither is destroyed by it: the icon's delete must name a live window.
bool HandleEndRequest(HWND window, UINT message, WPARAM wParam, LRESULT& result) {
    switch (message) {
        case WM_CLOSE:
            Deliver(window, [](WindowEventHandler& handler) { handler.CloseRequested(); });
            result = 0;
            return true;
        case WM_QUERYENDSESSION:
            result = TRUE;
            return true;
        case WM_ENDSESSION:
            if (wParam) {
                Deliver(window, [](WindowEventHandler& handler) { handler.CloseRequested(); });
            }
            result = 0;
            return true;
        default:
            return false;
    }
}

// Registered numbers are at 0xC000 and above, so other messages never pay for the lookup.
bool IsTaskbarCreated(UINT message) {
    return message >= 0xC000 && message == TaskbarCreatedMessage();
}

}  // namespace

UINT TaskbarCreatedMessage() {
    return RegisterWindowMessageW(L"TaskbarCreated");
}

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleEndRequest(window, message, wParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == kTrayCallbackMessage) {
        const auto code = static_cast<std::uint32_t>(lParam);
        Deliver(window, [code](WindowEventHandler& handler) { handler.MouseMove(code); });
        return 0;
    } else if (IsTaskbarCreated(message)) {
        // Both windows get the broadcast; the host, which owns the icon, answers it.
        Deliver(window, [](WindowEventHandler& handler) { handler.TaskbarCreated(); });
        return 0;
    }
    LRESULT result = 0;
    if (HandleEndRequest(window, message, wParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
    try {
        reinterpret_cast<WindowVisitor*>(context)->Visit(ToId(window));
    } catch (...) {
        EndAfterFault();
    }
    return TRUE;
}

}  // namespace tipball::win32
