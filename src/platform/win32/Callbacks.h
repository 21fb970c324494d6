// What the system calls back into: the procedures of our two windows and the census's visitor.
// None lets an exception unwind through the system's frames.
#pragma once

#include <windows.h>

namespace tipball::win32 {

// The handler both procedures deliver to sits in each window's GWLP_USERDATA.
LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// EnumWindows's callback; the context is the WindowVisitor.
BOOL CALLBACK VisitWindow(HWND window, LPARAM context);

// The shell broadcasts this registered message when it (re)starts.
UINT TaskbarCreatedMessage();

}  // namespace tipball::win32
