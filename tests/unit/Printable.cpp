#include "Printable.h"

#include <cstdio>
#include <string>

namespace tipball::testing {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendEscape(std::string& out, char16_t unit) {
    char piece[8];
    std::snprintf(piece, sizeof piece, "\\u%04X", static_cast<unsigned>(unit));
    out += piece;
}

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::string Printable(std::u16string_view text) {
    // A huge input shows its start and its length, not thousands of units.
    constexpr std::size_t kShown = 80;
    const std::size_t shown = text.size() > kShown ? kShown : text.size();
    std::string out = "\"";
    for (std::size_t i = 0; i < shown; ++i) {
        const char16_t u = text[i];
        const bool atEdge = i == 0 || i + 1 == text.size();
        if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u < 0x20 || u == 0x7F || IsHigh(u) || IsLow(u) ||
                   (atEdge && (u == u' ' || u == u'\u3000'))) {
            AppendEscape(out, u);
        } else {
            AppendUtf8(out, u);
        }
    }
    if (shown < text.size()) return out + "\"... (" + std::to_string(text.size()) + " units)";
    return out + "\"";
}

}  // namespace tipball::testing
