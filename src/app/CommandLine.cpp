#include "app/CommandLine.h"

namespace tipball {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

std::u16string_view ArgumentString(std::u16string_view commandLine) {
    // CreateProcess lets a caller put blanks before the path; the path still comes first.
    std::size_t pos = 0;
    while (pos < commandLine.size() && IsBlank(commandLine[pos])) ++pos;
    if (pos < commandLine.size() && commandLine[pos] == u'"') {
        const std::size_t close = commandLine.find(u'"', pos + 1);
        pos = close == std::u16string_view::npos ? commandLine.size() : close + 1;
    } else {
        while (pos < commandLine.size() && !IsBlank(commandLine[pos])) ++pos;
    }
    while (pos < commandLine.size() && IsBlank(commandLine[pos])) ++pos;
    std::size_t end = commandLine.size();
    while (end > pos && IsBlank(commandLine[end - 1])) --end;
    return commandLine.substr(pos, end - pos);
}

}  // namespace tipball
