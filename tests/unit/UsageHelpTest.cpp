#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "ExpectedTexts.h"
#include "Program.h"
#include "events/UsageHelp.h"

namespace tipball {
namespace {

using testing::FakePlatform;
using testing::FirstBalloon;
using testing::ReadRecord;
using testing::RunProgram;
using testing::ShellCall;

TEST(UsageHelp, AssemblesTheWholeHelpText) {
    EXPECT_EQ(UsageHelpText(), expected::kHelpText);
}

// The box and the clipboard show its lines only when every break is CR LF.
TEST(UsageHelp, BreaksItsLinesWithCrLfOnly) {
    const std::u16string help = UsageHelpText();
    std::size_t crLf = 0;
    for (std::size_t i = 0; i < help.size(); ++i) {
        if (help[i] == u'\r') {
            ASSERT_TRUE(i + 1 < help.size() && help[i + 1] == u'\n') << "a lone CR at " << i;
            ++crLf;
            ++i;
        } else {
            ASSERT_NE(help[i], u'\n') << "a lone LF at " << i;
        }
    }
    EXPECT_EQ(crLf, 20u);
}

// Runs the usage balloon, clicks it, and clicks the demonstration balloon too.
class UsageHelpRun : public ::testing::Test {
  protected:
    std::uint32_t ClickThrough(std::u16string_view arguments) {
        platform.TrayEventAt(platform.now + 300, 0x405);
        platform.whileMessageBoxOpen = [this] { platform.now += 5000; };
        platform.At(platform.now + 6000, [this] { platform.TrayEventAt(platform.now, 0x405); });
        return RunProgram(platform, arguments);
    }
    FakePlatform platform;
};

TEST_F(UsageHelpRun, ShowsTheBoxCopiesTheHelpAndShowsTheDemonstration) {
    platform.environment[u"windir"] = u"C:\\WINDOWS";
    EXPECT_EQ(ClickThrough(u""), 3u);

    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.messageBoxes[0].text, expected::kHelpText);
    EXPECT_EQ(platform.messageBoxes[0].caption, expected::kHelpCaption);
    EXPECT_EQ(platform.messageBoxes[0].style, 0x10000u);
    ASSERT_EQ(platform.clipboardWrites.size(), 1u);
    EXPECT_EQ(platform.clipboardWrites[0].owner, platform.hostWindow);
    // Read back through the code page, the ANSI form is the help itself.
    EXPECT_EQ(platform.FromAnsi(platform.clipboardWrites[0].ansiText), expected::kHelpText);
    EXPECT_EQ(platform.clipboardWrites[0].unicodeText, expected::kHelpText);

    // Box, clipboard, delete of the usage icon, add of the demonstration, its click.
    std::vector<std::string> order;
    for (const std::string& call : platform.calls) {
        if (call == "message box" || call == "message box closed" || call == "clipboard" ||
            call == "add" || call == "delete" || call == "start") {
            order.push_back(call);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"add", "message box", "message box closed",
                                               "clipboard", "delete", "add", "start", "delete"}));
    ASSERT_EQ(platform.shellCalls.size(), 4u);
    const auto demo = ReadRecord(platform.shellCalls[2].record, platform);
    EXPECT_EQ(demo.infoTitle, expected::kDemoTitle);
    EXPECT_EQ(demo.info, expected::kDemoText);
    EXPECT_EQ(demo.uTimeout, 9000);
    EXPECT_EQ(demo.dwInfoFlags, 2);
    EXPECT_EQ(demo.hIcon, 0);
    // The first delete still names the usage balloon's icon.
    EXPECT_EQ(platform.shellCalls[1].record, platform.shellCalls[0].record);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].commandLine, u"C:\\WINDOWS\\Notepad.exe");
    EXPECT_EQ(platform.started[0].show, ShowState::ShowNormal);
}

// With the UTF-8 code page every character of the help has an ANSI form.
TEST(UsageHelp, CopiesTheHelpAsUtf8BytesAndUtf16InCodePage65001) {
    FakePlatform platform(65001);
    platform.TrayEventAt(platform.now + 300, 0x405);
    EXPECT_EQ(RunProgram(platform, u""), 0u);
    ASSERT_EQ(platform.clipboardWrites.size(), 1u);
    EXPECT_EQ(platform.clipboardWrites[0].ansiText, expected::kHelpTextUtf8);
    EXPECT_EQ(platform.clipboardWrites[0].unicodeText, expected::kHelpText);
    EXPECT_EQ(platform.Adds(), 2);
}

// In code page 1252 the ANSI copy takes the page's look-alikes: the ideographic spaces of the
// help become spaces, what has none (the Chinese, the ideographic comma) becomes '?'.
TEST(UsageHelp, CopiesTheHelpWithTheCodePagesLookAlikesInCodePage1252) {
    FakePlatform platform(1252);
    platform.TrayEventAt(platform.now + 300, 0x405);
    EXPECT_EQ(RunProgram(platform, u""), 0u);
    ASSERT_EQ(platform.clipboardWrites.size(), 1u);
    const std::string& ansi = platform.clipboardWrites[0].ansiText;
    for (const std::string_view line :
         {"\r\nTitleIcoType      ?????? 0:????1:?????2:?????3:?????4:?????\r\n",
          "\r\nTrayIco_FilePath  ??????????? (??XP??? .Ico?\?!)\r\n"}) {
        EXPECT_NE(ansi.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(platform.clipboardWrites[0].unicodeText, expected::kHelpText);
}

TEST_F(UsageHelpRun, KeepsTheHiddenFlagAndTrayIconOfAUsageTitledRequest) {
    platform.icons["C:\\t.ico"] = 0x77;
    EXPECT_EQ(ClickThrough(u";;气泡 调用参数\u3000;;text;;own.exe##;;C:\\t.ico"), 3u);
    ASSERT_EQ(platform.started.size(), 1u);
    // windir unset: the Windows folder the system reports.
    EXPECT_EQ(platform.started[0].commandLine, u"C:\\WINDOWS\\Notepad.exe");
    EXPECT_EQ(platform.started[0].show, ShowState::Hide);
    EXPECT_EQ(ReadRecord(platform.shellCalls[2].record, platform).hIcon, 0x77);
}

// Never the root of the current drive, which on a share or a stick holds whatever was put there.
TEST(UsageHelp, RunsNotepadFromTheWindowsFolderWhateverWindirHolds) {
    const struct {
        const char* name;
        std::optional<std::u16string> windir;
        std::u16string windowsDirectory;
        std::optional<std::u16string> started;  // unset: nothing starts
    } cases[] = {
        {"windir", u"C:\\WINDOWS", u"D:\\Other", u"C:\\WINDOWS\\Notepad.exe"},
        {"windir unset", std::nullopt, u"D:\\Win", u"D:\\Win\\Notepad.exe"},
        {"windir empty", u"", u"D:\\Win", u"D:\\Win\\Notepad.exe"},
        {"a folder with a blank", std::nullopt, u"C:\\My Windows",
         u"\"C:\\My Windows\\Notepad.exe\""},
        {"windir with a blank", u"C:\\Win dows", u"D:\\Win", u"\"C:\\Win dows\\Notepad.exe\""},
        {"the root", std::nullopt, u"C:\\", u"C:\\Notepad.exe"},
        {"no folder at all", std::nullopt, u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        if (c.windir) platform.environment[u"windir"] = *c.windir;
        platform.windowsDirectory = c.windowsDirectory;
        platform.TrayEventAt(platform.now + 300, 0x405);
        platform.At(platform.now + 1000, [&] { platform.TrayEventAt(platform.now, 0x405); });
        EXPECT_EQ(RunProgram(platform, u""), 3u);
        EXPECT_EQ(platform.Adds(), 2);
        if (c.started) {
            ASSERT_EQ(platform.started.size(), 1u);
            EXPECT_EQ(platform.started[0].commandLine, *c.started);
        } else {
            EXPECT_TRUE(platform.started.empty());
        }
    }
}

// The usage balloon was clicked: a new shell gets its icon back, not the balloon, and what the
// shell then reports of that balloon neither ends the program nor skips the demonstration.
TEST(UsageHelp, AShellRestartWhileTheBoxIsOpenBringsBackTheIconWithoutItsBalloon) {
    constexpr std::uint32_t kStart = FakePlatform::kStartTime;
    const struct {
        const char* name;
        bool close;  // a close request follows the shell's reports
        std::uint32_t exitCode;
        std::size_t started;
    } cases[] = {
        {"the demonstration is clicked after the box", false, 3, 1},
        {"a close while the box is open", true, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.TrayEventAt(kStart + 300, 0x405);
        platform.whileMessageBoxOpen = [&] {
            // The box's modal loop dispatches the broadcast and the shell's reports.
            platform.ShellRestartAt(platform.now);
            platform.PumpMessages();
            platform.DeliverTrayEvent(0x404);
            platform.DeliverTrayEvent(0x405);
            if (c.close) platform.DeliverClose();
            platform.now += 1000;
        };
        platform.TrayEventAt(kStart + 3000, 0x405);
        EXPECT_EQ(RunProgram(platform, u""), c.exitCode);
        EXPECT_EQ(platform.messageBoxes.size(), 1u);
        EXPECT_EQ(platform.started.size(), c.started);
        ASSERT_GE(platform.shellCalls.size(), 2u);
        const auto usage = ReadRecord(platform.shellCalls[0].record, platform);
        const ShellCall& readd = platform.shellCalls[1];
        ASSERT_EQ(readd.message, kNimAdd);
        const auto icon = ReadRecord(readd.record, platform);
        EXPECT_EQ(icon.info, u"");
        EXPECT_EQ(icon.infoTitle, u"");
        EXPECT_EQ(std::tie(icon.hWnd, icon.uID, icon.uFlags, icon.uCallbackMessage, icon.tip),
                  std::tie(usage.hWnd, usage.uID, usage.uFlags, usage.uCallbackMessage, usage.tip));
        if (!c.close) {
            ASSERT_EQ(platform.shellCalls.size(), 5u);
            EXPECT_EQ(platform.shellCalls[2].message, kNimDelete);
            EXPECT_EQ(ReadRecord(platform.shellCalls[3].record, platform).infoTitle,
                      expected::kDemoTitle);
        }
        EXPECT_TRUE(platform.iconsUp.empty());
    }
}

// The demonstration's fields are written before the usage icon goes: a click or a time-out meant
// for the usage balloon must not run the demonstration's command or end the program. From the
// demonstration's add on, its own events count, even one the shell sends before it answers.
TEST(UsageHelp, IgnoresTheUsageBalloonsEventsUntilTheDemonstrationIsUp) {
    constexpr std::uint32_t kStart = FakePlatform::kStartTime;
    constexpr std::uint32_t kDemonstrationClick = kStart + 2000;
    enum class While { Clipboard, Delete, DemonstrationAdd };
    enum class Counted { No, AtTheFirstPump, DuringTheAdd };
    const struct {
        const char* name;
        While during;
        std::uint32_t event;
        bool posted;      // posted to the queue rather than sent while the shell takes the call
        Counted counted;  // as the demonstration's own click, and when
    } cases[] = {
        {"a click posted while the clipboard is written", While::Clipboard, 0x405, true,
         Counted::No},
        {"a time-out posted while the clipboard is written", While::Clipboard, 0x404, true,
         Counted::No},
        {"a click sent during the delete", While::Delete, 0x405, false, Counted::No},
        {"a time-out sent during the delete", While::Delete, 0x404, false, Counted::No},
        // Once the shell took the add, the click on its balloon can come before the answer.
        {"a click sent during the demonstration's add, after the shell took it",
         While::DemonstrationAdd, 0x405, false, Counted::DuringTheAdd},
        {"a click posted during the demonstration's add", While::DemonstrationAdd, 0x405, true,
         Counted::AtTheFirstPump},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        if (c.during == While::DemonstrationAdd && !c.posted) {
            platform.whileShellCallRuns = FakePlatform::During::AfterEffect;
        }
        platform.TrayEventAt(kStart + 300, 0x405);
        const auto deliver = [&] {
            if (c.posted) {
                platform.TrayEventAt(platform.now, c.event);
            } else {
                platform.DeliverTrayEvent(c.event);
            }
        };
        if (c.during == While::Clipboard) platform.whileClipboardOpen = deliver;
        int adds = 0;
        platform.whileShellCall = [&](std::uint32_t message) {
            if (message == kNimAdd) ++adds;
            // The first delete follows the box; the second add is the demonstration's.
            if ((c.during == While::Delete && message == kNimDelete && adds == 1) ||
                (c.during == While::DemonstrationAdd && message == kNimAdd && adds == 2)) {
                deliver();
            }
        };
        platform.TrayEventAt(kDemonstrationClick, 0x405);
        EXPECT_EQ(RunProgram(platform, u""), 3u);
        EXPECT_EQ(platform.Adds(), 2);
        ASSERT_EQ(platform.started.size(), 1u);
        EXPECT_EQ(platform.started[0].commandLine, u"C:\\WINDOWS\\Notepad.exe");
        switch (c.counted) {
            case Counted::No:
                EXPECT_GE(platform.now, kDemonstrationClick);  // only the later click counted
                break;
            case Counted::AtTheFirstPump:
                EXPECT_EQ(platform.now, platform.shellCalls[2].time + 30);
                break;
            case Counted::DuringTheAdd:
                EXPECT_EQ(platform.now, platform.shellCalls[2].time);
                break;
        }
    }
}

TEST_F(UsageHelpRun, ShowsTheDemonstrationEvenWhenTheClipboardIsHeld) {
    platform.clipboardFails = true;
    EXPECT_EQ(ClickThrough(u""), 3u);
    EXPECT_EQ(platform.Adds(), 2);
    EXPECT_TRUE(platform.clipboardWrites.empty());
}

TEST_F(UsageHelpRun, CountsTheDemonstrationsTimeFromTheBoxClosing) {
    platform.TrayEventAt(platform.now + 300, 0x405);
    platform.whileMessageBoxOpen = [this] { platform.now += 60000; };
    EXPECT_EQ(RunProgram(platform, u""), 0u);
    EXPECT_EQ(platform.shellCalls.back().time - platform.shellCalls[2].time, 9000u);
}

// The usage balloon was shown, the demonstration never: the run reports nothing shown.
TEST_F(UsageHelpRun, EndsAsNeverShownWhenTheShellNeverTakesTheDemonstration) {
    platform.TrayEventAt(platform.now + 300, 0x405);
    platform.whileMessageBoxOpen = [this] { platform.refuseAdds = 1 << 30; };
    EXPECT_EQ(RunProgram(platform, u""), 5u);
    ASSERT_GE(platform.shellCalls.size(), 3u);
    EXPECT_TRUE(platform.shellCalls[0].answer);
    EXPECT_EQ(platform.shellCalls[2].message, kNimAdd);
    EXPECT_FALSE(platform.shellCalls[2].answer);
    EXPECT_EQ(platform.shellCalls.back().time - platform.shellCalls[2].time, 9000u);
}

TEST_F(UsageHelpRun, GivesWayToACopyStartedWhileTheBoxWasOpen) {
    platform.TrayEventAt(platform.now + 300, 0x405);
    platform.whileMessageBoxOpen = [this] {
        platform.now += 1000;
        platform.AddForeignWindow(std::u16string(expected::kAppTitle));
    };
    EXPECT_EQ(RunProgram(platform, u""), 8u);
    ASSERT_EQ(platform.shellCalls.size(), 4u);
    EXPECT_EQ(platform.shellCalls[3].time, platform.shellCalls[2].time);
}

TEST(UsageHelp, OpensOnceWhileTheBoxIsOpen) {
    FakePlatform platform;
    platform.TrayEventAt(FakePlatform::kStartTime + 300, 0x405);
    // The box's own modal loop dispatches further clicks on the usage balloon.
    platform.whileMessageBoxOpen = [&platform] {
        platform.DeliverTrayEvent(0x405);
        platform.DeliverTrayEvent(0x405);
    };
    platform.TrayEventAt(FakePlatform::kStartTime + 2000, 0x405);
    EXPECT_EQ(RunProgram(platform, u""), 3u);
    EXPECT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.Adds(), 2);
    EXPECT_EQ(platform.started.size(), 1u);  // the demonstration's click opens Notepad
}

}  // namespace
}  // namespace tipball
