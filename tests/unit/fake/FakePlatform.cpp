// Opposite src/platform/win32/Win32Platform.cpp: the fake's schedule, its faults and its clock.
#include "fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <new>

namespace tipball::testing {

void FakePlatform::At(std::uint32_t time, std::function<void()> action) {
    scheduled.push_back({time, std::move(action)});
}

void FakePlatform::ShellCatchesUp() {
    for (const FakeDesktop::LateAdd& add : desktop.lateAddsPending) {
        if (static_cast<std::int32_t>(add.due - now) > 0) now = add.due;
    }
    TakeLateAdds(true);
}

void FakePlatform::RunDue() {
    TakeLateAdds(false);
    // One at a time, each taken out before it runs: an action may pump again (a click that
    // opens the help, whose loop never comes back here), and what else is due then runs there.
    auto isDue = [this](const Scheduled& s) {
        return static_cast<std::int32_t>(now - s.time) >= 0;
    };
    for (;;) {
        const auto next = std::find_if(scheduled.begin(), scheduled.end(), isDue);
        if (next == scheduled.end()) return;
        const std::function<void()> action = std::move(next->action);
        scheduled.erase(next);
        action();
    }
}

void FakePlatform::Log(Happened happened) {
    happened.seq = desktop.happenedSoFar++;
    timeline.push_back(happened);
}

void FakePlatform::Pass(std::uint32_t milliseconds) {
    if (desktop.turns) {
        desktop.turns->Wait(*this, now + milliseconds);
    } else {
        now += milliseconds;
    }
}

void FakePlatform::Turn() {
    if (desktop.turns) desktop.turns->Wait(*this, now);
}

void FakePlatform::QueueFromOutside(WindowId window, std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t lParam, std::size_t add) {
    if (add == Happened::kNone) return PostWindowMessage(window, message, wParam, lParam);
    posted.push_back({window, message, wParam, lParam, add});
}

void FakePlatform::NotifyFromOutside(WindowId window, std::uint32_t message, std::uint32_t wParam,
                                     std::uint32_t lParam) {
    notified.push_back({window, message, wParam, lParam, Happened::kNone});
}

void FakePlatform::TakeNotified() {
    while (!notified.empty()) {
        const PostedMessage message = notified.front();
        notified.erase(notified.begin());
        if (IsOurs(message.window)) {
            SendWindowMessage(message.window, message.message, message.wParam, message.lParam);
        }
    }
}

void FakePlatform::WindowWent(WindowId window) {
    if (enumerated) enumerated->erase(window);
}

void FakePlatform::ThrowAt(std::string call, int nth) {
    throwingCall = std::move(call);
    throwingCallsLeft = nth;
}

void FakePlatform::Enter(std::string_view call) {
    if (callLimit != 0 && ++entered > callLimit) throw RanAway{};
    if (call != throwingCall || --throwingCallsLeft > 0) return;
    throwingCall.clear();  // once: what the test reads afterwards works again
    calls.push_back("throw at " + std::string(call));
    throw std::bad_alloc();
}

std::uint32_t FakePlatform::TimeGetTime() {
    Enter("time");
    return now;
}

void FakePlatform::Sleep(std::uint32_t milliseconds) {
    Enter("sleep");
    calls.push_back("sleep " + std::to_string(milliseconds));
    Log({Happened::Kind::Slept, now, milliseconds});
    Pass(milliseconds);
}

std::uint32_t RunToEnd(const std::function<void()>& run) {
    try {
        run();
    } catch (const ProcessEnded& ended) {
        return ended.exitCode;
    }
    ADD_FAILURE() << "the program returned instead of ending";
    return 0xFFFFFFFF;
}

}  // namespace tipball::testing
