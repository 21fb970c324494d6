#include <gtest/gtest.h>

#include "ExpectedTexts.h"
#include "Program.h"

namespace tipball {
namespace {

using testing::FakePlatform;
using testing::FirstBalloon;
using testing::RunProgram;

// An error found after the command and the display time were parsed takes both back: the error
// balloon runs nothing when clicked and stays for the default time.
TEST(ParamError, ForgetsTheCommandAndDisplayTimeParsedBeforeIt) {
    const struct {
        const char* error;
        std::u16string_view arguments;
    } cases[] = {
        {"icon that cannot be loaded", u"60000;;T#@2;;text;;notepad.exe;;missing.ico"},
        {"empty text", u"60000;;T#@2;;;;notepad.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        FakePlatform platform;
        platform.TrayEventAt(platform.now + 300, 0x405);
        EXPECT_EQ(RunProgram(platform, c.arguments), 1u);
        EXPECT_TRUE(platform.started.empty());
        const testing::ShellRecord balloon = FirstBalloon(platform);
        EXPECT_EQ(balloon.infoTitle, expected::kErrorTitle);
        EXPECT_EQ(balloon.dwInfoFlags, 3);
        EXPECT_EQ(balloon.uTimeout, 7000);
    }
    // Unclicked, it comes down after the default time, not the parsed one.
    FakePlatform platform;
    EXPECT_EQ(RunProgram(platform, cases[0].arguments), 1u);
    EXPECT_EQ(platform.shellCalls.back().time - platform.shellCalls.front().time, 7020u);
}

}  // namespace
}  // namespace tipball
