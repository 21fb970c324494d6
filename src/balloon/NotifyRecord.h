#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace tipball {

// The one tray icon's NOTIFYICONDATAA, held with its texts as fixed-width UTF-16 fields until it
// is handed to the shell.
struct NotifyRecord {
    std::uint32_t cbSize = 0;
    std::uint32_t hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    std::int32_t hIcon = 0;
    std::u16string szTip;
    std::uint32_t dwState = 0;
    std::uint32_t dwStateMask = 0;
    std::u16string szInfo;
    std::int32_t uTimeout = 0;
    std::u16string szInfoTitle;
    std::int32_t dwInfoFlags = 0;
};

// The text, one NUL, then spaces up to the width; a longer text is cut before its last
// character, so the NUL always stays.
std::u16string FixedWidthText(std::u16string_view text, std::size_t width);

// The record's 488-byte ANSI form as the shell receives it.
NotifyRecordBytes ToAnsiRecord(const NotifyRecord& notify, Platform& platform);

}  // namespace tipball
