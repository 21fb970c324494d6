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
    ErrorBalloon,   // always 1, and never beside another copy's balloon
    // What must follow from what reached the program.
    Decides,            // a click 3 or 4 (the usage balloon's: the help), 0x404 2, a close 6,
                        // a newer copy 8; 1 for an error balloon
    CommandStarts,      // exactly once after its click, when it can start
    ErrorBalloonStays,  // alone, up until its display time, 0x404, a click or a close
};

struct Violation {
    Property property;
    std::string message;  // what went wrong, and which happening brought it about
};

const char* Name(Property property);

// Every promise the run broke, in the order of the properties.
std::vector<Violation> CheckRun(const Schedule& schedule, testing::FakePlatform& platform,
                                const Run& run);

}  // namespace tipball::search
