#include "CommandFile.h"

#include "../common/Files.h"

bool CommandFile::Open(const std::wstring& path) {
    file = OpenOwnedFile(path, GENERIC_READ, OPEN_ALWAYS);
    return static_cast<bool>(file);
}

std::vector<std::string> CommandFile::NewLines() {
    char buf[4096];
    DWORD got = 0;
    // Reading at EOF returns 0 bytes; the file position stays, so later appends show up.
    while (ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0)
        pending.append(buf, got);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = pending.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    pending.erase(0, start);
    return lines;
}
