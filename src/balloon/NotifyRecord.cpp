#include "balloon/NotifyRecord.h"

#include <algorithm>
#include <cstring>

namespace tipball {
namespace {

constexpr std::uint8_t kSpaceByte = 0x20;

void PutUint32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Converts the fixed-width text one character at a time so that the cut at the field's width
// falls between characters: a double-byte character that would straddle the end is left out
// and its place filled with a space, so the shell never sees half a character.
void PutAnsiField(Platform& platform, std::u16string_view fixed, std::uint8_t* out,
                  std::size_t width) {
    if (fixed.empty()) return;  // a record never filled stays all zero
    std::size_t used = 0;
    for (std::size_t i = 0; i < fixed.size() && used < width;) {
        std::size_t units =
            (IsHighSurrogate(fixed[i]) && i + 1 < fixed.size() && IsLowSurrogate(fixed[i + 1])) ? 2
                                                                                                : 1;
        const std::string bytes = platform.ToAnsi(fixed.substr(i, units));
        if (bytes.size() > width - used) break;
        std::memcpy(out + used, bytes.data(), bytes.size());
        used += bytes.size();
        i += units;
    }
    std::fill(out + used, out + width, kSpaceByte);
}

}  // namespace

std::u16string FixedWidthText(std::u16string_view text, std::size_t width) {
    std::u16string fixed(text.substr(0, width));
    if (fixed.size() < width) fixed.push_back(u'\0');
    fixed.resize(width, u' ');
    return fixed;
}

NotifyRecordBytes ToAnsiRecord(const NotifyRecord& record, Platform& platform) {
    NotifyRecordBytes bytes{};
    std::uint8_t* out = bytes.data();
    PutUint32(out + 0, record.cbSize);
    PutUint32(out + 4, record.hWnd);
    PutUint32(out + 8, record.uID);
    PutUint32(out + 12, record.uFlags);
    PutUint32(out + 16, record.uCallbackMessage);
    PutUint32(out + 20, static_cast<std::uint32_t>(record.hIcon));
    PutAnsiField(platform, record.szTip, out + 24, kTipWidth);
    PutUint32(out + 152, record.dwState);
    PutUint32(out + 156, record.dwStateMask);
    PutAnsiField(platform, record.szInfo, out + 160, kInfoWidth);
    PutUint32(out + 416, static_cast<std::uint32_t>(record.uTimeout));
    PutAnsiField(platform, record.szInfoTitle, out + 420, kInfoTitleWidth);
    PutUint32(out + 484, static_cast<std::uint32_t>(record.dwInfoFlags));
    return bytes;
}

}  // namespace tipball
