// standin_shell.exe LOGFILE CMDFILE
// Plays the shell's notification area for the program under test: owns the top-level window of
// class Shell_TrayWnd that shell32 sends every Shell_NotifyIcon call to, logs each call as one
// JSON line ('copydata', with the answer it gave and the rule that gave it), answers as a
// shell that keeps a set of icons (TrayIcons.h), and runs the commands a test appends to
// CMDFILE, one a line, each logged as a 'cmd' record with what it did:
//   post HWND MSG WPARAM LPARAM        PostMessageW, as the shell does for icon callbacks
//   send HWND MSG WPARAM LPARAM [MS]   SendMessageTimeoutW (default 5000 ms), logs the result
//   sendasync HWND MSG WPARAM LPARAM   SendMessageCallbackW: the stand-in goes on at once, and
//                                      logs the answer ('sent') once the window handled it
//   answer N | answer shell            every call answers N and changes no icon, until
//                                      `answer shell` goes back to a shell's answers (the start)
//   refuse N | refuse all              the next N adds (or every add, until `refuse 0`) answer
//                                      FALSE and are not taken
//   takefalse N                        the next N adds are taken but answer FALSE, as a shell
//                                      whose reply timed out
//   hold add | hold delete             the next add (delete) is answered and logged as usual,
//                                      then a 'hold' record is logged and the reply waits,
//                                      commands and other calls still served, until `release`
//                                      (or 60 s); a 'released' record follows
//   release                            lets the held reply go; calls off holds not yet met
//   plan reset                         counts the calls of each kind from 1 again, and forgets
//                                      what was planned for them
//   plan hold add|modify|delete N      holds the reply of the Nth call of that kind, as `hold`
//   plan holdbefore add|modify|delete N
//                                      holds the Nth call of that kind before carrying it out
//                                      ('hold' with before: true); a call that comes meanwhile
//                                      is carried out after it, as a busy shell takes them in
//                                      the order they came; on `release` it is carried out
//                                      (if it was not yet) and answered
//   plan refuse add|delete N           the Nth add (delete) answers FALSE and is not carried out
//   plan takefalse N                   the Nth add is taken but answers FALSE
//   plan slow add|modify|delete N MS   the Nth call of that kind waits MS ms more before it is
//                                      carried out ('slow', then 'slow_done'), serving all else
//   plan late N MS                     the Nth add answers FALSE (rule late) and is carried out
//                                      MS ms later or before that window's next call, whichever
//                                      is first ('late_taken'); a restart forgets it
//   plan clipboardhold                 when the program empties the clipboard the stand-in owns,
//                                      its WM_DESTROYCLIPBOARD waits ('clipboard_destroyed' with
//                                      hold: true) until `release` ('clipboard_released')
//   clipboard own TEXT                 the tray window owns the clipboard, TEXT (UTF-8) its text;
//                                      every WM_DESTROYCLIPBOARD is logged
//   restart [sent]                     forgets every icon and broadcasts TaskbarCreated, as a
//                                      shell that started again; logs the icons it forgot.
//                                      Posted, or with `sent` sent without waiting (each
//                                      window's answer logged as 'sent'), which a program
//                                      waiting in a call of its own handles at once
//   watchboxes PID                     logs each dialog window (#32770) of that process, and of
//                                      those named before, as it appears ('box_opened') and
//                                      goes ('box_closed'), with its pid; 0: none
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
constexpr int kTrayCheckEvery = 50;        // polls between checks that FindWindowW still finds us
constexpr ULONGLONG kHoldLimitMs = 60000;  // a test that never releases does not hang the shell

constexpr int kDone = 0;
constexpr int kBadArguments = 2;
constexpr int kNoTrayWindow = 3;

// A call received and not yet carried out: the shell is busy, and takes the calls in the order
// they came, so a call that comes meanwhile (sent by its caller from inside its wait) is
// carried out after this one.
struct ReceivedCall {
    double t;
    HWND sender;
    const COPYDATASTRUCT* cds;
    DWORD nim;
    std::uint32_t number;
    TrayPayload payload;
    bool readable;
    bool carriedOut = false;
    LRESULT answer = FALSE;
};

// Everything the stand-in works on; it reaches the tray window's procedure through the
// creation parameter.
struct Standin {
    ShellState shell;
    CommandFile commands;
    HWND lastFound = nullptr;
    int polls = 0;
    std::vector<ReceivedCall*> waiting;  // held before they were carried out, oldest first
};

std::string TrayWindowsJson() {
    std::vector<std::string> items;
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, L"Shell_TrayWnd", nullptr));) {
        JsonObject o;
        o.Num("hwnd", HwndNumber(h)).Num("pid", WindowPid(h));
        items.push_back(o.Text());
    }
    return JsonArray(items);
}

void LogTrayOwner(Standin& standin, const char* event) {
    HWND found = FindWindowW(L"Shell_TrayWnd", nullptr);
    standin.lastFound = found;
    ShellState& shell = standin.shell;
    JsonObject o;
    o.Str8("event", event)
        .Real("t", QpcMs())
        .Num("hwnd", HwndNumber(shell.tray.get()))
        .Num("pid", GetCurrentProcessId())
        .Boolean("found_self", found == shell.tray.get())
        .Num("found", HwndNumber(found))
        .Raw("trays", TrayWindowsJson());
    shell.log.Write(o.Text());
}

void LogLateAdds(ShellState& shell, const std::vector<IconKey>& taken);

void Poll(Standin& standin) {
    for (const std::string& line : standin.commands.NewLines()) {
        RunCommand(line, standin.shell);
        if (!standin.shell.tray) return;  // quit
    }
    LogLateAdds(standin.shell, TakeLateAdds(standin.shell.icons, GetTickCount64()));
    WatchBoxes(standin.shell);
    // Another Shell_TrayWnd appearing later would take the calls: say so in the log.
    if (++standin.polls % kTrayCheckEvery == 0 &&
        FindWindowW(L"Shell_TrayWnd", nullptr) != standin.lastFound)
        LogTrayOwner(standin, "tray_owner");
}

// Serves messages (the poll timer runs the commands, other programs' calls are answered) for up
// to limitMs, or, when releasable, until the test releases it; whether it was released.
bool ServeWhileHeld(ShellState& shell, ULONGLONG limitMs, bool releasable) {
    if (releasable) ++shell.held.depth;
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    bool quit = false;
    while (!(releasable && shell.held.releaseAsked) && !quit && GetTickCount64() < deadline) {
        const ULONGLONG left = deadline - GetTickCount64();
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left < 50 ? left : 50),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG m;
        while (!quit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));  // for the outer loop
                quit = true;
                break;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    if (!releasable) return false;
    const bool released = shell.held.releaseAsked;
    shell.held.releaseAsked = false;
    --shell.held.depth;
    return released;
}

// Keeps the caller of this call waiting for its reply until the test releases it. `before`: the
// call is not carried out yet.
void HoldReply(ShellState& shell, DWORD nim, std::uint32_t number, const TrayPayload& payload,
               bool before) {
    JsonObject o;
    o.Str8("event", "hold").Real("t", QpcMs()).Num("nim", nim).Num("n", number);
    o.Num("hwnd", payload.hwnd);
    o.Num("pid", WindowPid(ToHwnd(payload.hwnd)));
    o.Boolean("before", before);
    shell.log.Write(o.Text());
    const bool released = ServeWhileHeld(shell, kHoldLimitMs, true);
    JsonObject r;
    r.Str8("event", "released").Real("t", QpcMs()).Num("nim", nim).Num("n", number);
    r.Num("hwnd", payload.hwnd);
    r.Boolean("before", before);
    r.Boolean("asked", released);
    shell.log.Write(r.Text());
}

// A slow shell: the call waits its time before it is carried out, serving all else meanwhile.
void TakeTime(ShellState& shell, DWORD nim, std::uint32_t number, std::uint32_t ms) {
    JsonObject o;
    o.Str8("event", "slow").Real("t", QpcMs()).Num("nim", nim).Num("n", number).Num("ms", ms);
    shell.log.Write(o.Text());
    ServeWhileHeld(shell, ms, false);
    JsonObject r;
    r.Str8("event", "slow_done").Real("t", QpcMs()).Num("nim", nim).Num("n", number);
    shell.log.Write(r.Text());
}

void LogLateAdds(ShellState& shell, const std::vector<IconKey>& taken) {
    for (const IconKey& key : taken) {
        JsonObject o;
        o.Str8("event", "late_taken")
            .Real("t", QpcMs())
            .Num("hwnd", key.first)
            .Num("uid", key.second);
        shell.log.Write(o.Text());
    }
}

// The program empties the clipboard the stand-in owns: with `plan clipboardhold` the program
// waits in EmptyClipboard until `release`, while the test acts.
void ClipboardDestroyed(ShellState& shell) {
    // The stand-in's own `clipboard own` empties it too: that is no program's write.
    if (GetOpenClipboardWindow() == shell.tray.get()) return;
    JsonObject o;
    o.Str8("event", "clipboard_destroyed")
        .Real("t", QpcMs())
        .Num("owner", HwndNumber(GetClipboardOwner()))
        .Boolean("hold", shell.plan.holdClipboard);
    shell.log.Write(o.Text());
    if (!shell.plan.holdClipboard) return;
    shell.plan.holdClipboard = false;
    const bool released = ServeWhileHeld(shell, kHoldLimitMs, true);
    JsonObject r;
    r.Str8("event", "clipboard_released").Real("t", QpcMs()).Boolean("asked", released);
    shell.log.Write(r.Text());
}

void CarryOut(ShellState& shell, ReceivedCall& call) {
    call.carriedOut = true;
    const IconKey key{call.payload.hwnd, call.payload.uid};
    TrayAnswer answer = AnswerUnreadable(shell.icons);
    if (call.readable &&
        !PlannedAnswer(shell.plan, call.nim, call.number, shell.icons, key, answer)) {
        answer = AnswerCall(shell.icons, call.nim, key);
    }
    call.answer = answer.answer;
    // Unless a hold keeps it, the caller's call ends after this: its next try is timed from here.
    shell.log.Write(DescribeCopyData(call.t, QpcMs(), call.sender, *call.cds, answer));
}

LRESULT AnswerCopyData(Standin& standin, HWND sender, const COPYDATASTRUCT& cds) {
    ShellState& shell = standin.shell;
    // A box that came or went before this call is logged before it, in the order it happened.
    WatchBoxes(shell);
    ReceivedCall call{QpcMs(), sender, &cds, static_cast<DWORD>(cds.dwData), 0, {}, false};
    call.readable = ReadTrayPayload(cds, call.payload);
    call.number = call.readable ? CountCall(shell.plan, call.nim) : 0;
    // What came before this call is carried out first. Each waiting call's block stays valid:
    // its sender still waits for the reply.
    for (ReceivedCall* earlier : standin.waiting) {
        if (!earlier->carriedOut) CarryOut(shell, *earlier);
    }
    // A busy shell finishes that window's late adds before it takes its next call.
    if (call.readable) {
        LogLateAdds(shell, TakeLateAdds(shell.icons, GetTickCount64(), call.payload.hwnd));
    }
    const std::uint32_t slow = call.readable ? SlowPlanned(shell.plan, call.nim, call.number) : 0;
    if (slow != 0) {
        standin.waiting.push_back(&call);
        TakeTime(shell, call.nim, call.number, slow);
        standin.waiting.pop_back();
    }
    if (call.readable && HoldBeforePlanned(shell.plan, call.nim, call.number)) {
        standin.waiting.push_back(&call);
        HoldReply(shell, call.nim, call.number, call.payload, true);
        standin.waiting.pop_back();
    }
    if (!call.carriedOut) CarryOut(shell, call);
    if (call.readable &&
        (TakeHold(shell.held, call.nim) || HoldPlanned(shell.plan, call.nim, call.number))) {
        HoldReply(shell, call.nim, call.number, call.payload, false);
    }
    return call.answer;
}

LRESULT CALLBACK TrayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* standin = reinterpret_cast<Standin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!standin) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
        case WM_COPYDATA:
            return AnswerCopyData(*standin, reinterpret_cast<HWND>(wp),
                                  *reinterpret_cast<const COPYDATASTRUCT*>(lp));
        case WM_DESTROYCLIPBOARD:
            ClipboardDestroyed(standin->shell);
            return 0;
        case WM_TIMER:
            if (wp == kPollTimer) Poll(*standin);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

HWND CreateTrayWindow(Standin& standin) {
    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = TrayProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    if (!RegisterClassExW(&wc)) return nullptr;
    // A hidden popup like the real tray; FindWindowW finds hidden windows too. Wine's explorer
    // always makes a Shell_TrayWnd of its own, and FindWindowW returns the first match in
    // z-order, so ours is topmost: then it comes before explorer's whichever was made first.
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Shell_TrayWnd",
                           L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, &standin);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    std::vector<std::wstring> args = CommandLineArgs();
    if (args.size() != 3) return kBadArguments;
    Standin standin;
    ShellState& shell = standin.shell;
    if (!shell.log.Open(args[1]) || !standin.commands.Open(args[2])) return kBadArguments;
    shell.tray.reset(CreateTrayWindow(standin));
    if (!shell.tray) {
        JsonObject o;
        o.Str8("event", "error").Real("t", QpcMs()).Num("error", GetLastError());
        shell.log.Write(o.Text());
        return kNoTrayWindow;
    }
    SetTimer(shell.tray.get(), kPollTimer, kPollMs, nullptr);
    LogTrayOwner(standin, "ready");

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    JsonObject o;
    o.Str8("event", "exit").Real("t", QpcMs());
    shell.log.Write(o.Text());
    return kDone;
}
