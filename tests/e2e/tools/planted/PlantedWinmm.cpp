// A planted winmm.dll: when any process loads it, it appends "PID EXE-PATH" as a UTF-8 line to a
// marker file, PLANTED_MARKER if that is set, else the DLL's own path with ".loaded" added.
// It exports timeGetTime so that a program importing winmm the ordinary way resolves to it.
#include <windows.h>

#include <string>

#include "platform/win32/UniqueAny.h"

namespace {

constexpr DWORD kLongPathUnits = 32768;  // the longest path Windows knows

std::wstring ModulePath(HMODULE module) {
    std::wstring path(kLongPathUnits, L'\0');
    path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring MarkerPath(HMODULE self) {
    std::wstring path(kLongPathUnits, L'\0');
    DWORD n =
        GetEnvironmentVariableW(L"PLANTED_MARKER", path.data(), static_cast<DWORD>(path.size()));
    if (n > 0 && n < path.size()) return path.substr(0, n);
    return ModulePath(self) + L".loaded";
}

void LeaveMarker(HMODULE self) {
    std::wstring line = std::to_wstring(GetCurrentProcessId()) + L" " + ModulePath(nullptr);
    std::string bytes(line.size() * 3 + 2, '\0');
    int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n);
    bytes += "\n";
    const tipball::win32::UniqueFile file(CreateFileW(MarkerPath(self).c_str(), FILE_APPEND_DATA,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD done = 0;
    // A marker that cannot be written is missing, which the test reports as not loaded.
    static_cast<void>(
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
}

}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI timeGetTime() {
    return GetTickCount();
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
    return TRUE;
}
