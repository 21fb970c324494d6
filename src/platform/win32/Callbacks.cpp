#include "platform/win32/Callbacks.h"

#include "app/ExitStatus.h"
#include "platform/Platform.h"
#include "platform/WindowMessages.h"
#include "platform/win32/Conversions.h"

namespace tipball::win32 {
namespace {

[[noreturn]] void EndAfterFault() {
    ExitProcess(static_cast<UINT>(ExitStatus::RunTimeFailure));
}

WindowEventHandler* HandlerOf(HWND window) {
    return reinterpret_cast<WindowEventHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Registered numbers are at 0xC000 and above, so other messages never pay for the lookup.
std::uint32_t TaskbarCreatedFor(UINT message) {
    return message >= 0xC000 ? TaskbarCreatedMessage() : 0;
}

// Hands the message to the program's own decision; only the HWND plumbing is ours here. No
// exception may unwind through the system's frames.
LRESULT Dispatch(OurWindow which, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto w = static_cast<std::uint32_t>(wParam);
    std::optional<std::uint32_t> answer;
    try {
        if (WindowEventHandler* handler = HandlerOf(window)) {
            answer =
                HandleWindowMessage(*handler, which, message, w, static_cast<std::uint32_t>(lParam),
                                    TaskbarCreatedFor(message));
        } else {
            // Before its handler is in place a window still answers as ours do: a WM_CLOSE
            // then must not reach DefWindowProc, which would destroy it.
            answer = DecideWindowMessage(which, message, w, TaskbarCreatedFor(message)).answer;
        }
    } catch (...) {
        EndAfterFault();
    }
    return answer ? static_cast<LRESULT>(*answer) : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

UINT TaskbarCreatedMessage() {
    return RegisterWindowMessageW(L"TaskbarCreated");
}

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch(OurWindow::Application, window, message, wParam, lParam);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return Dispatch(OurWindow::Host, window, message, wParam, lParam);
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
