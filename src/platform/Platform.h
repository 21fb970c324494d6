#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ShellNumbers.h"

namespace tipball {

// Handles as the tray record carries them: 32-bit numbers, never HWND or HICON.
using WindowId = std::uint32_t;
using IconId = std::uint32_t;

using NotifyRecordBytes = std::array<std::uint8_t, record::kSize>;

enum class ShowState : std::uint16_t { Hide = 0, ShowNormal = 1 };

// Receives what reaches the program's windows from outside, on the pumping thread.
class WindowEventHandler {
  public:
    // The tray callback message that the record names, with its lParam.
    virtual void MouseMove(std::uint32_t lParam) = 0;
    // The shell (re)started and broadcast TaskbarCreated: its tray holds none of our icons.
    virtual void TaskbarCreated() = 0;
    // WM_CLOSE to either window (taskkill without /F).
    virtual void CloseRequested() = 0;
    // WM_ENDSESSION with TRUE: the session ends, and the process may end as soon as this returns.
    virtual void SessionEnding() = 0;

  protected:
    ~WindowEventHandler() = default;
};

// Called once for every top-level window during an enumeration.
class WindowVisitor {
  public:
    virtual void Visit(WindowId window) = 0;

  protected:
    ~WindowVisitor() = default;
};

// Every operating-system service the program uses. One Win32 implementation ships; unit tests
// use a fake.
class Platform {
  public:
    virtual ~Platform() = default;

    // Windows and the message pump.
    // The window other copies count by its caption; its events go to the host's handler.
    virtual void CreateAppWindow(std::u16string_view caption) = 0;
    // The host window; from now on the events of both windows go to the handler.
    virtual WindowId CreateHostWindow(std::u16string_view caption, WindowEventHandler& handler) = 0;
    virtual void HideWindow(WindowId window) = 0;
    virtual void PumpMessages() = 0;
    virtual std::uint32_t ModuleInstance() = 0;
    virtual std::u16string CommandLine() = 0;
    [[noreturn]] virtual void EndProcess(std::uint32_t exitCode) = 0;

    // The census: all top-level windows of the desktop, and their captions read as ANSI.
    virtual void EnumWindows(WindowVisitor& visitor) = 0;
    virtual void GetWindowTextA(WindowId window, char* buffer, int maxCount) = 0;

    // The notification area.
    // The shell's answer: false when it refused, or took the record but its reply timed out.
    virtual bool ShellNotifyIconA(std::uint32_t message, const NotifyRecordBytes& record) = 0;
    virtual IconId LoadImageA(std::uint32_t instance, const std::string& name, std::uint32_t type,
                              int width, int height, std::uint32_t flags) = 0;

    // Clock and sleep.
    virtual std::uint32_t TimeGetTime() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;

    // Starting the click command; false when the start failed.
    virtual bool StartProcess(std::u16string_view commandLine, ShowState show) = 0;

    // Usage help: a modal box, the clipboard and the environment.
    virtual void ShowMessageBox(WindowId owner, std::u16string_view text,
                                std::u16string_view caption, std::uint32_t style) = 0;
    // Empties the clipboard and places both forms of one text: CF_TEXT and CF_UNICODETEXT.
    virtual bool SetClipboardText(WindowId owner, const std::string& ansiText,
                                  std::u16string_view unicodeText) = 0;
    virtual std::u16string GetEnvironmentValue(std::u16string_view name) = 0;
    // The folder GetWindowsDirectoryW reports; empty when it cannot be read.
    virtual std::u16string WindowsDirectory() = 0;

    // The system ANSI code page, converted as the system converts for ANSI calls such as
    // GetWindowTextA: a character the page lacks becomes the look-alike the page names for it
    // ('r' for U+0159 in 1252), or '?' when it names none.
    virtual std::string ToAnsi(std::u16string_view text) = 0;
    // The same without look-alikes: what the page lacks becomes '?'. For text whose characters
    // decide what happens: a fullwidth backslash or quote in a path must not open another file.
    virtual std::string ToAnsiNoBestFit(std::u16string_view text) = 0;
    virtual std::u16string FromAnsi(std::string_view bytes) = 0;
    // The same into a caller's buffer, for the census's hot loop; returns the units written.
    virtual std::size_t FromAnsiInto(std::string_view bytes, char16_t* out,
                                     std::size_t capacity) = 0;
};

}  // namespace tipball
