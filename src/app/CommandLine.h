#pragma once

#include <string_view>

namespace tipball {

// What follows the program's name on the process command line. The name runs from the start
// of the line to the first blank (space, tab) outside quotes, each quote toggling, so a line
// that begins with a blank has an empty name. The blanks that separate the name from the
// arguments and those at the very end are not part of the argument string, so a command line
// of blanks after the name is the same as none.
std::u16string_view ArgumentString(std::u16string_view commandLine);

}  // namespace tipball
