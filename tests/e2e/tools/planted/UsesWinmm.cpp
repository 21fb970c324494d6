// uses_winmm.exe: imports timeGetTime from winmm.dll statically, as most programs do, so the
// loader's ordinary search finds a winmm.dll planted in its folder.
#include <windows.h>

// Declared here: the lean windows.h leaves the multimedia headers out.
extern "C" __declspec(dllimport) DWORD WINAPI timeGetTime();

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    static_cast<void>(timeGetTime());
    return 0;
}
