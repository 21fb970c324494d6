// The launcher's input: records of uint32 LE start offset (ms), uint32 LE length (UTF-16 units)
// and the units, so any command line (lone surrogates, CR/LF, quotes) arrives unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LaunchEntry {
    std::uint32_t offsetMs;
    std::wstring cmdline;
};

// False if the bytes end inside a record.
bool ParsePlan(const std::string& bytes, std::vector<LaunchEntry>& out);
