#include "search/LineCode.h"

#include <sstream>

#include "search/Vocabulary.h"

namespace tipball::search {

std::vector<std::string> SplitLine(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type at = text.find(by, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

bool LineNumber(const std::string& text, std::uint64_t& value, std::uint64_t most) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(text);
    return value <= most;
}

std::string EncodeTrigger(const Trigger& t) {
    std::ostringstream out;
    out << Name(t.kind) << '.' << t.at << '.' << t.message << '.' << t.nth << '.' << t.runs << '.'
        << t.afterEffect << '.' << t.position;
    return out.str();
}

bool DecodeTrigger(const std::vector<std::string>& f, std::size_t first, Trigger& trigger) {
    constexpr std::uint64_t kMostInt = 0x7FFFFFFF;
    std::uint64_t at = 0, message = 0, nth = 0, runs = 0, after = 0, position = 0;
    Trigger t;
    if (f.size() < first + 7 || !FromName(f[first], t.kind) || !LineNumber(f[first + 1], at) ||
        !LineNumber(f[first + 2], message) || !LineNumber(f[first + 3], nth, kMostInt) ||
        !LineNumber(f[first + 4], runs, kMostInt) || !LineNumber(f[first + 5], after, 1) ||
        !LineNumber(f[first + 6], position, kMostInt)) {
        return false;
    }
    t.at = static_cast<std::uint32_t>(at);
    t.message = static_cast<std::uint32_t>(message);
    t.nth = static_cast<int>(nth);
    t.runs = static_cast<int>(runs);
    t.afterEffect = after != 0;
    t.position = static_cast<int>(position);
    trigger = t;
    return true;
}

}  // namespace tipball::search
