// Between the program's types and Win32's, for the files of the Win32 layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace tipball::win32 {

// char16_t and wchar_t are both UTF-16 units on Windows.
inline std::wstring Wide(std::u16string_view text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string Utf16(std::wstring_view text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

inline HWND ToHwnd(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(window));
}

inline WindowId ToId(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<UINT_PTR>(window));
}

}  // namespace tipball::win32
