#include "balloon/DisplayTime.h"

#include <limits>

namespace tipball {

std::optional<std::int32_t> DisplayTimeValue(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    const std::string_view significant = digits.substr(first);
    if (significant.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (const char digit : significant) value = value * 10 + (digit - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace tipball
