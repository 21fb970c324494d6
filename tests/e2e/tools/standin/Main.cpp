// standin_shell.exe LOGFILE CMDFILE
// Plays the shell's notification area for the program under test: owns the top-level window of
// class Shell_TrayWnd that shell32 sends every Shell_NotifyIcon call to, logs each call as one
// JSON line ('copydata', with the answer it gave and the rule that gave it), answers as a
// shell that keeps a set of icons (TrayIcons.h), and runs the commands a test appends to
// CMDFILE, one a line, each logged as a 'cmd' record with what it did:
//   post HWND MSG WPARAM LPARAM        PostMessageW, as the shell does for icon callbacks
//   send HWND MSG WPARAM LPARAM [MS]   SendMessageTimeoutW (default 5000 ms), logs the result
//   answer N | answer shell            every call answers N and changes no icon, until
//                                      `answer shell` goes back to a shell's answers (the start)
//   refuse N | refuse all              the next N adds (or every add, until `refuse 0`) answer
//                                      FALSE and are not taken
//   takefalse N                        the next N adds are taken but answer FALSE, as a shell
//                                      whose reply timed out
//   restart                            forgets every icon and broadcasts TaskbarCreated, as a
//                                      shell that started again; logs the icons it forgot
//   icons                              logs the icons up (hwnd, uid, whether the window lives)
//   mark TEXT                          logs TEXT, so a test knows earlier lines have run
//   quit                               closes the tray window and exits
// Numbers are decimal or 0x-hex. Every line is logged with the time it ran.
#include <windows.h>

#include <vector>

#include "../common/Args.h"
#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/WindowInfo.h"
#include "CommandFile.h"
#include "Commands.h"
#include "TrayPayload.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 10;
constexpr int kTrayCheckEvery = 50;  // polls between checks that FindWindowW still finds us

ShellState state;
CommandFile commands;
HWND lastFound = nullptr;
int polls = 0;

std::string TrayWindowsJson() {
    std::vector<std::string> items;
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, L"Shell_TrayWnd", nullptr));) {
        JsonObject o;
        o.Num("hwnd", HwndNumber(h)).Num("pid", WindowPid(h));
        items.push_back(o.Text());
    }
    return JsonArray(items);
}

void LogTrayOwner(const char* event) {
    HWND found = FindWindowW(L"Shell_TrayWnd", nullptr);
    lastFound = found;
    JsonObject o;
    o.Str8("event", event)
        .Real("t", QpcMs())
        .Num("hwnd", HwndNumber(state.tray.get()))
        .Num("pid", GetCurrentProcessId())
        .Boolean("found_self", found == state.tray.get())
        .Num("found", HwndNumber(found))
        .Raw("trays", TrayWindowsJson());
    state.log.Write(o.Text());
}

void Poll() {
    for (const std::string& line : commands.NewLines()) {
        RunCommand(line, state);
        if (!state.tray) return;  // quit
    }
    // Another Shell_TrayWnd appearing later would take the calls: say so in the log.
    if (++polls % kTrayCheckEvery == 0 && FindWindowW(L"Shell_TrayWnd", nullptr) != lastFound)
        LogTrayOwner("tray_owner");
}

LRESULT CALLBACK TrayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COPYDATA: {
            double t = QpcMs();
            const auto& cds = *reinterpret_cast<const COPYDATASTRUCT*>(lp);
            TrayPayload payload;
            TrayAnswer answer = ReadTrayPayload(cds, payload)
                                    ? AnswerCall(state.icons, static_cast<DWORD>(cds.dwData),
                                                 {payload.hwnd, payload.uid})
                                    : AnswerUnreadable(state.icons);
            state.log.Write(DescribeCopyData(t, reinterpret_cast<HWND>(wp), cds, answer));
            return answer.answer;
        }
        case WM_TIMER:
            if (wp == kPollTimer) Poll();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

HWND CreateTrayWindow() {
    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = TrayProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    if (!RegisterClassExW(&wc)) return nullptr;
    // A hidden popup like the real tray; FindWindowW finds hidden windows too. Wine's explorer
    // always makes a Shell_TrayWnd of its own, and FindWindowW returns the first match in
    // z-order, so ours is topmost: then it comes before explorer's whichever was made first.
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Shell_TrayWnd",
                           L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    if (args.size() != 3) return 2;
    if (!state.log.Open(args[1]) || !commands.Open(args[2])) return 2;
    state.tray.reset(CreateTrayWindow());
    if (!state.tray) {
        JsonObject o;
        o.Str8("event", "error").Real("t", QpcMs()).Num("error", GetLastError());
        state.log.Write(o.Text());
        return 3;
    }
    SetTimer(state.tray.get(), kPollTimer, kPollMs, nullptr);
    LogTrayOwner("ready");

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    JsonObject o;
    o.Str8("event", "exit").Real("t", QpcMs());
    state.log.Write(o.Text());
    return 0;
}
