// What every process on one desktop shares: its windows, its clock and its shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fake/FakeTimeline.h"
#include "platform/Platform.h"

namespace tipball::testing {

struct FakeWindow {
    WindowId id;
    std::u16string caption;
    bool readable = true;
};

class FakePlatform;

// Set when several copies of the program run on one desktop: it decides which copy runs while
// another waits in a blocking call, and carries what one copy's doing sends to another's windows.
class DesktopTurns {
  public:
    // The running copy waits in a blocking call until `wake` (now, for a call that takes no
    // time); other copies may run meanwhile. The clock stands at `wake` or later afterwards.
    virtual void Wait(FakePlatform& copy, std::uint32_t wake) = 0;
    // A message to another copy's window: it waits in that copy's queue for its next pump.
    virtual void PostToOther(WindowId window, std::uint32_t message, std::uint32_t wParam,
                             std::uint32_t lParam, std::size_t add) = 0;
    // A notification to another copy's window (SendNotifyMessage, as the shell broadcasts its
    // restart): that copy takes it wherever it next takes sent messages, inside a wait of its
    // own shell call or at its next pump.
    virtual void NotifyOther(WindowId window, std::uint32_t message, std::uint32_t wParam,
                             std::uint32_t lParam) = 0;

  protected:
    ~DesktopTurns() = default;
};

// The icon key the shell keeps: the owner window and the identifier.
using IconKey = std::pair<WindowId, std::uint32_t>;

struct FakeDesktop {
    static constexpr std::uint32_t kStartTime = 1000;  // the clock when the program starts
    std::vector<FakeWindow> windows;                   // top-level windows in enumeration order
    std::uint32_t now = kStartTime;
    WindowId nextWindow = 0x10010;

    // The shell: the icons it holds, every call it received, for each icon held the add that put
    // it up and whether its balloon is still shown, and the adds it has still to carry out.
    std::vector<IconKey> iconsUp;
    std::vector<ShellCall> shellCalls;
    std::map<IconKey, std::pair<std::size_t, bool>> heldBy;
    struct LateAdd {
        IconKey key;
        std::size_t shellCall;
        std::uint32_t due;
    };
    std::vector<LateAdd> lateAddsPending;
    std::size_t mostIconsHeld = 0;
    std::size_t happenedSoFar = 0;  // numbers what every copy logs, in one order

    DesktopTurns* turns = nullptr;  // none: one copy alone
    // Runs whenever the icons the shell holds change.
    std::function<void()> shellChanged;
};

}  // namespace tipball::testing
