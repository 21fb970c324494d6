#include "plan.h"

namespace {

std::uint32_t read_u32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

}  // namespace

bool parse_plan(const std::string& bytes, std::vector<LaunchEntry>& out) {
    out.clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return false;
        LaunchEntry e;
        e.offset_ms = read_u32(bytes, at);
        std::uint32_t units = read_u32(bytes, at + 4);
        at += 8;
        if ((bytes.size() - at) / 2 < units) return false;
        e.cmdline.resize(units);
        for (std::uint32_t i = 0; i < units; ++i, at += 2) {
            e.cmdline[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                                static_cast<unsigned char>(bytes[at + 1]) << 8);
        }
        out.push_back(std::move(e));
    }
    return true;
}
