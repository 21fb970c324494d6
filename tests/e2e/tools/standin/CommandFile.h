// Follows a text file that the tests append command lines to.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/UniqueAny.h"

struct CommandFile {
    tipball::win32::UniqueFile file;
    std::string pending;  // a line still missing its newline

    bool Open(const std::wstring& path);  // creates the file if it is not there yet
    std::vector<std::string> NewLines();  // complete lines appended since the last call
};
