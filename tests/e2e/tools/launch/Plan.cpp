#include "Plan.h"

namespace {

constexpr std::size_t kHeaderBytes = 8;  // offset, then length

std::uint32_t ReadU32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace

bool ParsePlan(const std::string& bytes, std::vector<LaunchEntry>& out) {
    out.clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < kHeaderBytes) return false;
        LaunchEntry entry;
        entry.offsetMs = ReadU32(bytes, at);
        std::uint32_t units = ReadU32(bytes, at + 4);
        at += kHeaderBytes;
        if ((bytes.size() - at) / 2 < units) return false;
        entry.cmdline.resize(units);
        for (std::uint32_t i = 0; i < units; ++i, at += 2) {
            entry.cmdline[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
        }
        out.push_back(std::move(entry));
    }
    return true;
}
