// Opposite src/platform/win32/Text.cpp: text between UTF-16 and the ANSI code page.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "fake/FakePlatform.h"

namespace tipball::testing {
namespace {

iconv_t Open(const char* to, const char* from) {
    iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv converter");
    return handle;
}

std::string CodePageName(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Code page 936 gives its last byte value, which glibc leaves out, this private use character.
constexpr char16_t kPrivate936 = 0xF8F5;

// The five bytes code page 1252 leaves unassigned map to the C1 controls of the same number.
bool IsUnassigned1252(char16_t unit) {
    return unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D;
}

// A few of the look-alikes the system's best-fit tables name, as Windows and Wine convert
// without WC_NO_BEST_FIT_CHARS; a character the fake does not know of becomes '?'.
struct LookAlike {
    unsigned codePage;
    char16_t unit;
    std::string_view ansi;
};
constexpr LookAlike kLookAlikes[] = {
    {1252, 0x0100, "A"}, {1252, 0x0141, "L"},  {1252, 0x0159, "r"},       {1252, 0x017A, "z"},
    {1252, 0x2082, "2"}, {1252, 0x2212, "-"},  {1252, 0x221E, "8"},       {1252, 0x3000, " "},
    {1252, 0xFF01, "!"}, {1252, 0xFF02, "\""}, {1252, 0xFF11, "1"},       {1252, 0xFF12, "2"},
    {1252, 0xFF1A, ":"}, {1252, 0xFF3C, "\\"}, {936, 0x0100, "\xA8\xA1"}, {936, 0x00B2, "2"},
};

const LookAlike* LookAlikeOf(unsigned codePage, char16_t unit) {
    for (const LookAlike& l : kLookAlikes) {
        if (l.codePage == codePage && l.unit == unit) return &l;
    }
    return nullptr;
}

// Units of the character at i: 2 for a surrogate pair, else 1 (a lone half counts as one).
std::size_t CharacterUnits(std::u16string_view text, std::size_t i) {
    return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

constexpr unsigned kUtf8 = 65001;
constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf8(std::uint32_t codePoint, std::string& out) {
    const auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        byte(0xC0 | codePoint >> 6);
        byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | codePoint >> 12);
        byte(0x80 | (codePoint >> 6 & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    } else {
        byte(0xF0 | codePoint >> 18);
        byte(0x80 | (codePoint >> 12 & 0x3F));
        byte(0x80 | (codePoint >> 6 & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    }
}

// Character by character, as WideCharToMultiByte(CP_UTF8) without flags: a pair is one
// 4-byte sequence, a lone half of one becomes U+FFFD (for a path, '?': no file holds it).
std::string ToUtf8(std::u16string_view text, char16_t loneHalf) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (CharacterUnits(text, i) == 2) {
            AppendUtf8(0x10000 + ((text[i] - 0xD800u) << 10) + (text[i + 1] - 0xDC00u), out);
            i += 2;
            continue;
        }
        const char16_t unit = text[i++];
        AppendUtf8(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? loneHalf : unit, out);
    }
    return out;
}

void AppendUtf16(std::uint32_t codePoint, std::u16string& out) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        out.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    }
}

// As MultiByteToWideChar(CP_UTF8) without flags: each ill-formed piece (the longest start of a
// sequence that could still have been valid, or one byte) becomes one U+FFFD.
std::u16string FromUtf8(std::string_view bytes) {
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t more = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
        std::uint32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            codePoint = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no encoded surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            codePoint = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        }
        std::size_t taken = 1;
        bool whole = more > 0;
        for (std::size_t k = 0; k < more; ++k, low = 0x80, high = 0xBF) {
            if (i + taken >= bytes.size()) {
                whole = false;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            if (next < low || next > high) {
                whole = false;
                break;
            }
            codePoint = codePoint << 6 | (next & 0x3F);
            ++taken;
        }
        if (whole) {
            AppendUtf16(codePoint, out);
        } else {
            out.push_back(kReplacement);
        }
        i += taken;
    }
    return out;
}

// Converts one UTF-16 unit; false when the code page has no form for it.
bool ConvertOne(iconv_t handle, char16_t unit, std::string& out) {
    char input[2];
    std::memcpy(input, &unit, 2);  // the host is little-endian, like UTF-16LE
    char output[16];
    char* in = input;
    std::size_t inLeft = sizeof input;
    char* outPtr = output;
    std::size_t outLeft = sizeof output;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.append(output, static_cast<std::size_t>(outPtr - output));
    return true;
}

}  // namespace

FakePlatform::FakePlatform(unsigned codePage) : FakePlatform(codePage, *new FakeDesktop) {
    ownDesktop.reset(&desktop);
}

FakePlatform::FakePlatform(unsigned codePage, FakeDesktop& shared)
    : codePage(codePage),
      desktop(shared),
      shellCalls(shared.shellCalls),
      windows(shared.windows),
      now(shared.now),
      iconsUp(shared.iconsUp),
      mostIconsHeld(shared.mostIconsHeld),
      toAnsi(codePage == kUtf8 ? nullptr : Open(CodePageName(codePage).c_str(), "UTF-16LE")),
      fromAnsi(codePage == kUtf8 ? nullptr : Open("UTF-16LE", CodePageName(codePage).c_str())) {}

FakePlatform::~FakePlatform() {
    if (toAnsi) iconv_close(static_cast<iconv_t>(toAnsi));
    if (fromAnsi) iconv_close(static_cast<iconv_t>(fromAnsi));
}

std::string FakePlatform::ToAnsi(std::u16string_view text) {
    Enter("to ansi");
    return ConvertToAnsi(text);
}

std::string FakePlatform::ToAnsiNoBestFit(std::u16string_view text) {
    Enter("to ansi no best fit");
    return ConvertToAnsi(text, false);
}

std::u16string FakePlatform::FromAnsi(std::string_view bytes) {
    Enter("from ansi");
    return ConvertFromAnsi(bytes);
}

std::string FakePlatform::ConvertToAnsi(std::u16string_view text, bool lookAlikes) {
    if (codePage == kUtf8) return ToUtf8(text, lookAlikes ? kReplacement : u'?');
    // Unit by unit, as the system converts to a table code page: a surrogate pair, which no
    // such code page holds, becomes two '?'.
    std::string ansi;
    for (const char16_t unit : text) {
        if (codePage == 1252 && IsUnassigned1252(unit)) {
            ansi.push_back(static_cast<char>(unit));
        } else if (codePage == 936 && unit == kPrivate936) {
            ansi.push_back(static_cast<char>(0xFF));
        } else if (ConvertOne(static_cast<iconv_t>(toAnsi), unit, ansi)) {
            continue;
        } else if (const LookAlike* l = lookAlikes ? LookAlikeOf(codePage, unit) : nullptr) {
            ansi += l->ansi;
        } else {
            ansi.push_back('?');
        }
    }
    return ansi;
}

std::u16string FakePlatform::ConvertFromAnsi(std::string_view bytes) {
    if (codePage == kUtf8) return FromUtf8(bytes);
    std::u16string wide;
    auto handle = static_cast<iconv_t>(fromAnsi);
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char16_t output[256];
        char* outPtr = reinterpret_cast<char*>(output);
        std::size_t outLeft = sizeof output;
        const std::size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
        wide.append(output, (sizeof output - outLeft) / 2);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            const auto byte = static_cast<unsigned char>(*in);
            // A byte the code page does not define; 1252 passes its five unassigned through.
            // In 936 a lead byte takes the next byte with it, whatever that is.
            std::size_t taken = 1;
            if (codePage == 1252 && IsUnassigned1252(byte)) {
                wide.push_back(char16_t{byte});
            } else if (codePage == 936 && byte == 0xFF) {
                wide.push_back(kPrivate936);
            } else {
                wide.push_back(u'?');
                if (codePage == 936 && byte >= 0x81 && inLeft >= 2) taken = 2;
            }
            in += taken;
            inLeft -= taken;
            iconv(handle, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return wide;
}

std::size_t FakePlatform::FromAnsiInto(std::string_view bytes, char16_t* out,
                                       std::size_t capacity) {
    Enter("from ansi into");
    const std::u16string wide = ConvertFromAnsi(bytes);
    std::size_t units = std::min(wide.size(), capacity);
    // A cut keeps whole characters: never the first half of a surrogate pair.
    if (units < wide.size() && units > 0 && CharacterUnits(wide, units - 1) == 2) --units;
    std::copy_n(wide.begin(), units, out);
    return units;
}

}  // namespace tipball::testing
