#include "Numbers.h"

namespace {

// Far past any 32-bit field, and far from overflowing the accumulator.
constexpr unsigned long long kMagnitudeLimit = 0xFFFFFFFFFFFFull;

// The value of one digit in base, or base itself when c is no such digit.
unsigned DigitValue(wchar_t c, unsigned base) {
    unsigned digit = base;
    if (c >= L'0' && c <= L'9') {
        digit = c - L'0';
    } else if (base == 16 && c >= L'a' && c <= L'f') {
        digit = c - L'a' + 10;
    } else if (base == 16 && c >= L'A' && c <= L'F') {
        digit = c - L'A' + 10;
    }
    return digit < base ? digit : base;
}

}  // namespace

bool ParseI64(std::wstring_view text, long long& value) {
    bool negative = !text.empty() && text[0] == L'-';
    if (negative) text.remove_prefix(1);
    unsigned base = 10;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    unsigned long long magnitude = 0;
    for (wchar_t c : text) {
        unsigned digit = DigitValue(c, base);
        if (digit == base) return false;
        magnitude = magnitude * base + digit;
        if (magnitude > kMagnitudeLimit) return false;
    }
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

bool ParseU32(std::wstring_view text, std::uint32_t& value) {
    long long parsed = 0;
    if (!ParseI64(text, parsed) || parsed < 0 || parsed > 0xFFFFFFFFll) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}
