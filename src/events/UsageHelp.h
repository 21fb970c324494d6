#pragma once

#include <string>
#include <string_view>

namespace tipball {

inline constexpr std::u16string_view kHelpCaption =
    u"参数详细说明 (点击确定后 本帮助会自动复制到剪切板)";

// Who to ask about the program, in the help's example call and the demonstration balloon.
inline constexpr std::u16string_view kContactLine = u"tipball 开发组 联系: tipball developers";

// The demonstration's click command: Notepad in that Windows folder, quoted when the path holds
// a blank; empty when the folder is unknown, so that a click starts nothing.
std::u16string NotepadCommand(std::u16string_view windowsFolder);

// The detailed parameter help, as the message box shows it and the clipboard receives it.
std::u16string UsageHelpText();

}  // namespace tipball
