#pragma once

#include <string_view>

namespace tipball {

// Caption of every copy's hidden application window: the one signal the copies share.
inline constexpr std::u16string_view kAppTitle = u"Quillmere\u2606托盘气泡提示_By_Jwendle";

}  // namespace tipball
