#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tipball {

// Pieces of the text cut at every occurrence of the marker, searched from the left without
// overlap; n occurrences give n + 1 pieces.
std::vector<std::u16string> SplitAt(std::u16string_view text, std::u16string_view marker);

// Every occurrence of the marker replaced, searched from the left without overlap.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view marker,
                          std::u16string_view replacement);

// Spaces (U+0020) removed at both ends; tabs and ideographic spaces stay.
std::u16string_view TrimSpaces(std::u16string_view text);

}  // namespace tipball
