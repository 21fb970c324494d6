#pragma once

#include <windows.h>

#include "platform/Platform.h"
#include "platform/win32/SystemDlls.h"
#include "platform/win32/UniqueAny.h"

namespace tipball::win32 {

// The Platform on Win32. One file per capability: Windows.cpp (windows, the pump and the census),
// Callbacks.cpp (what the system calls back into), Tray.cpp, Text.cpp, Process.cpp,
// ClipboardAndEnvironment.cpp, and Win32Platform.cpp (the start and the clock).
class Win32Platform final : public Platform {
  public:
    explicit Win32Platform(HINSTANCE instance);

    void CreateAppWindow(std::u16string_view caption) override;
    WindowId CreateHostWindow(std::u16string_view caption, WindowEventHandler& handler) override;
    void HideWindow(WindowId window) override;
    void PumpMessages() override;
    std::uint32_t ModuleInstance() override;
    std::u16string CommandLine() override;
    [[noreturn]] void EndProcess(std::uint32_t exitCode) override;

    void EnumWindows(WindowVisitor& visitor) override;
    void GetWindowTextA(WindowId window, char* buffer, int maxCount) override;

    bool ShellNotifyIconA(std::uint32_t message, const NotifyRecordBytes& record) override;
    IconId LoadImageA(std::uint32_t instance, const std::string& name, std::uint32_t type,
                      int width, int height, std::uint32_t flags) override;

    std::uint32_t TimeGetTime() override;
    void Sleep(std::uint32_t milliseconds) override;

    bool StartProcess(std::u16string_view commandLine, ShowState show) override;

    void ShowMessageBox(WindowId owner, std::u16string_view text, std::u16string_view caption,
                        std::uint32_t style) override;
    bool SetClipboardText(WindowId owner, const std::string& ansiText,
                          std::u16string_view unicodeText) override;
    std::u16string GetEnvironmentValue(std::u16string_view name) override;
    std::u16string WindowsDirectory() override;

    std::string ToAnsi(std::u16string_view text) override;
    std::string ToAnsiNoBestFit(std::u16string_view text) override;
    std::u16string FromAnsi(std::string_view bytes) override;
    std::size_t FromAnsiInto(std::string_view bytes, char16_t* out, std::size_t capacity) override;

  private:
    using TimeGetTimeFn = DWORD(WINAPI*)();

    HINSTANCE instance;
    UniqueModule winmm;
    TimeGetTimeFn timeGetTimeFn = nullptr;
    UniqueWindow appWindow;
    UniqueWindow hostWindow;
    WindowEventHandler* handler = nullptr;  // both windows' events go to it
};

}  // namespace tipball::win32
