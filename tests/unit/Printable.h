#pragma once

#include <string>
#include <string_view>

namespace tipball::testing {

// A test input as a failure trace shows it: UTF-8 in quotes, with controls, lone surrogates and
// blanks at either end written as \uXXXX so that what differs can be seen.
std::string Printable(std::u16string_view text);

}  // namespace tipball::testing
