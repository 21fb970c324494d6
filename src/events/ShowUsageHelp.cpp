#include "app/TipBall.h"
#include "events/UsageHelp.h"

namespace tipball {

void TipBall::ShowUsageHelp() {
    ShowingHelp = true;
    const std::u16string help = UsageHelpText();
    platform.ShowMessageBox(0, help, kHelpCaption, kHelpBoxStyle);
    // taskkill closes every top-level window of ours, the box first when it is on top: the close
    // for our own windows may still be queued. The user asked us to stop, not to copy the help
    // over what the clipboard holds, so that close ends the program here. Tray events queued
    // meanwhile change nothing while ShowingHelp is set.
    platform.PumpMessages();
    // Without an owner the text would not stay on the clipboard. A clipboard held by another
    // program leaves the help uncopied; the demonstration follows all the same. The Unicode
    // form goes with the ANSI bytes, so a paste does not depend on the keyboard's code page.
    // Emptying the clipboard waits for its owner, and a close sent to us meanwhile is handled
    // inside that wait: it ends the program once the help is on the clipboard, not before.
    const std::string ansiHelp = platform.ToAnsi(help);
    WritingClipboard = true;
    static_cast<void>(platform.SetClipboardText(hostWindow, ansiHelp, help));
    WritingClipboard = false;
    if (CloseAfterClipboard) {
        Outcome = ExitStatus::ClosedOnRequest;
        RemoveIconAndQuit();
    }

    Text = u"By J_wendle\r\n" + std::u16string(kContactLine) + u"\r\n\r\n点击我 打开记事本";
    Title = u"Quillmere工作组";
    ShowsTime = "9000";
    TitleIcoFlag = kNiifWarning;
    // Without windir, "\Notepad.exe" would be whatever sits at the root of the current drive.
    std::u16string windowsFolder = platform.GetEnvironmentValue(u"windir");
    if (windowsFolder.empty()) windowsFolder = platform.WindowsDirectory();
    ClickRun_FilePath = NotepadCommand(windowsFolder);

    // What was queued during the copy came before the demonstration: again only a close counts.
    platform.PumpMessages();
    static_cast<void>(DeleteIcon());
    ShowBalloon();
}

}  // namespace tipball
