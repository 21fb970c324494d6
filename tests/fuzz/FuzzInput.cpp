#include "FuzzInput.h"

namespace tipball::fuzz {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Bytes a sequence with this lead byte takes; 0 for a byte that cannot lead one.
std::size_t SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 0;
}

// Any lead byte with its continuation bytes gives its code point, even a surrogate or an
// overlong form; every other byte gives U+FFFD.
std::u16string FromLenientUtf8(const std::uint8_t* p, std::size_t size) {
    std::u16string out;
    for (std::size_t i = 0; i < size;) {
        const std::size_t length = SequenceLength(p[i]);
        std::uint32_t cp = length == 1 ? p[i] : p[i] & (0x7F >> length);
        bool whole = length != 0 && i + length <= size;
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (whole && cp <= 0x10FFFF) {
            AppendCodePoint(out, cp);
            i += length;
        } else {
            out.push_back(kReplacement);
            ++i;
        }
    }
    return out;
}

std::u16string FromUtf16Le(const std::uint8_t* p, std::size_t size) {
    std::u16string out;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    }
    return out;
}

}  // namespace

std::u16string ArgumentStringOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const bool utf8 = (data[0] & 1) != 0;
    return utf8 ? FromLenientUtf8(data + 1, size - 1) : FromUtf16Le(data + 1, size - 1);
}

}  // namespace tipball::fuzz
