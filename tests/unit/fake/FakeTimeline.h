// The fake's record of a run, which the search reads; the Win32 layer keeps none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace tipball::testing {

// A little-endian number of a record, as the shell reads it.
std::uint32_t Uint32At(const NotifyRecordBytes& record, std::size_t offset);

struct ShellCall {
    std::uint32_t message;  // NIM_ADD 0, NIM_MODIFY 1, NIM_DELETE 2
    NotifyRecordBytes record;
    std::uint32_t time;
    bool answer;
    // Whether the shell carried it out (an add it kept, a delete that took an icon away); a late
    // add is carried out after its answer.
    bool tookEffect = false;
    // For a modify or a delete: the add whose icon the shell held when it took the call.
    std::size_t heldAdd = static_cast<std::size_t>(-1);
};

// One thing that happened on the desktop, in the order it happened: what the program asked of
// the system and what reached its windows. The search reads its properties from this.
struct Happened {
    enum class Kind {
        ShellCallBegins,  // message; depth: how many calls were under way already (also on Ends)
        ShellCallEnds,    // message; index: the call in shellCalls
        LateAddTaken,     // index: the add the shell carried out only now
        ShellRestarted,
        Delivered,  // a message reached a window procedure of ours: window, message, wParam,
                    // lParam; for a tray callback the shell sent, index is the add of the icon
                    // it held
        Posted,     // a message was posted to a window of ours: window, message, wParam, lParam
        CensusBegins,
        ForeignCaptionRead,  // the census read the caption of a window not of ours: window
        CensusEnds,
        Slept,
        Pumped,
        AppWindowCreated,
        WindowAppeared,   // window
        WindowGone,       // window
        StartTried,       // the click command's start; index: its entry in started, unless it threw
        ClipboardOpened,  // the program asks for it; another program may hold it
        ClipboardEmptied,  // it was ours to write, and its old text is gone
        ClipboardWritten,
        BoxOpened,        // window
        BoxClosed,        // byOk: the user's OK, not a WM_CLOSE
        HappeningBegins,  // the search's own marks around what it delivers: message = its number
        HappeningEnds,
        Ended,  // message: the exit code
    };
    Kind kind;
    std::uint32_t time;
    std::uint32_t message = 0;
    WindowId window = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    std::size_t index = kNone;  // into shellCalls, or into started for a start
    int depth = 0;
    bool byOk = false;
    // Its place among everything that happened on the desktop, every copy's doing included.
    std::size_t seq = 0;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};

// user32's numbers for the messages that reach the program's windows from outside.
constexpr std::uint32_t kWmClose = 0x0010;
constexpr std::uint32_t kWmQueryEndSession = 0x0011;
constexpr std::uint32_t kWmEndSession = 0x0016;

struct StartedProcess {
    std::u16string commandLine;
    ShowState show;
};

struct MessageBoxCall {
    WindowId owner;
    std::u16string text;
    std::u16string caption;
    std::uint32_t style;
};

}  // namespace tipball::testing
