#include "params/TextOps.h"

namespace tipball {

std::vector<std::u16string> SplitAt(std::u16string_view text, std::u16string_view marker) {
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(marker, start)) != std::u16string_view::npos;
         start = found + marker.size()) {
        pieces.emplace_back(text.substr(start, found - start));
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view marker,
                          std::u16string_view replacement) {
    std::u16string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(marker, start)) != std::u16string_view::npos;
         start = found + marker.size()) {
        result.append(text.substr(start, found - start)).append(replacement);
    }
    result.append(text.substr(start));
    return result;
}

std::u16string_view TrimSpaces(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

}  // namespace tipball
