// The commands a test can give the stand-in shell, one per line of the command file:
//   post HWND MSG WPARAM LPARAM        PostMessageW, as the shell does for icon callbacks
//   send HWND MSG WPARAM LPARAM [MS]   SendMessageTimeoutW (default 5000 ms), logs the result
//   answer N | answer shell            every call answers N and changes no icon, until
//                                      `answer shell` goes back to a shell's answers (the start)
//   refuse N | refuse all              the next N adds (or every add, until `refuse 0`) answer
//                                      FALSE and are not taken
//   takefalse N                        the next N adds are taken but answer FALSE, as a shell
//                                      whose reply timed out
//   restart                            forgets every icon and broadcasts TaskbarCreated, as a
//                                      shell that started again; logs the icons it forgot
//   icons                              logs the icons up (hwnd, uid, whether the window lives)
//   mark TEXT                          logs TEXT, so a test knows earlier lines have run
//   quit                               closes the tray window and exits
// Numbers are decimal or 0x-hex. Every line is logged with the time it ran.
#pragma once

#include <windows.h>

#include <string>

#include "../common/files.h"
#include "TrayIcons.h"

struct ShellState {
    LineLog log;
    HWND tray = nullptr;
    TrayIcons icons;
};

void RunCommand(const std::string& line, ShellState& state);
