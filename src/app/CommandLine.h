#pragma once

#include <string_view>

namespace tipball {

// What follows the program's own path on the process command line: a quoted path ends at its
// closing quote, an unquoted one at the first blank; the blanks (spaces, tabs) that separate it
// from the arguments and those at the very end are not part of the argument string, so a
// command line of blanks after the path is the same as none.
std::u16string_view ArgumentString(std::u16string_view commandLine);

}  // namespace tipball
