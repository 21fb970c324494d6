#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fake/FakePlatform.h"

namespace tipball::fuzz {

// The tray icon handle the fuzzed runs find at kTrayIconPath; other paths load nothing.
constexpr IconId kTrayIcon = 0x5A5A;
inline constexpr const char* kTrayIconPath = "C:\\icons\\tray.ico";

// What must hold after one start-up of the program with this argument string, stopped at the
// shell's NIM_ADD: exitCode is how it ended, nothing when it returned. Prints the broken rule
// and aborts, so the fuzzer keeps the input.
void CheckRun(testing::FakePlatform& platform, unsigned codePage, std::u16string_view arguments,
              std::optional<std::uint32_t> exitCode);

}  // namespace tipball::fuzz
