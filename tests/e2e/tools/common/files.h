// File helpers shared by the tools; paths are Windows paths (Z:\... under Wine).
#pragma once

#include <string>

#include "platform/win32/UniqueAny.h"

// Every share mode is given unless told otherwise, so tests can read and delete the files at
// any time. Empty on failure (CreateFileW's INVALID_HANDLE_VALUE is not kept).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
tipball::win32::UniqueKernelHandle OpenOwnedFile(const std::wstring& path, DWORD access,
                                                 DWORD disposition, DWORD share = kShareAll);

// Writes PATH.tmp and renames it over PATH, so a poller never reads half a report.
bool write_file_atomic(const std::wstring& path, const std::string& bytes);

// Reads a whole file; false if it cannot be opened.
bool read_file(const std::wstring& path, std::string& out);

// An append-only JSON-lines log: each line goes out in one WriteFile, so readers see it at once.
struct LineLog {
    tipball::win32::UniqueKernelHandle file;
    bool open(const std::wstring& path);  // truncates
    void write(const std::string& line);  // adds the newline
};
