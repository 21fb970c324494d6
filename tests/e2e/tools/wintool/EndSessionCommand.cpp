// endsession --pid N | HWND
// Ends the session for one process the way a logoff does: every top-level window is first asked
// WM_QUERYENDSESSION, and only when none refused is each told WM_ENDSESSION with wParam TRUE
// (FALSE otherwise, as a cancelled logoff). Each answer and each send's time is reported.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "WinTool.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;

struct Targets {
    DWORD pid = 0;
    std::vector<HWND> windows;
};

BOOL CALLBACK AddTarget(HWND window, LPARAM context) {
    auto* targets = reinterpret_cast<Targets*>(context);
    if (WindowPid(window) == targets->pid) targets->windows.push_back(window);
    return TRUE;
}

struct Sent {
    bool ok;
    DWORD_PTR result;
    DWORD error;
    double t;
};

Sent SendTimed(HWND window, UINT msg, WPARAM wParam) {
    Sent s{};
    s.t = QpcMs();
    SetLastError(0);
    s.ok = SendMessageTimeoutW(window, msg, wParam, ENDSESSION_LOGOFF, SMTO_NORMAL, kSendTimeoutMs,
                               &s.result) != 0;
    if (!s.ok) s.error = GetLastError();
    return s;
}

std::string SentJson(const Sent& s) {
    JsonObject o;
    o.Real("t", s.t).Boolean("ok", s.ok).Num("result", static_cast<long long>(s.result));
    if (!s.ok) o.Num("error", s.error);
    return o.Text();
}

bool ParseTargets(const Args& args, Targets& targets) {
    std::uint32_t n;
    if (args.size() == 2 && args[0] == L"--pid" && ParseU32(args[1], n)) {
        targets.pid = n;
        EnumWindows(AddTarget, reinterpret_cast<LPARAM>(&targets));
        return true;
    }
    if (args.size() == 1 && ParseU32(args[0], n)) {
        targets.windows.push_back(ToHwnd(n));
        return true;
    }
    return false;
}

}  // namespace

int EndSessionCommand(const ToolContext& ctx, const Args& args) {
    Targets targets;
    if (!ParseTargets(args, targets)) return kBadUsage;

    // Described before anything is sent: a window may be gone once it has been told.
    std::vector<JsonObject> reports(targets.windows.size());
    for (std::size_t i = 0; i < targets.windows.size(); ++i) {
        AddWindowFields(reports[i], targets.windows[i]);
    }
    bool refused = false;
    std::vector<Sent> queries;
    for (HWND window : targets.windows) {
        queries.push_back(SendTimed(window, WM_QUERYENDSESSION, 0));
        refused = refused || (queries.back().ok && queries.back().result == FALSE);
    }
    std::vector<std::string> items;
    for (std::size_t i = 0; i < targets.windows.size(); ++i) {
        Sent end = SendTimed(targets.windows[i], WM_ENDSESSION, refused ? FALSE : TRUE);
        reports[i].Raw("query", SentJson(queries[i])).Raw("end", SentJson(end));
        items.push_back(reports[i].Text());
    }
    JsonObject o;
    o.Boolean("ending", !refused).Raw("windows", JsonArray(items));
    return Finish(Emit(ctx, o.Text()), !targets.windows.empty());
}
