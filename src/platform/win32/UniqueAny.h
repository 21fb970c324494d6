#pragma once

#include <windows.h>

#include "platform/win32/UniqueAnyCore.h"

namespace tipball::win32 {

// CreateFileW's "no handle" is INVALID_HANDLE_VALUE, not a null.
struct InvalidHandleValueIsInvalid {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
};

using UniqueWindow = UniqueAny<HWND, &DestroyWindow>;
using UniqueKernelHandle = UniqueAny<HANDLE, &CloseHandle>;
using UniqueFile = UniqueAny<HANDLE, &CloseHandle, InvalidHandleValueIsInvalid>;
using UniqueGlobal = UniqueAny<HGLOBAL, &GlobalFree>;
using UniqueModule = UniqueAny<HMODULE, &FreeLibrary>;
// CommandLineToArgvW's array is one LocalAlloc block.
using UniqueArgv = UniqueAny<LPWSTR*, &LocalFree>;

}  // namespace tipball::win32
