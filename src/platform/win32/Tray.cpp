// The notification area: the record as the shell takes it, and the icons it shows.
#include "platform/win32/Win32Platform.h"
// After windows.h, whose types shellapi.h needs.
#include <shellapi.h>

#include <cstring>

namespace tipball::win32 {

bool Win32Platform::ShellNotifyIconA(std::uint32_t message, const NotifyRecordBytes& record) {
    NOTIFYICONDATAA data{};
    std::memcpy(&data, record.data(), record.size());
    return Shell_NotifyIconA(message, &data) != FALSE;
}

IconId Win32Platform::LoadImageA(std::uint32_t instance, const std::string& name,
                                 std::uint32_t type, int width, int height, std::uint32_t flags) {
    const HANDLE image = ::LoadImageA(reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(instance)),
                                      name.c_str(), type, width, height, flags);
    return static_cast<IconId>(reinterpret_cast<UINT_PTR>(image));
}

}  // namespace tipball::win32
