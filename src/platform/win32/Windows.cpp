// Windows and the pump: our two windows, the census's enumeration, the modal box.
#include "platform/win32/Callbacks.h"
#include "platform/win32/Conversions.h"
#include "platform/win32/Win32Platform.h"

namespace tipball::win32 {
namespace {

constexpr wchar_t kAppWindowClass[] = L"TipBallApplication";
constexpr wchar_t kHostWindowClass[] = L"TipBallHost";
constexpr int kAppIconId = 1;
constexpr int kHostWidth = 320;
constexpr int kHostHeight = 240;

void RegisterClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HICON icon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.lpszClassName = name;
    static_cast<void>(RegisterClassExW(&windowClass));
}

// An elevated copy would not hear a shell that runs without elevation restart.
void HearTaskbarCreated(HWND window) {
    using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    if (const auto filter =
            ExportOf<FilterFn>(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")) {
        static_cast<void>(filter(window, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr));
    }
}

}  // namespace

void Win32Platform::CreateAppWindow(std::u16string_view caption) {
    RegisterClassOnce(instance, kAppWindowClass, AppWindowProc, nullptr);
    appWindow.reset(CreateWindowExW(0, kAppWindowClass, Wide(caption).c_str(), WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, instance, nullptr));
    if (appWindow && handler) {
        SetWindowLongPtrW(appWindow.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
    }
}

WindowId Win32Platform::CreateHostWindow(std::u16string_view caption, WindowEventHandler& handler) {
    RegisterClassOnce(instance, kHostWindowClass, HostWindowProc,
                      LoadIconW(instance, MAKEINTRESOURCEW(kAppIconId)));
    // Borderless, no caption buttons, no taskbar button, disabled: it is never shown anyway.
    hostWindow.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kHostWindowClass, Wide(caption).c_str(),
                                     WS_POPUP | WS_DISABLED, 0, 0, kHostWidth, kHostHeight, nullptr,
                                     nullptr, instance, &handler));
    this->handler = &handler;
    // An app window made before the host gets its handler only now.
    if (appWindow) {
        SetWindowLongPtrW(appWindow.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handler));
    }
    HearTaskbarCreated(hostWindow.get());
    return ToId(hostWindow.get());
}

void Win32Platform::HideWindow(WindowId window) {
    static_cast<void>(ShowWindow(ToHwnd(window), SW_HIDE));
}

void Win32Platform::PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Platform::EnumWindows(WindowVisitor& visitor) {
    static_cast<void>(::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&visitor)));
}

void Win32Platform::GetWindowTextA(WindowId window, char* buffer, int maxCount) {
    static_cast<void>(::GetWindowTextA(ToHwnd(window), buffer, maxCount));
}

void Win32Platform::ShowMessageBox(WindowId owner, std::u16string_view text,
                                   std::u16string_view caption, std::uint32_t style) {
    static_cast<void>(MessageBoxW(ToHwnd(owner), Wide(text).c_str(), Wide(caption).c_str(), style));
}

}  // namespace tipball::win32
