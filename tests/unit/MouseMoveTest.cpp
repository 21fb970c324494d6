#include <gtest/gtest.h>

#include "Printable.h"
#include "Program.h"
#include "events/TrayEvent.h"

namespace tipball {
namespace {

using testing::FakePlatform;
using testing::RunProgram;

TEST(DecodeTrayEvent, ReactsToTheBalloonsTimeOutAndClickOnly) {
    const struct {
        std::uint32_t lParam;
        TrayEvent event;
    } cases[] = {
        {0x404, TrayEvent::BalloonGone},
        {0x405, TrayEvent::BalloonClicked},
        {0xABCD0404, TrayEvent::BalloonGone},  // the high half is not looked at
        {0x00010405, TrayEvent::BalloonClicked},
        {0x200, TrayEvent::Ignored},
        {0x201, TrayEvent::Ignored},
        {0x202, TrayEvent::Ignored},
        {0x203, TrayEvent::Ignored},
        {0x204, TrayEvent::Ignored},
        {0x205, TrayEvent::Ignored},
        {0x206, TrayEvent::Ignored},
        {0x207, TrayEvent::Ignored},
        {0x208, TrayEvent::Ignored},
        {0x209, TrayEvent::Ignored},
        {0x400, TrayEvent::Ignored},
        {0x401, TrayEvent::Ignored},
        {0x402, TrayEvent::Ignored},
        {0x403, TrayEvent::Ignored},
        {0x406, TrayEvent::Ignored},
        {0x0405'0000, TrayEvent::Ignored},
        {0, TrayEvent::Ignored},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeTrayEvent(c.lParam), c.event) << std::hex << c.lParam;
    }
}

struct ClickCase {
    std::u16string_view arguments;
    bool startFails;
    std::vector<testing::StartedProcess> started;
    std::uint32_t exitCode;
};

TEST(MouseMove, RunsTheClickCommandThenRemovesTheIcon) {
    const ClickCase cases[] = {
        {u"9000;;T;;text;;notepad.exe", false, {{u"notepad.exe", ShowState::ShowNormal}}, 3},
        {u"9000;;T;;text;;notepad.exe##", false, {{u"notepad.exe", ShowState::Hide}}, 3},
        {u"9000;;T;;text;;\"C:\\a b\\x.exe\" \"q r\" %s",
         false,
         {{u"\"C:\\a b\\x.exe\" \"q r\" %s", ShowState::ShowNormal}},
         3},
        {u"9000;;T;;text;;", false, {}, 3},
        {u"9000;;T;;text;;####", false, {}, 3},
        {u"9000;;T;;text;; ## ;;", true, {{u"  ", ShowState::Hide}}, 4},
        {u"9000;;T;;text;;missing.exe", true, {{u"missing.exe", ShowState::ShowNormal}}, 4},
        // The separator error and the parse errors clear the command.
        {u"notepad.exe", false, {}, 1},
        {u"9000;;T;;;;notepad.exe", false, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Printable(c.arguments));
        FakePlatform platform;
        platform.startFails = c.startFails;
        platform.TrayEventAt(platform.now + 300, 0x405);
        EXPECT_EQ(RunProgram(platform, c.arguments), c.exitCode);
        ASSERT_EQ(platform.started.size(), c.started.size());
        for (std::size_t i = 0; i < c.started.size(); ++i) {
            EXPECT_EQ(platform.started[i].commandLine, c.started[i].commandLine);
            EXPECT_EQ(platform.started[i].show, c.started[i].show);
        }
        // Started before the icon goes, and nothing after the end.
        EXPECT_EQ(platform.calls.back(), "end " + std::to_string(c.exitCode));
        EXPECT_EQ(platform.calls[platform.calls.size() - 2], "delete");
        EXPECT_EQ(platform.shellCalls.back().time, platform.now);
        EXPECT_LT(platform.now, 1000u + 400u);
    }
}

TEST(MouseMove, EndsWithoutTheCommandWhenTheBalloonGoesAway) {
    FakePlatform platform;
    platform.TrayEventAt(platform.now + 100, 0x404);
    EXPECT_EQ(RunProgram(platform, u"9000;;T;;text;;notepad.exe"), 2u);
    EXPECT_TRUE(platform.started.empty());
    EXPECT_EQ(platform.Deletes(), 1);
    EXPECT_LT(platform.now, 1000u + 200u);
}

TEST(MouseMove, IgnoresPointerMovesAndClicksOnTheIcon) {
    FakePlatform platform;
    for (std::uint32_t code : {0x200u, 0x201u, 0x202u, 0x203u, 0x204u, 0x205u, 0x206u, 0x207u,
                               0x208u, 0x209u, 0x402u, 0x403u}) {
        platform.TrayEventAt(platform.now + 100, code);
    }
    EXPECT_EQ(RunProgram(platform, u"600;;T;;text;;notepad.exe"), 0u);
    EXPECT_TRUE(platform.started.empty());
    EXPECT_EQ(platform.shellCalls.back().time - platform.shellCalls.front().time, 600u);
}

TEST(MouseMove, TreatsATitleThatOnlyResemblesTheUsageTitleAsOrdinary) {
    for (std::u16string_view title :
         {u"气泡 调用参数 ", u"气泡 调用参数", u"气泡 调用参数\u3000 "}) {
        FakePlatform platform;
        platform.TrayEventAt(platform.now + 100, 0x405);
        EXPECT_EQ(RunProgram(platform, u";;" + std::u16string(title) + u";;text;;x.exe"), 3u);
        ASSERT_EQ(platform.started.size(), 1u);
        EXPECT_TRUE(platform.messageBoxes.empty());
    }
}

}  // namespace
}  // namespace tipball
