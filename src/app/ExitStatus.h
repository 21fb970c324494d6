#pragma once

#include <cstdint>

namespace tipball {

// What the calling script learns from the process exit code. The exit status is ours to give:
// scripts read it to tell a click from a time-out, so each road of the program sets its own.
enum class ExitStatus : std::uint32_t {
    DisplayTimeOver = 0,
    ParamError = 1,
    BalloonGone = 2,
    Clicked = 3,
    ClickCommandFailed = 4,
    ShellNeverTook = 5,   // no add succeeded before the display time ran out: nothing was shown
    ClosedOnRequest = 6,  // WM_CLOSE (taskkill) or the end of the session
    GaveWay = 8,
    GaveUpWaiting = 9,
    RunTimeFailure = 255,
};

}  // namespace tipball
