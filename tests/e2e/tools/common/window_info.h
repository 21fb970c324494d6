// Describes a window the way the tests identify one: class, caption and owning process.
#pragma once

#include <windows.h>

#include <string>

#include "json.h"

std::wstring window_class(HWND hwnd);
std::wstring window_caption(HWND hwnd);  // GetWindowTextW; no message for other processes
DWORD window_pid(HWND hwnd);
long long hwnd_number(HWND hwnd);  // HWNDs go into JSON as plain unsigned numbers

// Adds hwnd, class, caption, pid, visible, rect, style and exstyle fields.
void add_window_fields(JsonObject& obj, HWND hwnd);
