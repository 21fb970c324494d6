#include <windows.h>

#include "app/ExitStatus.h"
#include "app/TipBall.h"
#include "platform/win32/SystemDlls.h"
#include "platform/win32/Win32Platform.h"

// The runtime's own handler for an escaped exception writes a message and aborts with a dialog
// (and brings the demangler into the exe); a failure here ends the program silently instead.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    ExitProcess(static_cast<UINT>(tipball::ExitStatus::RunTimeFailure));
}
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything loads a DLL on our behalf: none may come from the exe's own folder.
    tipball::win32::RestrictDllSearch();
    // No system dialog for a missing disk or a crash: failures end silently.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    tipball::win32::Win32Platform platform(instance);
    tipball::RunTipBall(platform);
}
