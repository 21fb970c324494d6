#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace tipball {

// The argument string's first field: what comes before its first separator.
std::u16string_view FirstField(std::u16string_view paramString);

// The display time's digits: the characters whose ANSI form is one byte between '0' and '9',
// joined in their order; empty when there are none.
std::string DisplayTimeDigits(Platform& platform, std::u16string_view field);

}  // namespace tipball
