#include "ForeignWindow.h"

#include <cwchar>

namespace tipball::contract {
namespace {

constexpr DWORD kWindowDeadlineMs = 30000;
constexpr DWORD kPollMs = 20;
constexpr UINT kLifetimeMs = 120000;  // a copy whose parent died still ends
constexpr UINT_PTR kLifetimeTimer = 1;

// Captions travel as hex UTF-16 units: no quoting or code page can touch them.
std::wstring Hex(const std::u16string& text) {
    std::wstring out;
    for (const char16_t unit : text) {
        wchar_t piece[8];
        std::swprintf(piece, 8, L"%04X", static_cast<unsigned>(unit));
        out += piece;
    }
    return out;
}

std::wstring FromHex(const wchar_t* hex) {
    std::wstring out;
    for (std::size_t i = 0; hex[i] && hex[i + 1] && hex[i + 2] && hex[i + 3]; i += 4) {
        const wchar_t piece[5] = {hex[i], hex[i + 1], hex[i + 2], hex[i + 3], 0};
        out += static_cast<wchar_t>(std::wcstoul(piece, nullptr, 16));
    }
    return out;
}

LRESULT CALLBACK ForeignProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kLifetimeTimer) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ForeignWindows::ForeignWindows()
    : windowClass(L"TipballContractForeign" + std::to_wstring(GetCurrentProcessId())) {}

ForeignWindows::~ForeignWindows() {
    for (const HWND window : windows) PostMessageW(window, WM_CLOSE, 0, 0);
    for (const auto& process : processes) WaitForSingleObject(process.get(), kWindowDeadlineMs);
}

HWND ForeignWindows::Make(const std::u16string& caption) {
    wchar_t self[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) return nullptr;
    std::wstring commandLine =
        L"\"" + std::wstring(self) + L"\" --window " + windowClass + L" " + Hex(caption);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return nullptr;
    }
    win32::UniqueKernelHandle thread(started.hThread);
    processes.emplace_back(started.hProcess);
    const std::wstring wideCaption(caption.begin(), caption.end());
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWindowDeadlineMs) {
        const HWND found = FindWindowW(windowClass.c_str(), wideCaption.c_str());
        if (found) {
            windows.push_back(found);
            return found;
        }
        if (WaitForSingleObject(started.hProcess, kPollMs) == WAIT_OBJECT_0) break;
    }
    return nullptr;
}

int RunForeignWindow(const wchar_t* windowClass, const wchar_t* hexCaption) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW registered{};
    registered.lpfnWndProc = ForeignProc;
    registered.hInstance = instance;
    registered.lpszClassName = windowClass;
    if (!RegisterClassW(&registered)) return 1;
    const HWND window = CreateWindowExW(0, windowClass, FromHex(hexCaption).c_str(), WS_POPUP, 0, 0,
                                        0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    SetTimer(window, kLifetimeTimer, kLifetimeMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

}  // namespace tipball::contract
