// File helpers shared by the tools; paths are Windows paths (Z:\... under Wine).
#pragma once

#include <string>

#include "handle.h"

// Writes PATH.tmp and renames it over PATH, so a poller never reads half a report.
bool write_file_atomic(const std::wstring& path, const std::string& bytes);

// Reads a whole file; false if it cannot be opened.
bool read_file(const std::wstring& path, std::string& out);

// An append-only JSON-lines log: each line goes out in one WriteFile, so readers see it at once.
struct LineLog {
    Handle file;
    bool open(const std::wstring& path);  // truncates
    void write(const std::string& line);  // adds the newline
};
