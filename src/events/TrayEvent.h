#pragma once

#include <cstdint>

namespace tipball {

enum class TrayEvent { Ignored, BalloonGone, BalloonClicked };

// The shell's notification code sits in the low 16 bits of the callback's lParam.
TrayEvent DecodeTrayEvent(std::uint32_t lParam);

}  // namespace tipball
