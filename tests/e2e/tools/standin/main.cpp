// standin_shell.exe LOGFILE CMDFILE
// Plays the shell's notification area for the program under test: owns the top-level window of
// class Shell_TrayWnd that shell32 sends every Shell_NotifyIcon call to, logs each call as one
// JSON line, answers TRUE like the shell, and runs the commands a test appends to CMDFILE.
#include <windows.h>

#include <vector>

#include "../common/args.h"
#include "../common/clock.h"
#include "../common/json.h"
#include "../common/window_info.h"
#include "command_file.h"
#include "commands.h"
#include "tray_payload.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 10;
constexpr int kTrayCheckEvery = 50;  // polls between checks that FindWindowW still finds us

ShellState g_state;
CommandFile g_commands;
HWND g_last_found = nullptr;
int g_polls = 0;

std::string tray_windows_json() {
    std::vector<std::string> items;
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, L"Shell_TrayWnd", nullptr));) {
        JsonObject o;
        o.num("hwnd", hwnd_number(h)).num("pid", window_pid(h));
        items.push_back(o.text());
    }
    return json_array(items);
}

void log_tray_owner(const char* event) {
    HWND found = FindWindowW(L"Shell_TrayWnd", nullptr);
    g_last_found = found;
    JsonObject o;
    o.str8("event", event)
        .real("t", qpc_ms())
        .num("hwnd", hwnd_number(g_state.tray))
        .num("pid", GetCurrentProcessId())
        .boolean("found_self", found == g_state.tray)
        .num("found", hwnd_number(found))
        .raw("trays", tray_windows_json());
    g_state.log.write(o.text());
}

void poll() {
    for (const std::string& line : g_commands.new_lines()) {
        run_command(line, g_state);
        if (!IsWindow(g_state.tray)) return;  // quit
    }
    // Another Shell_TrayWnd appearing later would take the calls: say so in the log.
    if (++g_polls % kTrayCheckEvery == 0 && FindWindowW(L"Shell_TrayWnd", nullptr) != g_last_found)
        log_tray_owner("tray_owner");
}

LRESULT CALLBACK tray_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COPYDATA: {
            double t = qpc_ms();
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
            g_state.log.write(describe_copydata(t, reinterpret_cast<HWND>(wp), *cds));
            return g_state.answer;
        }
        case WM_TIMER:
            if (wp == kPollTimer) poll();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

HWND create_tray_window() {
    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = tray_proc;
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
    std::vector<std::wstring> args = command_line_args();
    if (args.size() != 3) return 2;
    if (!g_state.log.open(args[1]) || !g_commands.open(args[2])) return 2;
    g_state.tray = create_tray_window();
    if (!g_state.tray) {
        JsonObject o;
        o.str8("event", "error").real("t", qpc_ms()).num("error", GetLastError());
        g_state.log.write(o.text());
        return 3;
    }
    SetTimer(g_state.tray, kPollTimer, kPollMs, nullptr);
    log_tray_owner("ready");

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    JsonObject o;
    o.str8("event", "exit").real("t", qpc_ms());
    g_state.log.write(o.text());
    return 0;
}
