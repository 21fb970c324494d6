// Numbers as the tools take them on their command lines and in command files.
#pragma once

#include <cstdint>
#include <string_view>

// Decimal or 0x-hex; false on junk or overflow past 32 bits.
bool ParseU32(std::wstring_view text, std::uint32_t& value);

// Decimal or 0x-hex, signed values allowed (e.g. lParam -1).
bool ParseI64(std::wstring_view text, long long& value);
