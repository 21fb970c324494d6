// The layer's start and its clock.
#include "platform/win32/Win32Platform.h"

namespace tipball::win32 {

Win32Platform::Win32Platform(HINSTANCE instance) : instance(instance) {
    // Loaded now, before any window exists: a load later, between an error balloon's add and
    // its first census, would let an older copy leave unseen.
    winmm = LoadSystemDll(L"winmm.dll");
    timeGetTimeFn = ExportOf<TimeGetTimeFn>(winmm.get(), "timeGetTime");
}

std::uint32_t Win32Platform::TimeGetTime() {
    // Both count milliseconds since Windows started, in 32 bits.
    return timeGetTimeFn ? timeGetTimeFn() : GetTickCount();
}

void Win32Platform::Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

}  // namespace tipball::win32
