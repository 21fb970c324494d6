#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/UniqueAny.h"

namespace tipball::contract {

// Windows of another process: a copy of this exe started with --window, which shows nothing
// and lives until its window is closed (or two minutes pass).
class ForeignWindows {
  public:
    ForeignWindows();
    ~ForeignWindows();
    ForeignWindows(const ForeignWindows&) = delete;
    ForeignWindows& operator=(const ForeignWindows&) = delete;

    // Starts the copy and waits for its window; nullptr when it never came.
    HWND Make(const std::u16string& caption);

  private:
    std::wstring windowClass;
    std::vector<win32::UniqueKernelHandle> processes;
    std::vector<HWND> windows;
};

// The copy's side: makes the window named in the command line's rest and pumps until it closes.
int RunForeignWindow(const wchar_t* windowClass, const wchar_t* hexCaption);

}  // namespace tipball::contract
