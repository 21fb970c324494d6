#pragma once

#include <cstddef>
#include <cstdint>

// The shell's and user32's numbers that the portable code speaks, and the layout of the 488-byte
// tray record. The Win32 layer checks every one of them against the SDK at compile time.
namespace tipball {

// Shell_NotifyIcon messages.
constexpr std::uint32_t kNimAdd = 0;     // NIM_ADD
constexpr std::uint32_t kNimModify = 1;  // NIM_MODIFY
constexpr std::uint32_t kNimDelete = 2;  // NIM_DELETE

// uFlags of the record: callback message, icon, tip and balloon.
constexpr std::uint32_t kNifMessage = 0x1;
constexpr std::uint32_t kNifIcon = 0x2;
constexpr std::uint32_t kNifTip = 0x4;
constexpr std::uint32_t kNifInfo = 0x10;
constexpr std::uint32_t kRecordFlags = kNifMessage | kNifIcon | kNifTip | kNifInfo;  // 0x17

// The icon's callback message is WM_MOUSEMOVE, so every tray notification arrives as one.
constexpr std::uint32_t kTrayCallbackMessage = 0x200;  // WM_MOUSEMOVE
constexpr std::uint32_t kIconId = 1;

// Event codes in the low word of the callback's lParam.
constexpr std::uint16_t kNinBalloonTimeout = 0x404;    // NIN_BALLOONTIMEOUT
constexpr std::uint16_t kNinBalloonUserClick = 0x405;  // NIN_BALLOONUSERCLICK

// Balloon icons (dwInfoFlags).
constexpr std::int32_t kNiifInfo = 1;     // NIIF_INFO
constexpr std::int32_t kNiifWarning = 2;  // NIIF_WARNING
constexpr std::int32_t kNiifError = 3;    // NIIF_ERROR

// LoadImageA for the tray icon.
constexpr std::uint32_t kImageIcon = 1;               // IMAGE_ICON
constexpr std::uint32_t kLoadFromFileMap3D = 0x1010;  // LR_LOADFROMFILE | LR_LOADMAP3DCOLORS

// The help's box: one OK button, brought to the foreground.
constexpr std::uint32_t kHelpBoxStyle = 0x10000;  // MB_SETFOREGROUND | MB_OK

// NOTIFYICONDATAA up to dwInfoFlags (the shell's "V2" size), with 32-bit handles.
namespace record {
constexpr std::size_t kSize = 488;
constexpr std::size_t kCbSize = 0;
constexpr std::size_t kHWnd = 4;
constexpr std::size_t kUID = 8;
constexpr std::size_t kUFlags = 12;
constexpr std::size_t kUCallbackMessage = 16;
constexpr std::size_t kHIcon = 20;
constexpr std::size_t kSzTip = 24;
constexpr std::size_t kDwState = 152;
constexpr std::size_t kDwStateMask = 156;
constexpr std::size_t kSzInfo = 160;
constexpr std::size_t kUTimeout = 416;
constexpr std::size_t kSzInfoTitle = 420;
constexpr std::size_t kDwInfoFlags = 484;

// Widths of the text fields, in characters before conversion and in bytes after.
constexpr std::size_t kTipWidth = 128;
constexpr std::size_t kInfoWidth = 256;
constexpr std::size_t kInfoTitleWidth = 64;

static_assert(kSzTip + kTipWidth == kDwState);
static_assert(kSzInfo + kInfoWidth == kUTimeout);
static_assert(kSzInfoTitle + kInfoTitleWidth == kDwInfoFlags);
static_assert(kDwInfoFlags + 4 == kSize);
}  // namespace record

}  // namespace tipball
