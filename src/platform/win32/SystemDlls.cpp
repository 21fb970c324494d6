#include "platform/win32/SystemDlls.h"

#include <string>

namespace tipball::win32 {
namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

}  // namespace

void RestrictDllSearch() {
    // Looked up, not imported: Windows 7 without KB2533623 has no such export.
    if (const auto setDefault = ExportOf<SetDefaultDllDirectoriesFn>(
            GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")) {
        if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    }
    // Takes at least the current folder out of the search.
    static_cast<void>(SetDllDirectoryW(L""));
}

UniqueModule LoadSystemDll(const wchar_t* name) {
    UniqueModule module(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (module) return module;
    // Systems without the search flags reject it as an invalid parameter: name the full path.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return module;
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    module.reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    return module;
}

}  // namespace tipball::win32
