// Command-line helpers: the tools take UTF-16 arguments exactly as CommandLineToArgvW splits them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The process's arguments, argv[0] included.
std::vector<std::wstring> command_line_args();

// Reads arguments from a UTF-16LE file of NUL-terminated units, for text no command line can
// carry (lone surrogates, line breaks, quotes of any kind).
bool read_arg_file(const std::wstring& path, std::vector<std::wstring>& out);

// Decimal or 0x-hex; false on junk or overflow past 32 bits.
bool parse_u32(std::wstring_view text, std::uint32_t& value);

// Decimal or 0x-hex, signed values allowed (e.g. lParam -1).
bool parse_i64(std::wstring_view text, long long& value);

// UTF-16 to UTF-8 for messages; lone surrogates become U+FFFD here.
std::string to_utf8(std::wstring_view text);
