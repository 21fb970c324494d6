// Command-line helpers: the tools take UTF-16 arguments exactly as CommandLineToArgvW splits them.
#pragma once

#include <string>
#include <vector>

// The process's arguments, argv[0] included.
std::vector<std::wstring> CommandLineArgs();

// Reads arguments from a UTF-16LE file of NUL-terminated units, for text no command line can
// carry (lone surrogates, line breaks, quotes of any kind).
bool ReadArgFile(const std::wstring& path, std::vector<std::wstring>& out);
