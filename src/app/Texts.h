#pragma once

#include <string_view>

namespace tipball {

// Caption of the hidden host window that owns the tray icon.
inline constexpr std::u16string_view kHostCaption = u"气泡";

// Title of the usage balloon; a click on a balloon with this title opens the usage help.
// The last character is an ideographic space.
inline constexpr std::u16string_view kUsageTitle = u"气泡 调用参数\u3000";

inline constexpr std::u16string_view kUsageText =
    u"[时间];;[标题[#@标题图标]];;内容;;\r\n"
    u"[点击后执行的命令[##]];;[托盘图标路径]\r\n"
    u"\r\n"
    u"正键 点击我 查看参数详细说明";

inline constexpr std::u16string_view kSeparatorErrorText =
    u"请键入 参数分隔符\r\n"
    u"参数分隔符为两个西文半角的 分号";

inline constexpr std::u16string_view kEmptyTextErrorText = u"提示内容应不为空";

inline constexpr std::u16string_view kTrayIconErrorText =
    u"自定义托盘图标参数错误\r\n"
    u"所指定的不是 .Ico文件";

inline constexpr std::u16string_view kParamErrorTitle = u"参数错误！";

inline constexpr std::u16string_view kTrayTip = u"气泡提示";

}  // namespace tipball
