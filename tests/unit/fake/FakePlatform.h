// Opposite src/platform/win32/Win32Platform.h: the whole platform, faked in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fake/FakeDesktop.h"
#include "fake/FakeTimeline.h"
#include "platform/Platform.h"

namespace tipball::testing {

// Halves of a surrogate pair, for texts that hold one alone.
inline const std::u16string kLoneHigh(1, char16_t{0xD800});
inline const std::u16string kLoneLow(1, char16_t{0xDC00});

// Thrown where the real process would end, so that a test sees how it ended.
struct ProcessEnded {
    std::uint32_t exitCode;
};

// Thrown where the process is ended from outside (TerminateProcess): nothing of it runs on.
struct Terminated {};

// Thrown where a run goes on far longer than any road of the program can (a loop that never
// ends): the search reports it instead of waiting for it.
struct RanAway {};

// An in-memory desktop: a window list, a clock that moves only when the program sleeps, the
// records the shell received, and tray events queued for the message pump.
class FakePlatform final : public Platform {
    std::unique_ptr<FakeDesktop> ownDesktop;

  public:
    // The system ANSI code page as Windows numbers it; 65001 is UTF-8, as with Windows' option
    // "Use Unicode UTF-8 for worldwide language support".
    explicit FakePlatform(unsigned codePage = 936);
    // One process among others on a shared desktop.
    FakePlatform(unsigned codePage, FakeDesktop& shared);
    ~FakePlatform() override;
    const unsigned codePage;
    FakeDesktop& desktop;

    // What the program did, in order ("add", "delete", "sleep 30", "pump", "census", ...).
    std::vector<std::string> calls;
    std::vector<ShellCall>& shellCalls;  // the shell's: every copy's calls
    std::vector<StartedProcess> started;
    std::vector<MessageBoxCall> messageBoxes;
    struct ClipboardWrite {
        WindowId owner;
        std::string ansiText;
        std::u16string unicodeText;
    };
    std::vector<ClipboardWrite> clipboardWrites;

    std::vector<FakeWindow>& windows;  // top-level windows in enumeration order
    std::u16string commandLine = u"tipball.exe";
    static constexpr std::uint32_t kStartTime = FakeDesktop::kStartTime;
    std::uint32_t& now;
    std::map<std::string, IconId> icons;  // ANSI path -> handle LoadImageA gives
    std::map<std::u16string, std::u16string> environment;
    std::u16string windowsDirectory = u"C:\\WINDOWS";
    bool startFails = false;
    // Ends the process (exit code 0) right after a NIM_ADD is recorded, so a run need
    // not hold the balloon for its display time, up to 2^31 ms of fake time.
    bool endAtAdd = false;
    bool clipboardFails = false;
    std::function<void()> whileClipboardOpen;
    // Whether the census can read our own window's caption (a caption it cannot read counts 0).
    bool appWindowReadable = true;
    std::function<void()> whileMessageBoxOpen;
    // Runs as the box opens, before its modal loop takes anything.
    std::function<void()> whenBoxOpens;
    // Without whileMessageBoxOpen: the box stays open, and its modal loop dispatches what
    // arrives, until the user clicks OK that many ms after it opened or a WM_CLOSE reaches it.
    std::optional<std::uint32_t> messageBoxOkAfter;
    // Runs before the census visits the window at that position of the count it lists, and
    // once more after the last (position == count).
    std::function<void(std::size_t position, std::size_t count)> whileCensus;
    // Every call beyond this many throws RanAway (0: no limit).
    std::size_t callLimit = 0;
    // Runs at the start of every dispatch (each pump and each turn of the box's loop), before
    // the due actions: where an action timed with At can first reach the program.
    std::function<void()> beforeDispatch;
    // A digest of everything in the fake, and in the program it runs, that shapes what comes
    // next (search/EnumerateState.cpp): two runs with the same digest go on alike.
    std::uint64_t StateDigest() const;

    // What happened, in order, and where the program decided to end: the start of its final
    // delete when its last shell call was one, else its end.
    std::vector<Happened> timeline;
    std::size_t endDecidedAt = Happened::kNone;

    // The shell: the icons it holds (by window and identifier), and how it answers. It refuses
    // an add of an icon it holds and a modify or delete of one it lacks, as the real one does.
    std::vector<IconKey>& iconsUp;
    int refuseAdds = 0;       // the next adds fail and are not kept (no tray yet)
    int takeAddsButFail = 0;  // the next adds are kept but answered FALSE (a reply timed out)
    int refuseDeletes = 0;    // the next deletes are answered FALSE and not carried out
    // Runs while the program waits in a shell call (a message sent meanwhile, a restart). The
    // shell may do it before it carries the call out or after, before its answer: a shell that
    // restarts after a delete took effect holds nothing that the delete could still take away.
    std::function<void(std::uint32_t message)> whileShellCall;
    enum class During { BeforeEffect, AfterEffect };
    During whileShellCallRuns = During::BeforeEffect;
    // Runs at both points of every shell call, after whileShellCall at its own point.
    std::function<void(std::uint32_t message, During point)> aroundShellCall;
    // The next adds time out (answered FALSE) in a busy shell that carries them out later: when
    // that many ms have passed, or before it takes the program's next call, whichever is first.
    int lateAdds = 0;
    std::uint32_t lateAddDelay = 0;
    // The most icons the shell held at once.
    std::size_t& mostIconsHeld;

    struct LoadImageCall {
        std::uint32_t instance;
        std::string name;
        std::uint32_t type;
        int width, height;
        std::uint32_t flags;
    };
    std::vector<LoadImageCall> imageLoads;
    // Runs while LoadImageA reads the file: an icon on a slow share takes its time.
    std::function<void()> whileImageLoads;

    // Time passes while the program waits in a call (a sleep, a slow share, a slow shell); on a
    // desktop shared with other copies, they run meanwhile.
    void Pass(std::uint32_t milliseconds);
    // The program waits in a call that takes no time: another copy may run meanwhile.
    void Turn();
    // What another copy's doing, or the shell, sends this copy's window from outside: queued for
    // its next pump. `add` names the icon a tray callback is about.
    void QueueFromOutside(WindowId window, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam, std::size_t add);
    // A notification from outside: taken where this copy next takes sent messages.
    void NotifyFromOutside(WindowId window, std::uint32_t message, std::uint32_t wParam,
                           std::uint32_t lParam);
    // The shell's own work that no copy's run is left to see happen: the late adds it still
    // owes, carried out when they are due, whoever's window they name.
    void ShellCatchesUp();
    // Whether the program waits in a shell call now.
    bool InShellCall() const { return !callsUnderWay.empty(); }
    // A window of another process went: a census under way can no longer read it.
    void WindowWent(WindowId window);
    // Whether a window is one of this process's own: the host, the application window, the box.
    bool IsOurs(WindowId window) const;

    // Runs the action at the first pump at or after the given time.
    void At(std::uint32_t time, std::function<void()> action);
    // Queues a tray callback for the host window at the first pump at or after the given time.
    void TrayEventAt(std::uint32_t time, std::uint32_t lParam);
    // The shell restarts at that time: it forgets every icon and broadcasts TaskbarCreated.
    void ShellRestartAt(std::uint32_t time);
    // WM_CLOSE (or the end of the session) reaches the program's windows at that time.
    void CloseAt(std::uint32_t time);
    // The same events at once, as from inside a modal loop or a shell call. A tray event is
    // the callback message of the last record that named one, sent to that record's window.
    void DeliverTrayEvent(std::uint32_t lParam);
    void DeliverClose();
    // Queued: the broadcast reaches our windows at their next pump (the program is busy).
    void DeliverShellRestart(bool queued = false);
    // SendMessage to a window, as the program's window procedures handle it (and the help's box,
    // which a WM_CLOSE closes); returns what the procedure answers.
    std::uint32_t SendWindowMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t lParam);
    // PostMessage: queued for the next pump, or for the box's modal loop while it is open.
    void PostWindowMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                           std::uint32_t lParam);
    // What the shell sends about the icon it holds: nothing when it holds none, and a balloon's
    // codes (0x402-0x405) only while it shows that icon's balloon, which 0x403-0x405 end. Sent
    // while the program is busy, it is handled at the next pump, whatever became of the icon.
    void ShellNotifies(std::uint32_t lParam, bool handledAtNextPump = false);
    // Another program's window goes; during a census, a visit that is still to come reads nothing.
    void RemoveWindow(WindowId window);
    // Our top-level windows, as taskkill finds them: the help's box while it is open, the
    // application window and the host window.
    WindowId boxWindow = 0;  // 0 while no box is open

    // The nth call by that name, from now on, throws std::bad_alloc, as a call that runs out
    // of memory would: "app window", "host window", "hide", "pump", "command line",
    // "module instance", "census", "window text", "add", "modify", "delete", "load image",
    // "time", "sleep", "start", "message box", "clipboard", "environment", "to ansi",
    // "to ansi no best fit", "from ansi", "from ansi into". Only one call at a time, and only once.
    void ThrowAt(std::string call, int nth = 1);

    WindowId AddForeignWindow(std::u16string caption);
    WindowId appWindow = 0;
    WindowId hostWindow = 0;
    int Adds() const;
    int Deletes() const;
    int Calls(std::uint32_t message) const;

    void CreateAppWindow(std::u16string_view caption) override;
    WindowId CreateHostWindow(std::u16string_view caption, WindowEventHandler& handler) override;
    void HideWindow(WindowId window) override;
    void PumpMessages() override;
    std::uint32_t ModuleInstance() override;
    std::u16string CommandLine() override;
    [[noreturn]] void EndProcess(std::uint32_t exitCode) override;

    void EnumWindows(WindowVisitor& visitor) override;
    void GetWindowTextA(WindowId window, char* buffer, int maxCount) override;

    bool ShellNotifyIconA(std::uint32_t message, const NotifyRecordBytes& record) override;
    IconId LoadImageA(std::uint32_t instance, const std::string& name, std::uint32_t type,
                      int width, int height, std::uint32_t flags) override;

    std::uint32_t TimeGetTime() override;
    void Sleep(std::uint32_t milliseconds) override;

    bool StartProcess(std::u16string_view commandLine, ShowState show) override;

    void ShowMessageBox(WindowId owner, std::u16string_view text, std::u16string_view caption,
                        std::uint32_t style) override;
    bool SetClipboardText(WindowId owner, const std::string& ansiText,
                          std::u16string_view unicodeText) override;
    std::u16string GetEnvironmentValue(std::u16string_view name) override;
    std::u16string WindowsDirectory() override { return windowsDirectory; }

    std::string ToAnsi(std::u16string_view text) override;
    std::string ToAnsiNoBestFit(std::u16string_view text) override;
    std::u16string FromAnsi(std::string_view bytes) override;
    std::size_t FromAnsiInto(std::string_view bytes, char16_t* out, std::size_t capacity) override;

    static constexpr std::uint32_t kModuleInstance = 0x400000;
    // The number the system registered for the shell's "TaskbarCreated" broadcast.
    static constexpr std::uint32_t kTaskbarCreated = 0xC0F1;

  private:
    struct Scheduled {
        std::uint32_t time;
        std::function<void()> action;
    };
    std::vector<Scheduled> scheduled;
    struct PostedMessage {
        WindowId window;
        std::uint32_t message, wParam, lParam;
        std::size_t add = Happened::kNone;  // a tray callback: the add of the icon it came from
    };
    std::vector<PostedMessage> posted;
    std::vector<PostedMessage> notified;  // from outside, taken with the sent ones
    void TakeNotified();
    // Runs the due actions and dispatches the posted messages; stops once the box is closing.
    void Dispatch();
    // The window procedures themselves (Callbacks.cpp), and the box's.
    std::uint32_t SendTo(WindowId window, std::uint32_t message, std::uint32_t wParam,
                         std::uint32_t lParam);
    void RunDue();
    bool boxClosing = false;
    // The box's modal loop; true when the user's OK closed it.
    bool RunModalLoop(std::uint32_t okAt);
    void TakeLateAdds(bool all);
    void Hold(std::pair<WindowId, std::uint32_t> key, std::size_t shellCall);
    // The shell calls the program waits in, innermost last, and what the shell made of each.
    struct PendingCall {
        std::uint32_t message;
        NotifyRecordBytes record;
        std::size_t begunAt = 0;  // its ShellCallBegins in the timeline
        bool carriedOut = false;
        std::size_t index = 0;  // its entry in shellCalls, once carried out
    };
    std::vector<PendingCall*> callsUnderWay;
    void CarryOut(PendingCall& call);
    std::size_t entered = 0;
    void Log(Happened happened);
    void Enter(std::string_view call);
    std::string throwingCall;
    int throwingCallsLeft = 0;
    const FakeWindow* FindWindow(WindowId window) const;
    // Set while an enumeration runs: its windows by id.
    std::unordered_map<WindowId, const FakeWindow*>* enumerated = nullptr;
    // The conversions themselves, for the fake's own use.
    std::string ConvertToAnsi(std::u16string_view text, bool lookAlikes = true);
    std::u16string ConvertFromAnsi(std::string_view bytes);
    WindowEventHandler* eventHandler = nullptr;
    void* toAnsi;
    void* fromAnsi;
};

// Runs the program until it ends and returns its exit code; fails the test if it returns.
std::uint32_t RunToEnd(const std::function<void()>& run);

}  // namespace tipball::testing
