#pragma once

#include <cstdint>
#include <optional>

#include "platform/Platform.h"

// Which message to one of our windows is which event, and what the window procedure answers:
// decided once here, for the Win32 procedures and the unit tests' fake alike.
namespace tipball {

// user32's numbers for the messages that reach our windows from outside.
constexpr std::uint32_t kWmClose = 0x0010;            // WM_CLOSE
constexpr std::uint32_t kWmQueryEndSession = 0x0011;  // WM_QUERYENDSESSION
constexpr std::uint32_t kWmEndSession = 0x0016;       // WM_ENDSESSION

enum class OurWindow { Application, Host };

enum class WindowEvent {
    None,
    TrayCallback,    // MouseMove with the lParam
    TaskbarCreated,  // the shell (re)started
    CloseRequested,  // taskkill's WM_CLOSE
    SessionEnding,   // WM_ENDSESSION with TRUE
};

struct MessageDecision {
    WindowEvent event = WindowEvent::None;
    // What the procedure returns; none: the system's default handling.
    std::optional<std::uint32_t> answer;
};

// `taskbarCreated` is the number the system registered for "TaskbarCreated" (0: not known).
MessageDecision DecideWindowMessage(OurWindow window, std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t taskbarCreated);

// Decides and hands the event to the handler; returns the procedure's answer. What the handler
// throws passes through: the Win32 procedure stops it there.
std::optional<std::uint32_t> HandleWindowMessage(WindowEventHandler& handler, OurWindow window,
                                                 std::uint32_t message, std::uint32_t wParam,
                                                 std::uint32_t lParam,
                                                 std::uint32_t taskbarCreated);

}  // namespace tipball
