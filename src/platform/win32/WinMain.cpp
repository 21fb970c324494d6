#include <windows.h>

#include <exception>

#include "app/ExitStatus.h"
#include "app/TipBall.h"
#include "platform/win32/Win32Platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // No system dialog for a missing disk, and no runtime abort box: failures end silently.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::set_terminate(
        [] { ExitProcess(static_cast<UINT>(tipball::ExitStatus::RunTimeFailure)); });
    tipball::win32::Win32Platform platform(instance);
    tipball::RunTipBall(platform);
}
