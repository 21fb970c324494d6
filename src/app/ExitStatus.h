#pragma once

#include <cstdint>

namespace tipball {

// What the calling script learns from the process exit code.
enum class ExitStatus : std::uint32_t {
    DisplayTimeOver = 0,
    ParamError = 1,
    BalloonGone = 2,
    Clicked = 3,
    ClickCommandFailed = 4,
    GaveWay = 8,
    GaveUpWaiting = 9,
    RunTimeFailure = 255,
};

}  // namespace tipball
