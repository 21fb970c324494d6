#pragma once

#include <windows.h>

#include "platform/win32/UniqueAny.h"

namespace tipball::win32 {

// Makes every later DLL load, ours and the system's on our behalf, search the system folder
// only, never the exe's folder or the current one. Call it before anything else.
void RestrictDllSearch();

// A DLL from the system folder alone, however the search order is set.
UniqueModule LoadSystemDll(const wchar_t* name);

// An export of a loaded module, looked up rather than imported: nullptr where this Windows (or
// the module) lacks it.
template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
    return module
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

}  // namespace tipball::win32
