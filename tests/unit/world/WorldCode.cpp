#include "world/WorldCode.h"

#include <sstream>
#include <vector>

#include "search/Enumerate.h"
#include "search/Vocabulary.h"

namespace tipball::world {
namespace {

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type at = text.find(by, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

bool Number(const std::string& text, std::uint64_t& value, std::uint64_t most = 0xFFFFFFFFu) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(text);
    return value <= most;
}

void EncodeStart(std::ostream& out, const CopyStart& s) {
    if (!s.tied) {
        out << 'a' << s.at;
        return;
    }
    const search::Trigger& t = s.when;
    out << 't' << s.by << '.' << search::Name(t.kind) << '.' << t.at << '.' << t.message << '.'
        << t.nth << '.' << t.runs << '.' << t.afterEffect << '.' << t.position;
}

bool DecodeStart(const std::string& text, CopyStart& s) {
    std::uint64_t n = 0;
    if (text.size() > 1 && text[0] == 'a') {
        if (!Number(text.substr(1), n)) return false;
        s = CopyStart{};
        s.at = static_cast<std::uint32_t>(n);
        return true;
    }
    if (text.empty() || text[0] != 't') return false;
    const std::vector<std::string> f = Split(text.substr(1), '.');
    std::uint64_t v[8] = {};
    if (f.size() != 8) return false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i != 1 && !Number(f[i], v[i])) return false;
    }
    if (v[6] > 1 || v[4] > 0x7FFFFFFF || v[5] > 0x7FFFFFFF || v[7] > 0x7FFFFFFF) return false;
    s = CopyStart{};
    s.tied = true;
    s.by = static_cast<std::size_t>(v[0]);
    if (!search::FromName(f[1], s.when.kind)) return false;
    s.when.at = static_cast<std::uint32_t>(v[2]);
    s.when.message = static_cast<std::uint32_t>(v[3]);
    s.when.nth = static_cast<int>(v[4]);
    s.when.runs = static_cast<int>(v[5]);
    s.when.afterEffect = v[6] != 0;
    s.when.position = static_cast<int>(v[7]);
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
    const std::vector<std::string> parts = Split(text, '|');
    if (parts.size() < 2 || parts[0].empty() || parts[0][0] != 'w') return false;
    const std::vector<std::string> head = Split(parts[0].substr(1), ',');
    std::uint64_t v[3] = {};
    if (head.size() != 4 || head[3].empty() || head[3][0] != 'c') return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!Number(head[i], v[i])) return false;
    }
    World w;
    w.codePage = static_cast<unsigned>(v[0]);
    w.clockStart = static_cast<std::uint32_t>(v[1]);
    w.startHoldMs = static_cast<std::uint32_t>(v[2]);
    if (head[3].size() > 1) {
        for (const std::string& c : Split(head[3].substr(1), '.')) {
            std::uint64_t n = 0;
            if (!Number(c, n, 255)) return false;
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
