// Text between UTF-16 and the system's ANSI code page.
#include <algorithm>

#include "platform/win32/Conversions.h"
#include "platform/win32/Win32Platform.h"

namespace tipball::win32 {
namespace {

std::string ConvertToAnsi(std::u16string_view text, DWORD flags, const char* defaultChar) {
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int units = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_ACP, flags, wide, units, nullptr, 0, defaultChar, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide, units, ansi.data(), size, defaultChar, nullptr);
    return ansi;
}

std::u16string LoneHalvesAsQuestionMarks(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (IS_HIGH_SURROGATE(out[i]) && i + 1 < out.size() && IS_LOW_SURROGATE(out[i + 1])) {
            ++i;  // a whole pair
        } else if (IS_HIGH_SURROGATE(out[i]) || IS_LOW_SURROGATE(out[i])) {
            out[i] = u'?';
        }
    }
    return out;
}

}  // namespace

std::string Win32Platform::ToAnsi(std::u16string_view text) {
    return ConvertToAnsi(text, 0, nullptr);
}

std::string Win32Platform::ToAnsiNoBestFit(std::u16string_view text) {
    // The UTF-8 code page takes neither the flag nor a default, and holds every character but
    // half of a pair alone: that half would become U+FFFD, which a file name can hold.
    if (GetACP() == CP_UTF8) return ToAnsi(LoneHalvesAsQuestionMarks(text));
    return ConvertToAnsi(text, WC_NO_BEST_FIT_CHARS, "?");
}

std::u16string Win32Platform::FromAnsi(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), units);
    return Utf16(wide);
}

std::size_t Win32Platform::FromAnsiInto(std::string_view bytes, char16_t* out,
                                        std::size_t capacity) {
    if (bytes.empty() || capacity == 0) return 0;
    const int units =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                            reinterpret_cast<wchar_t*>(out), static_cast<int>(capacity));
    if (units > 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        // Wine fills a short buffer from UTF-8 and counts it written, the first half of a pair
        // among it; a whole conversion never ends in a high surrogate.
        std::size_t kept = static_cast<std::size_t>(units);
        if (kept > 0 && IS_HIGH_SURROGATE(out[kept - 1])) --kept;
        return kept;
    }
    // Too long for the buffer: the system writes nothing usable, so keep the whole characters
    // that fit, never the first half of a surrogate pair.
    const std::u16string wide = FromAnsi(bytes);
    std::size_t kept = std::min(wide.size(), capacity);
    if (kept < wide.size() && IS_HIGH_SURROGATE(wide[kept - 1]) && IS_LOW_SURROGATE(wide[kept])) {
        --kept;
    }
    std::copy_n(wide.begin(), kept, out);
    return kept;
}

}  // namespace tipball::win32
