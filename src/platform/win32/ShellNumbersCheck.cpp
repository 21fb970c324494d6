// The portable code's copies of the shell's and user32's numbers, held to the SDK.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstddef>

#include "platform/ShellNumbers.h"
#include "platform/WindowMessages.h"

namespace tipball::win32 {

static_assert(kNimAdd == NIM_ADD && kNimModify == NIM_MODIFY && kNimDelete == NIM_DELETE);
static_assert(kNifMessage == NIF_MESSAGE && kNifIcon == NIF_ICON && kNifTip == NIF_TIP &&
              kNifInfo == NIF_INFO);
static_assert(kRecordFlags == 0x17);
static_assert(kTrayCallbackMessage == WM_MOUSEMOVE);
static_assert(kNinBalloonTimeout == NIN_BALLOONTIMEOUT &&
              kNinBalloonUserClick == NIN_BALLOONUSERCLICK);
static_assert(kNiifInfo == NIIF_INFO && kNiifWarning == NIIF_WARNING && kNiifError == NIIF_ERROR);
static_assert(kImageIcon == IMAGE_ICON);
static_assert(kLoadFromFileMap3D == (LR_LOADFROMFILE | LR_LOADMAP3DCOLORS));
static_assert(kHelpBoxStyle == (MB_SETFOREGROUND | MB_OK));
static_assert(kWmClose == WM_CLOSE && kWmQueryEndSession == WM_QUERYENDSESSION &&
              kWmEndSession == WM_ENDSESSION);

// The record is the structure's V2 form with 32-bit handles: the exe is 32-bit.
static_assert(sizeof(HWND) == 4 && sizeof(HICON) == 4);
static_assert(record::kSize == NOTIFYICONDATAA_V2_SIZE);
static_assert(record::kCbSize == offsetof(NOTIFYICONDATAA, cbSize));
static_assert(record::kHWnd == offsetof(NOTIFYICONDATAA, hWnd));
static_assert(record::kUID == offsetof(NOTIFYICONDATAA, uID));
static_assert(record::kUFlags == offsetof(NOTIFYICONDATAA, uFlags));
static_assert(record::kUCallbackMessage == offsetof(NOTIFYICONDATAA, uCallbackMessage));
static_assert(record::kHIcon == offsetof(NOTIFYICONDATAA, hIcon));
static_assert(record::kSzTip == offsetof(NOTIFYICONDATAA, szTip));
static_assert(record::kTipWidth == sizeof(NOTIFYICONDATAA::szTip));
static_assert(record::kDwState == offsetof(NOTIFYICONDATAA, dwState));
static_assert(record::kDwStateMask == offsetof(NOTIFYICONDATAA, dwStateMask));
static_assert(record::kSzInfo == offsetof(NOTIFYICONDATAA, szInfo));
static_assert(record::kInfoWidth == sizeof(NOTIFYICONDATAA::szInfo));
static_assert(record::kUTimeout == offsetof(NOTIFYICONDATAA, uTimeout));
static_assert(record::kSzInfoTitle == offsetof(NOTIFYICONDATAA, szInfoTitle));
static_assert(record::kInfoTitleWidth == sizeof(NOTIFYICONDATAA::szInfoTitle));
static_assert(record::kDwInfoFlags == offsetof(NOTIFYICONDATAA, dwInfoFlags));

}  // namespace tipball::win32
