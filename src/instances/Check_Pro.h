#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Platform.h"

namespace tipball::Check_Pro {

constexpr std::size_t kTitleBufferSize = 1024;

// The count of the census under way.
extern std::int16_t TitleWindowCount;
// The caption of the window being examined.
extern std::array<char16_t, kTitleBufferSize> TitleBuffer;

// Examines one top-level window: counts it when its caption, spaces trimmed at both ends,
// equals the expected title. Always lets the enumeration go on.
bool CountTitleWindow(Platform& platform, WindowId window, std::u16string_view expectedTitle);

// Counts the top-level windows captioned with the application title, this copy's own included.
int TakeCensus(Platform& platform);

}  // namespace tipball::Check_Pro
