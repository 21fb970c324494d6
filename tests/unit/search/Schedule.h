#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// A schedule: how the program is started and what the desktop does to it, and when. The search
// draws schedules, runs each on the fake and checks what the README and the help promise.
namespace tipball::search {

enum class Arguments {
    Balloon,                   // "<time>;;T;;text"
    BalloonWithCommand,        // ... ";;x.exe"
    BalloonWithHiddenCommand,  // ... ";;x.exe##"
    Usage,                     // no arguments
    SeparatorError,            // arguments without ";;"
    EmptyTextError,            // "<time>;;T;;"
    IconError,                 // an icon file that cannot be loaded
    BalloonWithIcon,           // ... ";;;;C:\\tray.ico", an icon file that loads
};

// What the click command's start does.
enum class ClickStart { Starts, Fails, Throws };

// When a happening reaches the program.
struct Trigger {
    enum class Kind {
        BeforeStart,      // already so when the program starts
        At,               // at the first pump (or turn of the box's loop) at or after `at`
        DuringShellCall,  // while the program waits in its nth call of `message`
        DuringCensus,     // during the nth census, before its visit at `position`
        DuringClipboard,  // while the program has the clipboard open
        DuringIconLoad,   // while LoadImageA reads the tray icon's file
        DuringBox,        // as the help's box opens
    };
    Kind kind = Kind::At;
    std::uint32_t at = 0;       // ms after the program's start
    std::uint32_t message = 0;  // NIM_ADD, NIM_MODIFY or NIM_DELETE
    int nth = 1;
    // DuringShellCall: the happening comes again in each of the following calls of that kind,
    // `runs` calls in all (a shell that refuses, or answers slowly, for a while).
    int runs = 1;
    bool afterEffect = false;  // the shell has carried the call out already
    int position = 0;
};

struct Happening {
    enum class Kind {
        TrayCode,      // the shell sends `code` about the icon it holds
        ShellRestart,  // the shell restarts (and a missing tray appears) and says so
        AddRefused,    // faults of the call the trigger names
        AddReplyLost,  // taken, answered FALSE
        AddLate,       // answered FALSE, taken `ms` later or before the next call
        DeleteRefused,
        SlowCall,        // the shell takes `ms` over the call
        CloseSent,       // WM_CLOSE sent to the host (toHost) or the application window
        ClosePosted,     // the same, posted
        Taskkill,        // WM_CLOSE posted to every top-level window of ours, in one order
        SessionEnd,      // WM_QUERYENDSESSION, then WM_ENDSESSION with `ends`, to each window
        CopyAppears,     // another copy's application window
        CopyGoes,        // the oldest other copy's window that is still there
        TrayCodeQueued,  // `code` sent while the program is busy, handled at its next pump
        SlowIconLoad,    // the icon's file takes `ms` to read (a slow or unreachable share)
        // Where several copies share a desktop:
        CopyStarts,  // the copy numbered `code` starts, now
        ForceEnd,    // TerminateProcess: this copy ends at once; its windows go, its icon stays
    };
    Kind kind = Kind::TrayCode;
    Trigger when;
    std::uint32_t code = 0;
    std::uint32_t ms = 0;
    bool toHost = true;    // CloseSent, ClosePosted; Taskkill: the host before the app window
    bool boxFirst = true;  // Taskkill: the help's box, when open, before our windows
    bool ends = true;      // SessionEnd
};

struct Schedule {
    // The system's ANSI code page the run sees: 936, 1252 or 65001.
    unsigned codePage = 936;
    Arguments arguments = Arguments::Balloon;
    std::string displayTime = "3000";  // the digits of the first field, for the balloon roads
    ClickStart clickStart = ClickStart::Starts;
    bool clipboardHeld = false;       // another program holds the clipboard open
    bool trayMissing = false;         // no tray until the shell (re)starts
    std::uint32_t boxOkAfter = 0;     // ms the user leaves the help's box open before OK
    std::uint32_t clockStart = 1000;  // timeGetTime when the program starts
    std::vector<Happening> happenings;
};

// The triggers as the search, the enumeration and the export name them.
// While the program waits in its nth call of that kind, for a run of calls from there.
inline Trigger InCall(std::uint32_t message, int nth, bool afterEffect, int runs = 1) {
    Trigger t;
    t.kind = Trigger::Kind::DuringShellCall;
    t.message = message;
    t.nth = nth;
    t.afterEffect = afterEffect;
    t.runs = runs;
    return t;
}
inline Trigger AtMs(std::uint32_t at) {
    Trigger t;
    t.at = at;
    return t;
}
inline Trigger InCensus(int nth, int position) {
    Trigger t;
    t.kind = Trigger::Kind::DuringCensus;
    t.nth = nth;
    t.position = position;
    return t;
}

// "add", "modify" or "delete": the shell call a trigger names.
const char* CallName(std::uint32_t message);

// The icon file that loads, on the road that has one.
inline constexpr std::u16string_view kTrayIconPath = u"C:\\tray.ico";

// The argument string of a schedule's start.
std::u16string ArgumentString(const Schedule& schedule);
bool IsErrorRoad(Arguments arguments);

// One line of a happening, as failures name it: "#2 taskkill (box first) at 1200 ms".
std::string Describe(const Happening& happening, std::size_t number);
std::ostream& operator<<(std::ostream& out, const Schedule& schedule);

}  // namespace tipball::search
