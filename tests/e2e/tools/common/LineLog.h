// An append-only JSON-lines log: each line goes out in one WriteFile, so readers see it at once.
#pragma once

#include <string>

#include "platform/win32/UniqueAny.h"

struct LineLog {
    tipball::win32::UniqueFile file;
    bool Open(const std::wstring& path);  // truncates
    void Write(const std::string& line);  // adds the newline
};
