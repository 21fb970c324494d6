// Runs one line of the command file; the commands are listed in Main.cpp.
#pragma once

#include <windows.h>

#include <string>

#include "../common/LineLog.h"
#include "TrayIcons.h"
#include "platform/win32/UniqueAny.h"

struct ShellState {
    LineLog log;
    tipball::win32::UniqueWindow tray;
    TrayIcons icons;
};

void RunCommand(const std::string& line, ShellState& state);
