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

// Converts the text before the field's NUL one character at a time, so that the cut falls
// between characters: the shell reads an ANSI field up to its NUL, so the NUL always stays,
// and a double-byte character that would not fit before it is left out. Spaces fill the rest.
void PutAnsiField(Platform& platform, std::u16string_view fixed, std::uint8_t* out,
                  std::size_t width) {
    if (fixed.empty()) return;  // a record never filled stays all zero
    const std::u16string_view text = fixed.substr(0, fixed.find(u'\0'));
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t units =
            (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ? 2
                                                                                             : 1;
        const std::string bytes = platform.ToAnsi(text.substr(i, units));
        if (bytes.size() > width - 1 - used) break;
        std::memcpy(out + used, bytes.data(), bytes.size());
        used += bytes.size();
        i += units;
    }
    out[used] = 0;
    std::fill(out + used + 1, out + width, kSpaceByte);
}

}  // namespace

std::u16string FixedWidthText(std::u16string_view text, std::size_t width) {
    std::u16string fixed(text.substr(0, width - 1));
    fixed.push_back(u'\0');
    fixed.resize(width, u' ');
    return fixed;
}

NotifyRecordBytes ToAnsiRecord(const NotifyRecord& notify, Platform& platform) {
    NotifyRecordBytes bytes{};
    std::uint8_t* out = bytes.data();
    using namespace record;
    PutUint32(out + kCbSize, notify.cbSize);
    PutUint32(out + kHWnd, notify.hWnd);
    PutUint32(out + kUID, notify.uID);
    PutUint32(out + kUFlags, notify.uFlags);
    PutUint32(out + kUCallbackMessage, notify.uCallbackMessage);
    PutUint32(out + kHIcon, static_cast<std::uint32_t>(notify.hIcon));
    PutAnsiField(platform, notify.szTip, out + kSzTip, kTipWidth);
    PutUint32(out + kDwState, notify.dwState);
    PutUint32(out + kDwStateMask, notify.dwStateMask);
    PutAnsiField(platform, notify.szInfo, out + kSzInfo, kInfoWidth);
    PutUint32(out + kUTimeout, static_cast<std::uint32_t>(notify.uTimeout));
    PutAnsiField(platform, notify.szInfoTitle, out + kSzInfoTitle, kInfoTitleWidth);
    PutUint32(out + kDwInfoFlags, static_cast<std::uint32_t>(notify.dwInfoFlags));
    return bytes;
}

}  // namespace tipball
