#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

// What the program relies on from its platform, as cases that run unchanged against the fake
// and against the Win32 layer: where the two differ, the unit tests prove nothing.
namespace tipball::contract {

// The test's side of the desktop: what another program or the shell does.
class Desktop {
  public:
    // A top-level window of another process with this caption.
    virtual WindowId MakeForeignWindow(std::u16string_view caption) = 0;
    // SendMessage: returns what the window answered, once it has handled the message.
    virtual std::uint32_t Send(WindowId window, std::uint32_t message, std::uint32_t wParam,
                               std::uint32_t lParam) = 0;
    // PostMessage from another program: it waits in the window's queue until the program
    // pumps.
    virtual void Post(WindowId window, std::uint32_t message, std::uint32_t wParam,
                      std::uint32_t lParam) = 0;
    // The shell's tray callback for the icon it holds, posted: handled at the next pump.
    virtual void PostTrayEvent(WindowId host, std::uint32_t lParam) = 0;
    // Sets a variable of the environment the program reads.
    virtual void SetEnvironment(std::u16string_view name, std::u16string_view value) = 0;

  protected:
    ~Desktop() = default;
};

struct CaseResult {
    std::string name;
    bool passed;
    std::string detail;  // what differed, in ASCII
};

// Runs every case of this ANSI code page (936, 1252 or 65001, UTF-8). The platform must not have
// made its windows yet: the tray cases make both.
std::vector<CaseResult> RunContract(Platform& platform, Desktop& desktop, unsigned codePage);

}  // namespace tipball::contract
