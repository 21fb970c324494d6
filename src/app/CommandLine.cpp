#include "app/CommandLine.h"

namespace tipball {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

std::u16string_view ArgumentString(std::u16string_view commandLine) {
    // The program's name as the C runtime reads it: up to the first blank outside quotes, each
    // quote toggling. A caller that names the exe apart often passes " args": the name is empty.
    bool quoted = false;
    std::size_t pos = 0;
    while (pos < commandLine.size() && (quoted || !IsBlank(commandLine[pos]))) {
        if (commandLine[pos] == u'"') quoted = !quoted;
        ++pos;
    }
    while (pos < commandLine.size() && IsBlank(commandLine[pos])) ++pos;
    std::size_t end = commandLine.size();
    while (end > pos && IsBlank(commandLine[end - 1])) --end;
    return commandLine.substr(pos, end - pos);
}

}  // namespace tipball
