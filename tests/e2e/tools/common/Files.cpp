#include "Files.h"

tipball::win32::UniqueFile OpenOwnedFile(const std::wstring& path, DWORD access, DWORD disposition,
                                         DWORD share) {
    return tipball::win32::UniqueFile(CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    DWORD done = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
           done == bytes.size();
}

bool WriteFileAtomic(const std::wstring& path, const std::string& bytes) {
    std::wstring tmp = path + L".tmp";
    {
        auto file = OpenOwnedFile(tmp, GENERIC_WRITE, CREATE_ALWAYS, 0);
        if (!file || !WriteAll(file.get(), bytes)) return false;
    }  // closed before the rename, which an open handle without FILE_SHARE_DELETE would block
    return MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool ReadWholeFile(const std::wstring& path, std::string& out) {
    auto file = OpenOwnedFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) return false;
    out.clear();
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    return true;
}
