#include "LineLog.h"

#include "Files.h"

bool LineLog::Open(const std::wstring& path) {
    file = OpenOwnedFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    return static_cast<bool>(file);
}

void LineLog::Write(const std::string& line) {
    // A log line that cannot be written is lost; the test reading the log sees it missing.
    if (file) static_cast<void>(WriteAll(file.get(), line + "\n"));
}
