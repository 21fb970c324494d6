#include "world/WorldCode.h"

#include <sstream>
#include <vector>

#include "search/Enumerate.h"
#include "search/LineCode.h"
#include "search/Vocabulary.h"

namespace tipball::world {
namespace {

using search::LineNumber;
using search::SplitLine;

void EncodeStart(std::ostream& out, const CopyStart& s) {
    if (!s.tied) {
        out << 'a' << s.at;
        return;
    }
    out << 't' << s.by << '.' << search::EncodeTrigger(s.when);
}

bool DecodeStart(const std::string& text, CopyStart& s) {
    std::uint64_t n = 0;
    if (text.size() > 1 && text[0] == 'a') {
        if (!LineNumber(text.substr(1), n)) return false;
        s = CopyStart{};
        s.at = static_cast<std::uint32_t>(n);
        return true;
    }
    if (text.empty() || text[0] != 't') return false;
    const std::vector<std::string> f = SplitLine(text.substr(1), '.');
    CopyStart read;
    read.tied = true;
    if (f.size() != 8 || !LineNumber(f[0], n) || !search::DecodeTrigger(f, 1, read.when)) {
        return false;
    }
    read.by = static_cast<std::size_t>(n);
    s = read;
    return true;
}

}  // namespace

std::string Encode(const World& w) {
    std::ostringstream out;
    out << 'w' << w.codePage << ',' << w.clockStart << ',' << w.startHoldMs << ",c";
    for (std::size_t i = 0; i < w.choices.size(); ++i) {
        out << (i ? "." : "") << static_cast<int>(w.choices[i]);
    }
    for (const Copy& c : w.copies) {
        out << '|';
        EncodeStart(out, c.start);
        out << '/' << search::Encode(c.schedule);
    }
    return out.str();
}

bool Decode(const std::string& text, World& world) {
    const std::vector<std::string> parts = SplitLine(text, '|');
    if (parts.size() < 2 || parts[0].empty() || parts[0][0] != 'w') return false;
    const std::vector<std::string> head = SplitLine(parts[0].substr(1), ',');
    std::uint64_t v[3] = {};
    if (head.size() != 4 || head[3].empty() || head[3][0] != 'c') return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!LineNumber(head[i], v[i])) return false;
    }
    World w;
    w.codePage = static_cast<unsigned>(v[0]);
    w.clockStart = static_cast<std::uint32_t>(v[1]);
    w.startHoldMs = static_cast<std::uint32_t>(v[2]);
    if (head[3].size() > 1) {
        for (const std::string& c : SplitLine(head[3].substr(1), '.')) {
            std::uint64_t n = 0;
            if (!LineNumber(c, n, 255)) return false;
            w.choices.push_back(static_cast<std::uint8_t>(n));
        }
    }
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const std::string::size_type slash = parts[p].find('/');
        Copy c;
        if (slash == std::string::npos || !DecodeStart(parts[p].substr(0, slash), c.start) ||
            !search::Decode(parts[p].substr(slash + 1), c.schedule)) {
            return false;
        }
        // A start tied to a copy that starts no earlier could never come.
        if (c.start.tied && c.start.by + 1 >= p) return false;
        w.copies.push_back(std::move(c));
    }
    world = std::move(w);
    return true;
}

}  // namespace tipball::world
