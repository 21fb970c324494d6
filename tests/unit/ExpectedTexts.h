#pragma once

#include <string_view>

// Every text a user or another copy sees, typed out once for all unit tests. The tests compare
// with these, never with the program's own constants: a typo there must fail a test.
namespace tipball::expected {

// Caption of every copy's hidden application window; the star is U+2606.
inline constexpr std::u16string_view kAppTitle = u"Quillmere\u2606托盘气泡提示_By_Jwendle";

// Caption of the hidden host window that owns the tray icon.
inline constexpr std::u16string_view kHostCaption = u"气泡";

// The tray icon's tip.
inline constexpr std::u16string_view kTrayTip = u"气泡提示";

// The usage balloon: an ASCII space after the first two characters, U+3000 at the end.
inline constexpr std::u16string_view kUsageTitle = u"气泡 调用参数\u3000";
inline constexpr std::u16string_view kUsageText =
    u"[时间];;[标题[#@标题图标]];;内容;;\r\n"
    u"[点击后执行的命令[##]];;[托盘图标路径]\r\n"
    u"\r\n"
    u"正键 点击我 查看参数详细说明";

// The error balloon's title (a full-width exclamation mark) and its three texts.
inline constexpr std::u16string_view kErrorTitle = u"参数错误！";
inline constexpr std::u16string_view kSeparatorErrorText =
    u"请键入 参数分隔符\r\n"
    u"参数分隔符为两个西文半角的 分号";
inline constexpr std::u16string_view kEmptyTextErrorText = u"提示内容应不为空";
inline constexpr std::u16string_view kIconErrorText =
    u"自定义托盘图标参数错误\r\n"
    u"所指定的不是 .Ico文件";

// The help's box.
inline constexpr std::u16string_view kHelpCaption =
    u"参数详细说明 (点击确定后 本帮助会自动复制到剪切板)";

// Who to ask about the program: our own line, in the help's example and the demonstration.
inline constexpr std::u16string_view kContactLine = u"tipball 开发组 联系: tipball developers";

// The whole help, 20 line breaks; each "\\n" is the two characters of the line-break escape.
// Names are padded with spaces so that every description starts at the 19th character.
#define TIPBALL_EXPECTED_HELP_TEXT                                            \
    "\r\n"                                                                    \
    "\r\n"                                                                    \
    "参数格式:\r\n"                                                       \
    "[ShowsTime];;[Title[#@TitleIcoType]];;Text;;"                            \
    "[ClickRun_FilePath[##]];;[TrayIco_FilePath]\r\n"                         \
    "\r\n"                                                                    \
    "ShowsTime         气泡显示时间 单位Ms\r\n"                       \
    "Text              内容(支持 \\n 回车转义符)\r\n"                \
    "Title             标题\r\n"                                            \
    "TitleIcoType      标题图标类型\u3000"                              \
    "0:无图标、1:询问图标、2:感叹图标、"                        \
    "3:错误图标、4:同托盘图标\r\n"                                  \
    "ClickRun_FilePath 鼠标正键点击气泡后 运行的外部程序\r\n" \
    "##                隐藏运行点击气泡后的外部程序\r\n"        \
    "TrayIco_FilePath  自定义托盘图标文件路径\u3000"               \
    "(支持XP样式的 .Ico图标!)\r\n"                                     \
    "\r\n"                                                                    \
    "注:   \"[ ]\"       "                                                   \
    "中为可选参数、参数分隔符为两个西文半角的分号\r\n"  \
    "\r\n"                                                                    \
    "\r\n"                                                                    \
    "各项参数的缺省值: 标题图标为提示图标、"                \
    "显示7000ms、无托盘图标、无点击气泡后执行的命令\r\n"  \
    "\r\n"                                                                    \
    "\r\n"                                                                    \
    "调用举例:\r\n"                                                       \
    "\"程序路径\"  9000;;Quillmere工作组#@2;;By J_wendle\\n"           \
    "tipball 开发组 联系: tipball developers"                            \
    "\\n\\n点击我 打开记事本;;%Windir%\\Notepad.exe"

inline constexpr std::u16string_view kHelpText = u"" TIPBALL_EXPECTED_HELP_TEXT;
// The same text as UTF-8, the compiler's encoding: what CF_TEXT holds in code page 65001.
inline constexpr std::string_view kHelpTextUtf8 = u8"" TIPBALL_EXPECTED_HELP_TEXT;

#undef TIPBALL_EXPECTED_HELP_TEXT

// The demonstration balloon.
inline constexpr std::u16string_view kDemoTitle = u"Quillmere工作组";
inline constexpr std::u16string_view kDemoText =
    u"By J_wendle\r\n"
    u"tipball 开发组 联系: tipball developers\r\n"
    u"\r\n"
    u"点击我 打开记事本";

}  // namespace tipball::expected
