#pragma once

#include <array>
#include <cstdint>
#include <string>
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

// The application title as a copy reads its own caption back through the ANSI code page; it
// depends on the code page alone, so a wait computes it once.
std::u16string CensusTitle(Platform& platform);

// Counts the top-level windows captioned with that title, this copy's own included.
int TakeCensus(Platform& platform, std::u16string_view censusTitle);

}  // namespace tipball::Check_Pro
