// File helpers shared by the tools; paths are Windows paths (Z:\... under Wine).
#pragma once

#include <string>

#include "platform/win32/UniqueAny.h"

// Every share mode is given unless told otherwise, so tests can read and delete the files at
// any time. Empty on failure.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
tipball::win32::UniqueFile OpenOwnedFile(const std::wstring& path, DWORD access, DWORD disposition,
                                         DWORD share = kShareAll);

// One WriteFile of all the bytes; false unless every byte went out.
bool WriteAll(HANDLE file, const std::string& bytes);

// Writes PATH.tmp and renames it over PATH, so a poller never reads half a report.
bool WriteFileAtomic(const std::wstring& path, const std::string& bytes);

// Reads a whole file; false if it cannot be opened.
bool ReadWholeFile(const std::wstring& path, std::string& out);
