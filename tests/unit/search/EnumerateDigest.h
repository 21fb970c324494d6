#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A running 64-bit digest of the values fed to it, in order: the enumeration's fingerprint of
// a run's state and of what happened so far.
namespace tipball::search {

struct Digest {
    std::uint64_t value = 0xcbf29ce484222325ull;

    void Add(std::uint64_t v) {
        // splitmix64's finaliser over the running value: order matters, collisions are rare.
        std::uint64_t z = value ^ (v + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2));
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        value = z ^ (z >> 31);
    }
    void Add(bool v) { Add(static_cast<std::uint64_t>(v ? 1 : 2)); }
    void Add(std::uint32_t v) { Add(static_cast<std::uint64_t>(v)); }
    void Add(std::int32_t v) { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    void Add(std::string_view text) {
        Add(static_cast<std::uint64_t>(text.size()));
        for (const char c : text) Add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
    }
    void Add(std::u16string_view text) {
        Add(static_cast<std::uint64_t>(text.size()));
        for (const char16_t c : text) Add(static_cast<std::uint64_t>(c));
    }
};

}  // namespace tipball::search
