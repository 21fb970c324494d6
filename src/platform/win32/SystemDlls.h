#pragma once

#include <windows.h>

#include "platform/win32/UniqueAny.h"

namespace tipball::win32 {

// Makes every later DLL load, ours and the system's on our behalf, search the system folder
// only, never the exe's folder or the current one. Call it before anything else.
void RestrictDllSearch();

// A DLL from the system folder alone, however the search order is set.
UniqueModule LoadSystemDll(const wchar_t* name);

}  // namespace tipball::win32
