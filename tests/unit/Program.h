#pragma once

#include <cstdint>
#include <string>

#include "fake/FakePlatform.h"

namespace tipball::testing {

// The record as the shell reads it: numbers, and texts up to their first NUL.
struct ShellRecord {
    std::uint32_t cbSize, hWnd, uID, uFlags, uCallbackMessage;
    std::int32_t hIcon;
    std::u16string tip;
    std::uint32_t dwState, dwStateMask;
    std::u16string info;
    std::int32_t uTimeout;
    std::u16string infoTitle;
    std::int32_t dwInfoFlags;
};

ShellRecord ReadRecord(const NotifyRecordBytes& bytes, FakePlatform& platform);

// Starts the program with this argument string after its path and runs it to its end.
std::uint32_t RunProgram(FakePlatform& platform, std::u16string_view argumentString);

// The balloon of the first NIM_ADD the shell received.
ShellRecord FirstBalloon(FakePlatform& platform);

}  // namespace tipball::testing
