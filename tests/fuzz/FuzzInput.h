#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tipball::fuzz {

// The argument string a fuzz input stands for. The first byte picks the encoding of the rest:
// odd means UTF-8 (read leniently, so encoded surrogates come through alone), even means
// UTF-16LE units as they stand (any unit, lone surrogates included; an odd last byte is
// dropped). An empty input is the empty argument string.
std::u16string ArgumentStringOf(const std::uint8_t* data, std::size_t size);

}  // namespace tipball::fuzz
