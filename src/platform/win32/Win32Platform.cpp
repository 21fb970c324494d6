#include "platform/win32/Win32Platform.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "app/ExitStatus.h"

namespace tipball::win32 {
namespace {

constexpr wchar_t kAppWindowClass[] = L"TipBallApplication";
constexpr wchar_t kHostWindowClass[] = L"TipBallHost";
constexpr int kAppIconId = 1;
constexpr int kHostWidth = 320;
constexpr int kHostHeight = 240;
constexpr int kClipboardTries = 10;
constexpr DWORD kClipboardRetryMs = 20;

[[noreturn]] void EndAfterFault() {
    ExitProcess(static_cast<UINT>(ExitStatus::RunTimeFailure));
}

std::wstring Wide(std::u16string_view text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

HWND ToHwnd(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(window));
}
WindowId ToId(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<UINT_PTR>(window));
}

WindowEventHandler* HandlerOf(HWND window) {
    return reinterpret_cast<WindowEventHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Hands one event to the program; no exception may unwind through the system's frames.
template <typename Event>
void Deliver(HWND window, Event event) {
    WindowEventHandler* handler = HandlerOf(window);
    if (!handler) return;
    try {
        event(*handler);
    } catch (...) {
        EndAfterFault();
    }
}

// A polite request to end reaches either window: taskkill posts WM_CLOSE to every top-level
// window of the process. Neither is destroyed by it: the icon's delete must name a live window.
bool HandleEndRequest(HWND window, UINT message, WPARAM wParam, LRESULT& result) {
    switch (message) {
        case WM_CLOSE:
            Deliver(window, [](WindowEventHandler& handler) { handler.CloseRequested(); });
            result = 0;
            return true;
        case WM_QUERYENDSESSION:
            result = TRUE;
            return true;
        case WM_ENDSESSION:
            if (wParam) {
                Deliver(window, [](WindowEventHandler& handler) { handler.CloseRequested(); });
            }
            result = 0;
            return true;
        default:
            return false;
    }
}

// The shell broadcasts this registered message when it (re)starts. Registered numbers are at
// 0xC000 and above, so other messages never pay for the lookup.
UINT TaskbarCreatedMessage() {
    return RegisterWindowMessageW(L"TaskbarCreated");
}

bool IsTaskbarCreated(UINT message) {
    return message >= 0xC000 && message == TaskbarCreatedMessage();
}

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleEndRequest(window, message, wParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == kTrayCallbackMessage) {
        const auto code = static_cast<std::uint32_t>(lParam);
        Deliver(window, [code](WindowEventHandler& handler) { handler.MouseMove(code); });
        return 0;
    } else if (IsTaskbarCreated(message)) {
        // Both windows get the broadcast; the host, which owns the icon, answers it.
        Deliver(window, [](WindowEventHandler& handler) { handler.TaskbarCreated(); });
        return 0;
    }
    LRESULT result = 0;
    if (HandleEndRequest(window, message, wParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

// An elevated copy would not hear a shell that runs without elevation restart.
void HearTaskbarCreated(HWND window) {
    using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    if (const auto filter =
            ExportOf<FilterFn>(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")) {
        static_cast<void>(filter(window, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr));
    }
}

BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
    try {
        reinterpret_cast<WindowVisitor*>(context)->Visit(ToId(window));
    } catch (...) {
        EndAfterFault();
    }
    return TRUE;
}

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

// The UTF-8 code page takes neither the no-best-fit flag nor a default character.
bool AnsiIsUtf8() {
    return GetACP() == CP_UTF8;
}

}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance) : instance(instance) {
    // Loaded now, before any window exists: a load later, between an error balloon's add and
    // its first census, would let an older copy leave unseen.
    winmm = LoadSystemDll(L"winmm.dll");
    timeGetTimeFn = ExportOf<TimeGetTimeFn>(winmm.get(), "timeGetTime");
}

void Win32Platform::CreateAppWindow(std::u16string_view caption) {
    RegisterClassOnce(instance, kAppWindowClass, AppWindowProc, nullptr);
    appWindow.reset(CreateWindowExW(0, kAppWindowClass, Wide(caption).c_str(), WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, instance, nullptr));
}

WindowId Win32Platform::CreateHostWindow(std::u16string_view caption, WindowEventHandler& handler) {
    RegisterClassOnce(instance, kHostWindowClass, HostWindowProc,
                      LoadIconW(instance, MAKEINTRESOURCEW(kAppIconId)));
    // Borderless, no caption buttons, no taskbar button, disabled: it is never shown anyway.
    hostWindow.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kHostWindowClass, Wide(caption).c_str(),
                                     WS_POPUP | WS_DISABLED, 0, 0, kHostWidth, kHostHeight, nullptr,
                                     nullptr, instance, &handler));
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

std::uint32_t Win32Platform::ModuleInstance() {
    return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(instance));
}

std::u16string Win32Platform::CommandLine() {
    return std::u16string(reinterpret_cast<const char16_t*>(GetCommandLineW()));
}

void Win32Platform::EndProcess(std::uint32_t exitCode) {
    ExitProcess(exitCode);
}

void Win32Platform::EnumWindows(WindowVisitor& visitor) {
    static_cast<void>(::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&visitor)));
}

void Win32Platform::GetWindowTextA(WindowId window, char* buffer, int maxCount) {
    static_cast<void>(::GetWindowTextA(ToHwnd(window), buffer, maxCount));
}

bool Win32Platform::ShellNotifyIconA(std::uint32_t message, const NotifyRecordBytes& record) {
    NOTIFYICONDATAA data{};
    std::memcpy(&data, record.data(), record.size());
    return Shell_NotifyIconA(message, &data) != FALSE;
}

IconId Win32Platform::LoadImageA(std::uint32_t instance, const std::string& name,
                                 std::uint32_t type, int width, int height, std::uint32_t flags) {
    const HANDLE image = ::LoadImageA(reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(instance)),
                                      name.c_str(), type, width, height, flags);
    return static_cast<IconId>(reinterpret_cast<UINT_PTR>(image));
}

std::uint32_t Win32Platform::TimeGetTime() {
    // Both count milliseconds since Windows started, in 32 bits.
    return timeGetTimeFn ? timeGetTimeFn() : GetTickCount();
}

void Win32Platform::Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

bool Win32Platform::StartProcess(std::u16string_view commandLine, ShowState show) {
    std::wstring mutableLine = Wide(commandLine);  // CreateProcessW may write into it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION started{};
    // Our own error mode keeps system dialogs away from us, not from the user's program.
    if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    return true;
}

void Win32Platform::ShowMessageBox(WindowId owner, std::u16string_view text,
                                   std::u16string_view caption, std::uint32_t style) {
    static_cast<void>(MessageBoxW(ToHwnd(owner), Wide(text).c_str(), Wide(caption).c_str(), style));
}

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
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) return {};
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(length);
    }
    return std::u16string(reinterpret_cast<const char16_t*>(value.data()), value.size());
}

std::string Win32Platform::ToAnsi(std::u16string_view text) {
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int units = static_cast<int>(text.size());
    // No look-alikes: a fullwidth quote or backslash that became '"' or '\\' would change what
    // a command line does.
    const DWORD flags = AnsiIsUtf8() ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = AnsiIsUtf8() ? nullptr : "?";
    const int size =
        WideCharToMultiByte(CP_ACP, flags, wide, units, nullptr, 0, defaultChar, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide, units, ansi.data(), size, defaultChar, nullptr);
    return ansi;
}

std::u16string Win32Platform::FromAnsi(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), units);
    return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
}

std::size_t Win32Platform::FromAnsiInto(std::string_view bytes, char16_t* out,
                                        std::size_t capacity) {
    if (bytes.empty() || capacity == 0) return 0;
    const int units =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                            reinterpret_cast<wchar_t*>(out), static_cast<int>(capacity));
    if (units > 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return static_cast<std::size_t>(units);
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
