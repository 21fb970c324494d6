// Describes a window the way the tests identify one: class, caption and owning process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct JsonObject;

std::wstring WindowClass(HWND window);
std::wstring WindowCaption(HWND window);  // GetWindowTextW; no message for other processes
DWORD WindowPid(HWND window);

// HWNDs go into JSON as plain unsigned numbers and come back from the tests as such.
long long HwndNumber(HWND window);
HWND ToHwnd(std::uint32_t number);

// Adds hwnd, class, caption, pid, visible, rect, style and exstyle fields.
void AddWindowFields(JsonObject& obj, HWND window);
