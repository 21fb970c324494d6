#pragma once

#include <string_view>

namespace tipball {

// The argument string's markers: fields, the title's icon type, the hidden run, a line break.
inline constexpr std::u16string_view kSeparator = u";;";
inline constexpr std::u16string_view kTitleMarker = u"#@";
inline constexpr std::u16string_view kHiddenMarker = u"##";
inline constexpr std::u16string_view kLineBreakEscape = u"\\n";

}  // namespace tipball
