// Follows a text file that the tests append command lines to.
#pragma once

#include <string>
#include <vector>

#include "../common/handle.h"

struct CommandFile {
    Handle file;
    std::string pending;  // a line still missing its newline

    bool open(const std::wstring& path);   // creates the file if it is not there yet
    std::vector<std::string> new_lines();  // complete lines appended since the last call
};
