#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tipball {

// The value of a run of decimal digits, or nothing when it does not fit a signed 32-bit count.
std::optional<std::int32_t> DisplayTimeValue(std::string_view digits);

}  // namespace tipball
