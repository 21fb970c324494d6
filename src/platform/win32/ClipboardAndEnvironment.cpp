// What the usage help places and reads: the clipboard, the environment and the Windows folder.
#include <cstring>

#include "platform/win32/Conversions.h"
#include "platform/win32/Win32Platform.h"

namespace tipball::win32 {
namespace {

constexpr int kClipboardTries = 10;
constexpr DWORD kClipboardRetryMs = 20;

// Movable memory holding the units and a terminating zero unit, as the clipboard takes text.
UniqueGlobal GlobalCopy(const void* units, std::size_t count, std::size_t unitSize) {
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, (count + 1) * unitSize));
    if (!memory) return memory;
    auto* bytes = static_cast<char*>(GlobalLock(memory.get()));
    if (!bytes) return UniqueGlobal();
    std::memcpy(bytes, units, count * unitSize);
    std::memset(bytes + count * unitSize, 0, unitSize);
    GlobalUnlock(memory.get());
    return memory;
}

// A text from a call that answers as GetEnvironmentVariableW and GetWindowsDirectoryW do: its
// length when it fits the buffer, the size it needs (its NUL included) when not, 0 when there
// is none. The buffer grows until the text fits.
template <typename Read>
std::u16string ReadSized(DWORD firstSize, Read read) {
    std::wstring text(firstSize, L'\0');
    for (;;) {
        const DWORD length = read(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) return {};
        const bool fits = length < text.size();
        text.resize(length);
        if (fits) return Utf16(text);
    }
}

}  // namespace

bool Win32Platform::SetClipboardText(WindowId owner, const std::string& ansiText,
                                     std::u16string_view unicodeText) {
    UniqueGlobal ansi = GlobalCopy(ansiText.data(), ansiText.size(), 1);
    UniqueGlobal unicode = GlobalCopy(unicodeText.data(), unicodeText.size(), sizeof(char16_t));
    if (!ansi || !unicode) return false;

    // Another program may hold the clipboard for a moment; try a few times.
    bool opened = false;
    for (int attempt = 0; attempt < kClipboardTries && !opened; ++attempt) {
        opened = OpenClipboard(ToHwnd(owner)) != FALSE;
        if (!opened) ::Sleep(kClipboardRetryMs);
    }
    if (!opened) return false;
    static_cast<void>(EmptyClipboard());
    const bool placedAnsi = SetClipboardData(CF_TEXT, ansi.get()) != nullptr;
    if (placedAnsi) static_cast<void>(ansi.release());  // the clipboard owns it now
    const bool placedUnicode = SetClipboardData(CF_UNICODETEXT, unicode.get()) != nullptr;
    if (placedUnicode) static_cast<void>(unicode.release());
    static_cast<void>(CloseClipboard());
    return placedAnsi && placedUnicode;
}

std::u16string Win32Platform::GetEnvironmentValue(std::u16string_view name) {
    const std::wstring wideName = Wide(name);
    return ReadSized(256, [&wideName](wchar_t* buffer, DWORD size) {
        return GetEnvironmentVariableW(wideName.c_str(), buffer, size);
    });
}

std::u16string Win32Platform::WindowsDirectory() {
    return ReadSized(MAX_PATH, [](wchar_t* buffer, DWORD size) {
        return GetWindowsDirectoryW(buffer, static_cast<UINT>(size));
    });
}

}  // namespace tipball::win32
