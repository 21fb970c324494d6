#include "app/TipBall.h"
#include "balloon/TrayMessages.h"
#include "events/UsageHelp.h"

namespace tipball {
namespace {

constexpr std::uint32_t kHelpBoxStyle = 0x10000;  // MB_SETFOREGROUND | MB_OK
constexpr std::int32_t kDemoIconFlag = 2;         // NIIF_WARNING

}  // namespace

void TipBall::ShowUsageHelp() {
    const std::u16string help = UsageHelpText();
    platform.ShowMessageBox(0, help, kHelpCaption, kHelpBoxStyle);
    // Without an owner the text would not stay on the clipboard. A clipboard held by another
    // program leaves the help uncopied; the demonstration follows all the same.
    static_cast<void>(platform.SetClipboardText(hostWindow, platform.ToAnsi(help)));

    Text = u"By J_wendle\r\n" + std::u16string(kContactLine) + u"\r\n\r\n点击我 打开记事本";
    Title = u"Quillmere工作组";
    ShowsTime = "9000";
    TitleIcoFlag = kDemoIconFlag;
    ClickRun_FilePath = platform.GetEnvironmentValue(u"windir") + u"\\Notepad.exe";

    platform.ShellNotifyIconA(kNimDelete, ToAnsiRecord(Notify, platform));
    ShowBalloon();
}

}  // namespace tipball
