// Raw bytes as text, for byte-exact comparisons in tests.
#pragma once

#include <cstddef>
#include <string>

// Lower-case hex, two digits a byte.
std::string HexBytes(const void* data, std::size_t size);
