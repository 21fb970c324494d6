#pragma once

#include <string>
#include <vector>

#include "fake/FakePlatform.h"
#include "search/Runner.h"
#include "search/Schedule.h"

namespace tipball::search {

// The promises a run is checked against, numbered as the search reports them.
enum class Property {
    Ends = 1,       // ends in time, with one exit code of the README's table
    Icons,          // none of our icons left, never two, nothing after the final delete
    ClickCommand,   // at most once, after a click on its own balloon, before the end
    Clipboard,      // at most once, after the user closed the box, never after a close
    ExitCodes,      // each exit code only where its meaning holds
    Demonstration,  // after the usage icon's delete; nothing but a close counts before it
    ErrorBalloon,   // always 1; down at once when its first pass counts another copy
    // What must follow from what reached the program.
    Decides,            // a click 3 or 4 (the usage balloon's: the help), 0x404 2, a close 6,
                        // a newer copy 8; 1 for an error balloon
    CommandStarts,      // exactly once after its click, when it can start
    ErrorBalloonStays,  // up until its display time, 0x404, a click or a close, unless a
                        // census of its hold counted another copy
};

struct Violation {
    Property property;
    std::string message;  // what went wrong, and which happening brought it about
};

// Another copy as this one can see it: a top-level window with our caption, a bare one or a
// real copy's application window, from when it appeared until it went (places in the desktop's
// order of happenings, which every copy's timeline shares).
struct OtherCopy {
    WindowId window = 0;
    std::size_t appeared = 0;
    std::size_t gone = testing::Happened::kNone;  // none: still there when this copy ended
    std::string name;                             // "copy B", "a bare window"
    // When the program itself began: a copy is newer than this one by its start, not by its
    // window, which a copy still loading its icon may make late. A bare window's: its appearing.
    std::size_t started = 0;
};

// What a copy's own timeline cannot tell where several processes share the desktop: the other
// copies, and the icons of its own among all the shell held.
struct Surroundings {
    std::vector<OtherCopy> others;
    std::size_t mostIconsHeld = 0;  // of this copy's own, at any one time
    std::size_t iconsLeft = 0;      // of this copy's own, once every process has ended
};

const char* Name(Property property);

// Every promise the run broke, in the order of the properties.
std::vector<Violation> CheckRun(const Schedule& schedule, testing::FakePlatform& platform,
                                const Run& run, const Surroundings& around);

}  // namespace tipball::search
