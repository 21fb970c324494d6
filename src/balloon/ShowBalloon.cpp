#include <string>

#include "app/SilentEnd.h"
#include "app/Texts.h"
#include "app/TipBall.h"
#include "balloon/DisplayTime.h"
#include "balloon/TrayMessages.h"
#include "instances/Check_Pro.h"
#include "instances/Timing.h"

namespace tipball {
namespace {

constexpr std::uint32_t kIconId = 1;
constexpr std::uint32_t kRecordFlags = 0x17;    // NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO
constexpr std::uint32_t kTrayCallback = 0x200;  // WM_MOUSEMOVE
constexpr std::int32_t kErrorIconFlag = 3;      // NIIF_ERROR
constexpr std::int32_t kDefaultIconFlag = 1;    // NIIF_INFO
constexpr std::int32_t kDefaultDisplayTime = 7000;

}  // namespace

void TipBall::ShowParamError() {
    ShowingParamError = true;
    Title = std::u16string(kParamErrorTitle);
    TitleIcoFlag = kErrorIconFlag;
    ShowsTime = "0";
    ClickRun_FilePath.clear();
    ShowBalloon();
}

void TipBall::ShowBalloon() {
    Notify.cbSize = static_cast<std::uint32_t>(kNotifyRecordSize);
    Notify.hWnd = hostWindow;
    Notify.uID = kIconId;
    Notify.uFlags = kRecordFlags;
    Notify.uCallbackMessage = kTrayCallback;
    Notify.hIcon = static_cast<std::int32_t>(TrayIcoHandle);
    Notify.szTip = FixedWidthText(kTrayTip, kTipWidth);
    Notify.dwState = 0;
    Notify.dwStateMask = 0;

    std::optional<std::int32_t> timeout = ShowsTime ? DisplayTimeValue(*ShowsTime) : 0;
    if (timeout == 0) {
        ShowsTime = std::to_string(kDefaultDisplayTime);
        timeout = kDefaultDisplayTime;
    }
    if (!timeout) EndSilently(platform);  // no icon is up yet: nothing is shown at all
    Notify.uTimeout = *timeout;

    Notify.szInfo = FixedWidthText(Text, kInfoWidth);
    Notify.szInfoTitle = FixedWidthText(Title.value_or(std::u16string()), kInfoTitleWidth);
    if (!TitleIcoFlag) TitleIcoFlag = kDefaultIconFlag;
    Notify.dwInfoFlags = *TitleIcoFlag;

    // Everything the hold needs is ready before the add: its first census follows at once.
    const std::u16string censusTitle = Check_Pro::CensusTitle(platform);
    platform.ShellNotifyIconA(kNimAdd, ToAnsiRecord(Notify, platform));
    StartTick = platform.TimeGetTime();
    const auto holdTime = static_cast<std::uint32_t>(Notify.uTimeout);
    // Unsigned subtraction keeps the end of the hold across the clock's wrap and sign change.
    while (platform.TimeGetTime() - StartTick < holdTime) {
        if (Check_Pro::TakeCensus(platform, censusTitle) >= kGiveWayCount) {
            Outcome = ExitStatus::GaveWay;
            RemoveIconAndQuit();
        }
        platform.Sleep(kHoldPass);
        platform.PumpMessages();
    }
    Outcome = ExitStatus::DisplayTimeOver;
    RemoveIconAndQuit();
}

void TipBall::RemoveIconAndQuit() {
    platform.ShellNotifyIconA(kNimDelete, ToAnsiRecord(Notify, platform));
    EndWith(platform, ShowingParamError ? ExitStatus::ParamError : Outcome);
}

}  // namespace tipball
