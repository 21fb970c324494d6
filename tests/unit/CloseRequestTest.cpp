#include <gtest/gtest.h>

#include <functional>

#include "ExpectedTexts.h"
#include "Program.h"

namespace tipball {
namespace {

using testing::FakePlatform;
using testing::RunProgram;

constexpr std::uint32_t kStart = FakePlatform::kStartTime;

// A close (taskkill without /F, the session ending) in each state the program can be in.
TEST(CloseRequest, DeletesTheIconAndEndsAtOnceInEveryState) {
    const struct {
        const char* state;
        std::u16string_view arguments;
        std::function<void(FakePlatform&)> arrange;
        std::uint32_t exitCode;
        int adds;
        std::size_t clipboardWrites = 0;  // only a box the user closed copies the help
    } cases[] = {
        {"start wait behind an older copy", u"9000;;T;;text",
         [](FakePlatform& p) {
             p.AddForeignWindow(std::u16string(expected::kAppTitle));
             p.CloseAt(kStart + 500);
         },
         6, 0},
        {"hold", u"9000;;T;;text;;notepad.exe", [](FakePlatform& p) { p.CloseAt(kStart + 500); }, 6,
         1},
        {"hold of a balloon the shell refuses", u"9000;;T;;text",
         [](FakePlatform& p) {
             p.refuseAdds = 1 << 30;
             p.CloseAt(kStart + 500);
         },
         6, 2},
        {"usage balloon", u"", [](FakePlatform& p) { p.CloseAt(kStart + 500); }, 6, 1},
        {"help's box open", u"",
         [](FakePlatform& p) {
             p.TrayEventAt(kStart + 300, 0x405);
             p.whileMessageBoxOpen = [&p] { p.DeliverClose(); };
         },
         6, 1},
        // taskkill closes the box first; the close for our windows is still queued.
        {"help's box closed by the close", u"",
         [](FakePlatform& p) {
             p.TrayEventAt(kStart + 300, 0x405);
             p.whileMessageBoxOpen = [&p] { p.CloseAt(p.now); };
         },
         6, 1},
        {"demonstration balloon", u"",
         [](FakePlatform& p) {
             p.TrayEventAt(kStart + 300, 0x405);
             p.CloseAt(kStart + 2000);
         },
         6, 2, 1},
        // Queued before any balloon of ours is up: nothing is shown at all.
        {"icon loading from a slow share", u"9000;;T;;text;;;;C:\\tray.ico",
         [](FakePlatform& p) {
             p.icons["C:\\tray.ico"] = 0x1234;
             p.whileImageLoads = [&p] { p.PostWindowMessage(p.appWindow, 0x0010, 0, 0); };
         },
         6, 0},
        {"start wait about to take its first census", u"9000;;T;;text",
         [](FakePlatform& p) {
             p.whileCensus = [&p](std::size_t position, std::size_t) {
                 if (p.appWindow != 0 && position == 0)
                     p.PostWindowMessage(p.hostWindow, 0x0010, 0, 0);
             };
         },
         6, 0},
        // An error balloon reports the bad parameters however it ends.
        {"error balloon", u"9000;;T;;", [](FakePlatform& p) { p.CloseAt(kStart + 500); }, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        FakePlatform platform;
        c.arrange(platform);
        EXPECT_EQ(RunProgram(platform, c.arguments), c.exitCode);
        EXPECT_EQ(platform.Adds(), c.adds);
        EXPECT_EQ(platform.clipboardWrites.size(), c.clipboardWrites);
        EXPECT_TRUE(platform.started.empty());
        EXPECT_TRUE(platform.iconsUp.empty());
        EXPECT_LT(platform.now - kStart, 2100u);
        if (c.adds > 0) {
            // One delete for each balloon shown, the last one right before the end.
            EXPECT_EQ(platform.Deletes(), c.state == std::string("demonstration balloon") ? 2 : 1);
            EXPECT_EQ(platform.calls[platform.calls.size() - 2], "delete");
        } else {
            EXPECT_TRUE(platform.shellCalls.empty());
        }
    }
}

// A close while the help goes to the clipboard waits for the copy; the session's end cannot, since
// Windows may end the process as soon as WM_ENDSESSION returns: the icon goes inside it.
TEST(CloseRequest, EndsInsideTheSessionsEndEvenWhileTheHelpIsCopied) {
    const struct {
        const char* what;
        std::uint32_t message, wParam;
        std::uint32_t exitCode;
        std::size_t clipboardWrites;
        bool endedInside;  // the delete came before the message returned
        int adds;
    } cases[] = {
        {"WM_CLOSE", 0x0010, 0, 6, 1, false, 1},
        {"WM_ENDSESSION TRUE", 0x0016, 1, 6, 0, true, 1},
        {"WM_ENDSESSION FALSE: the logoff was called off", 0x0016, 0, 0, 1, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform;
        platform.TrayEventAt(kStart + 300, 0x405);
        bool returned = false;
        int deletesBeforeReturn = -1;
        platform.whileClipboardOpen = [&] {
            platform.SendWindowMessage(platform.hostWindow, c.message, c.wParam, 0);
            returned = true;
            deletesBeforeReturn = platform.Deletes();
        };
        EXPECT_EQ(RunProgram(platform, u""), c.exitCode);
        EXPECT_EQ(platform.clipboardWrites.size(), c.clipboardWrites);
        EXPECT_EQ(!returned, c.endedInside);
        if (!c.endedInside) {
            EXPECT_EQ(deletesBeforeReturn, 0);
        }
        EXPECT_EQ(platform.Adds(), c.adds);
        EXPECT_TRUE(platform.iconsUp.empty());
    }
}

TEST(CloseRequest, ChangesNothingOnceTheProgramIsEnding) {
    const struct {
        const char* ending;
        std::u16string_view arguments;
        std::uint32_t clickAt;  // 0: the display time ends
        std::uint32_t exitCode;
        std::size_t started;
    } cases[] = {
        {"display time over", u"300;;T;;text;;notepad.exe", 0, 0, 0},
        {"clicked", u"9000;;T;;text;;notepad.exe", kStart + 100, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        FakePlatform platform;
        if (c.clickAt) platform.TrayEventAt(c.clickAt, 0x405);
        // While the delete waits for the shell, a click, a time-out and a close arrive.
        platform.whileShellCall = [&platform](std::uint32_t message) {
            if (message != kNimDelete) return;
            platform.DeliverTrayEvent(0x405);
            platform.DeliverTrayEvent(0x404);
            platform.DeliverClose();
        };
        EXPECT_EQ(RunProgram(platform, c.arguments), c.exitCode);
        EXPECT_EQ(platform.started.size(), c.started);
        EXPECT_EQ(platform.Deletes(), 1);
    }
}

}  // namespace
}  // namespace tipball
