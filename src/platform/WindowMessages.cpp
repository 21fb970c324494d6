#include "platform/WindowMessages.h"

#include "platform/ShellNumbers.h"

namespace tipball {

MessageDecision DecideWindowMessage(OurWindow window, std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t taskbarCreated) {
    // taskkill posts WM_CLOSE to every top-level window of the process, so both windows take a
    // request to end; neither is destroyed by it, since the icon's delete must name a live window.
    switch (message) {
        case kWmClose:
            return {WindowEvent::CloseRequested, 0};
        // Another program may still cancel the logoff: only WM_ENDSESSION with TRUE ends us.
        case kWmQueryEndSession:
            return {WindowEvent::None, 1};
        case kWmEndSession:
            return {wParam != 0 ? WindowEvent::SessionEnding : WindowEvent::None, 0};
        default:
            break;
    }
    // Only the host owns the icon: it hears the tray, and answers a new shell for both windows.
    if (window != OurWindow::Host) return {};
    if (message == kTrayCallbackMessage) return {WindowEvent::TrayCallback, 0};
    if (taskbarCreated != 0 && message == taskbarCreated) return {WindowEvent::TaskbarCreated, 0};
    return {};
}

std::optional<std::uint32_t> HandleWindowMessage(WindowEventHandler& handler, OurWindow window,
                                                 std::uint32_t message, std::uint32_t wParam,
                                                 std::uint32_t lParam,
                                                 std::uint32_t taskbarCreated) {
    const MessageDecision decision = DecideWindowMessage(window, message, wParam, taskbarCreated);
    switch (decision.event) {
        case WindowEvent::None:
            break;
        case WindowEvent::TrayCallback:
            handler.MouseMove(lParam);
            break;
        case WindowEvent::TaskbarCreated:
            handler.TaskbarCreated();
            break;
        case WindowEvent::CloseRequested:
            handler.CloseRequested();
            break;
        case WindowEvent::SessionEnding:
            handler.SessionEnding();
            break;
    }
    return decision.answer;
}

}  // namespace tipball
