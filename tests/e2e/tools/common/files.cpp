#include "files.h"

namespace {

bool write_all(HANDLE h, const std::string& bytes) {
    DWORD done = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
           done == bytes.size();
}

}  // namespace

tipball::win32::UniqueKernelHandle OpenOwnedFile(const std::wstring& path, DWORD access,
                                                 DWORD disposition, DWORD share) {
    HANDLE opened = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return tipball::win32::UniqueKernelHandle(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
}

bool write_file_atomic(const std::wstring& path, const std::string& bytes) {
    std::wstring tmp = path + L".tmp";
    {
        auto h = OpenOwnedFile(tmp, GENERIC_WRITE, CREATE_ALWAYS, 0);
        if (!h || !write_all(h.get(), bytes)) return false;
    }
    return MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool read_file(const std::wstring& path, std::string& out) {
    auto h = OpenOwnedFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!h) return false;
    out.clear();
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h.get(), buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    return true;
}

bool LineLog::open(const std::wstring& path) {
    file = OpenOwnedFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    return static_cast<bool>(file);
}

void LineLog::write(const std::string& line) {
    if (file) write_all(file.get(), line + "\n");
}
