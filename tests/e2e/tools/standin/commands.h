// The commands a test can give the stand-in shell, one per line of the command file:
//   post HWND MSG WPARAM LPARAM        PostMessageW, as the shell does for icon callbacks
//   send HWND MSG WPARAM LPARAM [MS]   SendMessageTimeoutW (default 5000 ms), logs the result
//   answer N                           what WM_COPYDATA returns from now on (TRUE at start)
//   mark TEXT                          logs TEXT, so a test knows earlier lines have run
//   quit                               closes the tray window and exits
// Numbers are decimal or 0x-hex. Every line is logged with the time it ran.
#pragma once

#include <windows.h>

#include <string>

#include "../common/files.h"

struct ShellState {
    LineLog log;
    HWND tray = nullptr;
    LRESULT answer = TRUE;
};

void run_command(const std::string& line, ShellState& state);
