// Ends the session for one process the way a logoff does: every top-level window is first asked
// WM_QUERYENDSESSION, and only when none refused is each told WM_ENDSESSION with wParam TRUE
// (FALSE otherwise, as a cancelled logoff). Each answer and each send's time is reported.
#include <windows.h>

#include <cstdint>

#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "wintool.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;

struct Targets {
    DWORD pid = 0;
    std::vector<HWND> windows;
};

BOOL CALLBACK add_target(HWND hwnd, LPARAM lp) {
    auto* targets = reinterpret_cast<Targets*>(lp);
    if (WindowPid(hwnd) == targets->pid) targets->windows.push_back(hwnd);
    return TRUE;
}

struct Sent {
    bool ok;
    DWORD_PTR result;
    DWORD error;
    double t;
};

Sent send(HWND hwnd, UINT msg, WPARAM wp) {
    Sent s{};
    s.t = QpcMs();
    SetLastError(0);
    s.ok = SendMessageTimeoutW(hwnd, msg, wp, ENDSESSION_LOGOFF, SMTO_NORMAL, kSendTimeoutMs,
                               &s.result) != 0;
    if (!s.ok) s.error = GetLastError();
    return s;
}

void add_sent(JsonObject& o, const Sent& s) {
    o.Real("t", s.t).Boolean("ok", s.ok).Num("result", static_cast<long long>(s.result));
    if (!s.ok) o.Num("error", s.error);
}

}  // namespace

// endsession --pid N | HWND
int cmd_endsession(const ToolContext& ctx, const Args& args) {
    Targets targets;
    std::uint32_t n;
    if (args.size() == 2 && args[0] == L"--pid" && ParseU32(args[1], n)) {
        targets.pid = n;
        EnumWindows(add_target, reinterpret_cast<LPARAM>(&targets));
    } else if (args.size() == 1 && ParseU32(args[0], n)) {
        targets.windows.push_back(ToHwnd(n));
    } else {
        return 2;
    }

    // Described before anything is sent: a window may be gone once it has been told.
    std::vector<JsonObject> reports(targets.windows.size());
    for (std::size_t i = 0; i < targets.windows.size(); ++i) {
        AddWindowFields(reports[i], targets.windows[i]);
    }
    bool refused = false;
    std::vector<Sent> queries;
    for (HWND hwnd : targets.windows) {
        queries.push_back(send(hwnd, WM_QUERYENDSESSION, 0));
        refused = refused || (queries.back().ok && queries.back().result == FALSE);
    }
    std::vector<std::string> items;
    for (std::size_t i = 0; i < targets.windows.size(); ++i) {
        JsonObject query, end;
        add_sent(query, queries[i]);
        add_sent(end, send(targets.windows[i], WM_ENDSESSION, refused ? FALSE : TRUE));
        reports[i].Raw("query", query.Text()).Raw("end", end.Text());
        items.push_back(reports[i].Text());
    }
    JsonObject o;
    o.Boolean("ending", !refused).Raw("windows", JsonArray(items));
    return emit(ctx, o.Text()) && !targets.windows.empty() ? 0 : 1;
}
