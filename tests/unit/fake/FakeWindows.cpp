// Opposite src/platform/win32/Windows.cpp and Callbacks.cpp: windows, the pump, the box.
#include <algorithm>
#include <cstring>

#include "fake/FakePlatform.h"
#include "platform/WindowMessages.h"

namespace tipball::testing {
namespace {

constexpr std::uint32_t kWmCommand = 0x0111;  // WM_COMMAND
constexpr std::uint32_t kIdCancel = 2;        // IDCANCEL

}  // namespace

void FakePlatform::CloseAt(std::uint32_t time) {
    At(time, [this] { DeliverClose(); });
}

void FakePlatform::DeliverClose() {
    calls.push_back("close request");
    eventHandler->CloseRequested();
}

bool FakePlatform::IsOurs(WindowId window) const {
    return window != 0 && (window == hostWindow || window == appWindow || window == boxWindow);
}

std::uint32_t FakePlatform::SendWindowMessage(WindowId window, std::uint32_t message,
                                              std::uint32_t wParam, std::uint32_t lParam) {
    if (IsOurs(window)) Log({Happened::Kind::Delivered, now, message, window, wParam, lParam});
    return SendTo(window, message, wParam, lParam);
}

std::uint32_t FakePlatform::SendTo(WindowId window, std::uint32_t message, std::uint32_t wParam,
                                   std::uint32_t lParam) {
    if (window != 0 && window == boxWindow) {
        // A dialog's default handling of WM_CLOSE posts itself a cancel, behind what was queued
        // already: the box ends only once that is dispatched, as if cancelled.
        if (message == kWmClose) PostWindowMessage(boxWindow, kWmCommand, kIdCancel, 0);
        if (message == kWmCommand && wParam == kIdCancel) boxClosing = true;
        return message == kWmQueryEndSession ? 1 : 0;
    }
    if (!eventHandler || (window != hostWindow && window != appWindow)) return 0;
    // The program's own decision, as our Win32 window procedures run it; what they leave to
    // DefWindowProc answers 0 for every message that reaches them here.
    const OurWindow which = window == hostWindow ? OurWindow::Host : OurWindow::Application;
    return HandleWindowMessage(*eventHandler, which, message, wParam, lParam, kTaskbarCreated)
        .value_or(0);
}

void FakePlatform::PostWindowMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                                     std::uint32_t lParam) {
    Log({Happened::Kind::Posted, now, message, window, wParam, lParam});
    posted.push_back({window, message, wParam, lParam});
}

void FakePlatform::RemoveWindow(WindowId window) {
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [window](const FakeWindow& w) { return w.id == window; }),
                  windows.end());
    if (enumerated) enumerated->erase(window);
    Log({Happened::Kind::WindowGone, now, 0, window});
}

WindowId FakePlatform::AddForeignWindow(std::u16string caption) {
    windows.push_back({desktop.nextWindow++, std::move(caption)});
    Log({Happened::Kind::WindowAppeared, now, 0, windows.back().id});
    return windows.back().id;
}

void FakePlatform::CreateAppWindow(std::u16string_view caption) {
    Enter("app window");
    appWindow = desktop.nextWindow++;
    windows.push_back({appWindow, std::u16string(caption), appWindowReadable});
    calls.push_back("app window");
    Log({Happened::Kind::AppWindowCreated, now, 0, appWindow});
}

WindowId FakePlatform::CreateHostWindow(std::u16string_view caption, WindowEventHandler& handler) {
    Enter("host window");
    hostWindow = desktop.nextWindow++;
    windows.push_back({hostWindow, std::u16string(caption)});
    eventHandler = &handler;
    calls.push_back("host window");
    return hostWindow;
}

void FakePlatform::HideWindow(WindowId window) {
    Enter("hide");
    calls.push_back(window == hostWindow ? "hide host" : "hide");
}

void FakePlatform::PumpMessages() {
    Enter("pump");
    calls.push_back("pump");
    Log({Happened::Kind::Pumped, now});
    Turn();
    Dispatch();
}

void FakePlatform::Dispatch() {
    if (beforeDispatch) beforeDispatch();
    // Sent messages (the due actions) come before posted ones, which come in their order.
    RunDue();
    TakeNotified();
    while (!posted.empty() && !boxClosing) {
        const PostedMessage message = posted.front();
        posted.erase(posted.begin());
        if (message.add != Happened::kNone) {
            Log({Happened::Kind::Delivered, now, message.message, message.window, message.wParam,
                 message.lParam, message.add});
            SendTo(message.window, message.message, message.wParam, message.lParam);
            continue;
        }
        // A message for a box that is gone is dropped with it.
        if (IsOurs(message.window)) {
            SendWindowMessage(message.window, message.message, message.wParam, message.lParam);
        }
    }
}

bool FakePlatform::RunModalLoop(std::uint32_t okAt) {
    constexpr std::uint32_t kStep = 10;  // ms the loop waits for the next message
    for (;;) {
        Enter("modal loop");
        Dispatch();
        if (boxClosing) return false;
        const auto left = static_cast<std::int32_t>(okAt - now);
        if (left <= 0) return true;
        Pass(std::min<std::uint32_t>(kStep, static_cast<std::uint32_t>(left)));
    }
}

void FakePlatform::EnumWindows(WindowVisitor& visitor) {
    Enter("census");
    calls.push_back("census");
    // The visitor reads each caption by id: an index keeps a census of many windows linear.
    const std::vector<FakeWindow> snapshot = windows;
    std::unordered_map<WindowId, const FakeWindow*> index;
    for (const FakeWindow& window : snapshot) index.emplace(window.id, &window);
    enumerated = &index;
    struct Done {
        FakePlatform& platform;
        ~Done() { platform.enumerated = nullptr; }
    } done{*this};
    Log({Happened::Kind::CensusBegins, now});
    Turn();
    // The system lists the windows first: one made meanwhile is not visited, and one that goes
    // is visited all the same, but its caption can no longer be read.
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        if (whileCensus) whileCensus(i, snapshot.size());
        visitor.Visit(snapshot[i].id);
    }
    if (whileCensus) whileCensus(snapshot.size(), snapshot.size());
    Log({Happened::Kind::CensusEnds, now});
}

const FakeWindow* FakePlatform::FindWindow(WindowId window) const {
    if (enumerated) {
        const auto found = enumerated->find(window);
        return found == enumerated->end() ? nullptr : found->second;
    }
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [window](const FakeWindow& w) { return w.id == window; });
    return found == windows.end() ? nullptr : &*found;
}

void FakePlatform::GetWindowTextA(WindowId window, char* buffer, int maxCount) {
    Enter("window text");
    const FakeWindow* found = FindWindow(window);
    if (!found || !found->readable || maxCount <= 0) return;
    if (enumerated && !IsOurs(window)) {
        Log({Happened::Kind::ForeignCaptionRead, now, 0, window});
    }
    // Cut at the byte, as the system does: even inside a double-byte character.
    const std::string ansi = ConvertToAnsi(found->caption);
    const std::size_t copied = std::min(ansi.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, ansi.data(), copied);
    buffer[copied] = '\0';
}

void FakePlatform::ShowMessageBox(WindowId owner, std::u16string_view text,
                                  std::u16string_view caption, std::uint32_t style) {
    Enter("message box");
    calls.push_back("message box");
    messageBoxes.push_back({owner, std::u16string(text), std::u16string(caption), style});
    // The box is a top-level window of ours while it is open.
    boxWindow = desktop.nextWindow++;
    windows.push_back({boxWindow, std::u16string(caption)});
    boxClosing = false;
    Log({Happened::Kind::BoxOpened, now, 0, boxWindow});
    if (whenBoxOpens) whenBoxOpens();
    bool byOk = true;
    if (whileMessageBoxOpen) {
        whileMessageBoxOpen();
    } else if (messageBoxOkAfter) {
        byOk = RunModalLoop(now + *messageBoxOkAfter);
    }
    const WindowId box = boxWindow;
    boxWindow = 0;
    boxClosing = false;
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [box](const FakeWindow& w) { return w.id == box; }),
                  windows.end());
    Happened closed{Happened::Kind::BoxClosed, now, 0, box};
    closed.byOk = byOk;
    Log(closed);
    calls.push_back("message box closed");
}

}  // namespace tipball::testing
