#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/WindowMessages.h"

namespace tipball {
namespace {

// What the handler heard.
struct Recorder final : WindowEventHandler {
    std::vector<std::string> heard;
    void MouseMove(std::uint32_t lParam) override {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", lParam);
        heard.push_back(std::string("tray ") + text);
    }
    void TaskbarCreated() override { heard.push_back("taskbar created"); }
    void CloseRequested() override { heard.push_back("close"); }
    void SessionEnding() override { heard.push_back("session ending"); }
};

// The one decision both our window procedures and the unit tests' fake run: a logoff that
// another program cancels must not end us, and only the host hears the tray.
TEST(WindowMessages, DecidesWhichMessageIsWhichEventAndWhatTheProcedureAnswers) {
    constexpr std::uint32_t kTaskbarCreated = 0xC123;  // a registered message's number
    const struct {
        const char* name;
        OurWindow window;
        std::uint32_t message, wParam, lParam;
        std::vector<std::string> heard;
        std::optional<std::uint32_t> answer;  // none: DefWindowProc
    } cases[] = {
        {"WM_CLOSE to the host", OurWindow::Host, 0x0010, 0, 0, {"close"}, 0},
        {"WM_CLOSE to the application window", OurWindow::Application, 0x0010, 0, 0, {"close"}, 0},
        // TRUE lets the session end; the end itself is WM_ENDSESSION's.
        {"WM_QUERYENDSESSION", OurWindow::Host, 0x0011, 0, 0, {}, 1},
        {"WM_QUERYENDSESSION, logoff", OurWindow::Application, 0x0011, 0, 0x80000000u, {}, 1},
        {"WM_ENDSESSION TRUE", OurWindow::Host, 0x0016, 1, 0, {"session ending"}, 0},
        {"WM_ENDSESSION TRUE to the application window",
         OurWindow::Application,
         0x0016,
         1,
         0,
         {"session ending"},
         0},
        {"WM_ENDSESSION FALSE: another program cancelled", OurWindow::Host, 0x0016, 0, 0, {}, 0},
        {"WM_ENDSESSION FALSE to the application window",
         OurWindow::Application,
         0x0016,
         0,
         0,
         {},
         0},
        {"the tray callback to the host",
         OurWindow::Host,
         0x0200,
         1,
         0xABCD0405u,
         {"tray 0xabcd0405"},
         0},
        {"a mouse move over the application window",
         OurWindow::Application,
         0x0200,
         0,
         0x405,
         {},
         std::nullopt},
        {"TaskbarCreated to the host",
         OurWindow::Host,
         kTaskbarCreated,
         0,
         0,
         {"taskbar created"},
         0},
        {"TaskbarCreated to the application window",
         OurWindow::Application,
         kTaskbarCreated,
         0,
         0,
         {},
         std::nullopt},
        {"another registered message",
         OurWindow::Host,
         kTaskbarCreated + 1,
         0,
         0,
         {},
         std::nullopt},
        {"WM_DESTROY", OurWindow::Host, 0x0002, 0, 0, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        EXPECT_EQ(
            HandleWindowMessage(recorder, c.window, c.message, c.wParam, c.lParam, kTaskbarCreated),
            c.answer);
        EXPECT_EQ(recorder.heard, c.heard);
    }
}

TEST(WindowMessages, HearsNoTaskbarCreatedWhileItsNumberIsUnknown) {
    Recorder recorder;
    EXPECT_EQ(HandleWindowMessage(recorder, OurWindow::Host, 0, 0, 0, 0), std::nullopt);
    EXPECT_TRUE(recorder.heard.empty());
}

}  // namespace
}  // namespace tipball
