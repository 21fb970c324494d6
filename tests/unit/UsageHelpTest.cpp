#include <gtest/gtest.h>

#include <algorithm>

#include "Program.h"
#include "app/Texts.h"
#include "events/UsageHelp.h"
#include "instances/AppTitle.h"

namespace tipball {
namespace {

using testing::FakePlatform;
using testing::FirstBalloon;
using testing::ReadRecord;
using testing::RunProgram;

const std::u16string kExpectedHelp =
    u"\r\n"
    u"\r\n"
    u"参数格式:\r\n"
    u"[ShowsTime];;[Title[#@TitleIcoType]];;Text;;[ClickRun_FilePath[##]];;[TrayIco_FilePath]\r\n"
    u"\r\n"
    u"ShowsTime         气泡显示时间 单位Ms\r\n"
    u"Text              内容(支持 \\n 回车转义符)\r\n"
    u"Title             标题\r\n"
    u"TitleIcoType      "
    u"标题图标类型　0:无图标、1:询问图标、2:感叹图标、3:错误图标、4:同托盘图标\r\n"
    u"ClickRun_FilePath 鼠标正键点击气泡后 运行的外部程序\r\n"
    u"##                隐藏运行点击气泡后的外部程序\r\n"
    u"TrayIco_FilePath  自定义托盘图标文件路径　(支持XP样式的 .Ico图标!)\r\n"
    u"\r\n"
    u"注:   \"[ ]\"       中为可选参数、参数分隔符为两个西文半角的分号\r\n"
    u"\r\n"
    u"\r\n"
    u"各项参数的缺省值: 标题图标为提示图标、显示7000ms、无托盘图标、无点击气泡后执行的命令\r\n"
    u"\r\n"
    u"\r\n"
    u"调用举例:\r\n"
    u"\"程序路径\"  9000;;Quillmere工作组#@2;;By J_wendle\\ntipball 开发组 联系: tipball "
    u"developers\\n\\n点击我 打开记事本;;%Windir%\\Notepad.exe";

TEST(UsageHelp, AssemblesTheWholeHelpText) {
    EXPECT_EQ(UsageHelpText(), kExpectedHelp);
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
    EXPECT_EQ(platform.messageBoxes[0].text, kExpectedHelp);
    EXPECT_EQ(platform.messageBoxes[0].caption,
              u"参数详细说明 (点击确定后 本帮助会自动复制到剪切板)");
    EXPECT_EQ(platform.messageBoxes[0].style, 0x10000u);
    ASSERT_EQ(platform.clipboardWrites.size(), 1u);
    EXPECT_EQ(platform.clipboardWrites[0].owner, platform.hostWindow);
    EXPECT_EQ(platform.clipboardWrites[0].ansiText, platform.ToAnsi(kExpectedHelp));
    EXPECT_EQ(platform.clipboardWrites[0].unicodeText, kExpectedHelp);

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
    EXPECT_EQ(demo.infoTitle, u"Quillmere工作组");
    EXPECT_EQ(demo.info,
              u"By J_wendle\r\ntipball 开发组 联系: tipball developers\r\n\r\n点击我 打开记事本");
    EXPECT_EQ(demo.uTimeout, 9000);
    EXPECT_EQ(demo.dwInfoFlags, 2);
    EXPECT_EQ(demo.hIcon, 0);
    // The first delete still names the usage balloon's icon.
    EXPECT_EQ(platform.shellCalls[1].record, platform.shellCalls[0].record);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].commandLine, u"C:\\WINDOWS\\Notepad.exe");
    EXPECT_EQ(platform.started[0].show, ShowState::ShowNormal);
}

TEST_F(UsageHelpRun, KeepsTheHiddenFlagAndTrayIconOfAUsageTitledRequest) {
    platform.icons["C:\\t.ico"] = 0x77;
    EXPECT_EQ(ClickThrough(u";;气泡 调用参数\u3000;;text;;own.exe##;;C:\\t.ico"), 3u);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].commandLine, u"\\Notepad.exe");  // windir unset
    EXPECT_EQ(platform.started[0].show, ShowState::Hide);
    EXPECT_EQ(ReadRecord(platform.shellCalls[2].record, platform).hIcon, 0x77);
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

TEST_F(UsageHelpRun, GivesWayToACopyStartedWhileTheBoxWasOpen) {
    platform.TrayEventAt(platform.now + 300, 0x405);
    platform.whileMessageBoxOpen = [this] {
        platform.now += 1000;
        platform.AddForeignWindow(std::u16string(kAppTitle));
    };
    EXPECT_EQ(RunProgram(platform, u""), 8u);
    ASSERT_EQ(platform.shellCalls.size(), 4u);
    EXPECT_EQ(platform.shellCalls[3].time, platform.shellCalls[2].time);
}

}  // namespace
}  // namespace tipball
