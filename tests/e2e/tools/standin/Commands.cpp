#include "Commands.h"

#include <shellapi.h>

#include <sstream>
#include <vector>

#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"

namespace {

std::vector<std::wstring> SplitWords(const std::string& line) {
    std::vector<std::wstring> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.emplace_back(w.begin(), w.end());
    return words;
}

struct MessageArgs {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

bool ParseMessage(const std::vector<std::wstring>& w, MessageArgs& m) {
    std::uint32_t hwnd, msg;
    long long wparam, lparam;
    if (w.size() < 5 || !ParseU32(w[1], hwnd) || !ParseU32(w[2], msg) || !ParseI64(w[3], wparam) ||
        !ParseI64(w[4], lparam))
        return false;
    m = {ToHwnd(hwnd), msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)};
    return true;
}

std::string IconsJson(const TrayIcons& icons) {
    std::vector<std::string> items;
    for (const IconKey& key : icons.up) {
        HWND owner = ToHwnd(key.first);
        JsonObject o;
        o.Num("hwnd", key.first).Num("uid", key.second).Boolean("window_exists", IsWindow(owner));
        items.push_back(o.Text());
    }
    return JsonArray(items);
}

// The answer of a `sendasync` or of a sent restart's broadcast, once each receiver handled it.
void CALLBACK SentAnswered(HWND hwnd, UINT msg, ULONG_PTR context, LRESULT result) {
    auto* state = reinterpret_cast<ShellState*>(context);
    JsonObject o;
    o.Str8("event", "sent")
        .Real("t", QpcMs())
        .Num("hwnd", HwndNumber(hwnd))
        .Num("msg", msg)
        .Num("result", static_cast<long long>(result));
    state->log.Write(o.Text());
}

// A shell that starts again holds no icons and tells every top-level window so: posted, or sent
// as notifications, which reach a program inside a call of its own (SendMessage's wait) at once.
bool Restart(ShellState& state, bool sent, JsonObject& out) {
    out.Raw("forgot", IconsJson(state.icons));
    state.icons.up.clear();
    state.icons.late.clear();  // what the old shell had still to do dies with it
    UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    out.Num("message", message);
    BOOL ok =
        message != 0 && (sent ? SendMessageCallbackW(HWND_BROADCAST, message, 0, 0, SentAnswered,
                                                     reinterpret_cast<ULONG_PTR>(&state))
                              : PostMessageW(HWND_BROADCAST, message, 0, 0));
    if (!ok) out.Num("error", GetLastError());
    return ok;
}

bool ParseNim(const std::wstring& word, DWORD& nim) {
    if (word == L"add")
        nim = NIM_ADD;
    else if (word == L"modify")
        nim = NIM_MODIFY;
    else if (word == L"delete")
        nim = NIM_DELETE;
    else
        return false;
    return true;
}

// plan reset | plan hold NIM N | plan holdbefore NIM N | plan refuse NIM N | plan takefalse N |
// plan slow NIM N MS | plan late N MS | plan clipboardhold
bool Plan(const std::vector<std::wstring>& w, CallPlan& plan) {
    if (w.size() == 2 && w[1] == L"reset") {
        plan = CallPlan{};
        return true;
    }
    if (w.size() == 2 && w[1] == L"clipboardhold") {
        plan.holdClipboard = true;
        return true;
    }
    DWORD nim;
    std::uint32_t n, ms;
    if (w.size() == 5 && w[1] == L"slow" && ParseNim(w[2], nim) && ParseU32(w[3], n) &&
        ParseU32(w[4], ms)) {
        plan.slow[{nim, n}] += ms;  // two slow faults of one call take both their times
        return true;
    }
    if (w.size() == 4 && w[1] == L"late" && ParseU32(w[2], n) && ParseU32(w[3], ms)) {
        plan.late[{NIM_ADD, n}] = ms;
        return true;
    }
    if (w.size() == 4 && w[1] == L"hold" && ParseNim(w[2], nim) && ParseU32(w[3], n)) {
        plan.holds.insert({nim, n});
        return true;
    }
    if (w.size() == 4 && w[1] == L"holdbefore" && ParseNim(w[2], nim) && ParseU32(w[3], n)) {
        plan.holdsBefore.insert({nim, n});
        return true;
    }
    if (w.size() == 4 && w[1] == L"refuse" && ParseNim(w[2], nim) && nim != NIM_MODIFY &&
        ParseU32(w[3], n)) {
        plan.faults[{nim, n}] = CallPlan::Fault::Refuse;
        return true;
    }
    if (w.size() == 3 && w[1] == L"takefalse" && ParseU32(w[2], n)) {
        // A refusal planned for the same add wins: a shell that refuses an add takes nothing.
        plan.faults.emplace(CallPlan::CallKey{NIM_ADD, n}, CallPlan::Fault::TakeFalse);
        return true;
    }
    return false;
}

// `clipboard own TEXT`: the tray window becomes the clipboard's owner, with TEXT (UTF-8, the
// rest of the line) as its Unicode text; emptying it then sends the tray WM_DESTROYCLIPBOARD.
bool OwnClipboard(const std::string& line, ShellState& state, JsonObject& out) {
    const std::string prefix = "clipboard own ";
    const std::string text = line.size() > prefix.size() ? line.substr(prefix.size()) : "";
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(units) + 1) * sizeof(WCHAR));
    if (!memory) return false;
    auto* buffer = static_cast<WCHAR*>(GlobalLock(memory));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer, units);
    buffer[units] = 0;
    GlobalUnlock(memory);
    if (!OpenClipboard(state.tray.get())) {
        out.Num("error", GetLastError());
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!placed) {
        out.Num("error", GetLastError());
        GlobalFree(memory);
    }
    CloseClipboard();
    return placed;
}

// Runs one parsed command; fills result fields and returns whether it worked.
bool Execute(const std::string& line, const std::vector<std::wstring>& w, ShellState& state,
             JsonObject& out) {
    const std::wstring& verb = w[0];
    MessageArgs m;
    if (verb == L"post" && w.size() == 5 && ParseMessage(w, m)) {
        BOOL ok = PostMessageW(m.hwnd, m.msg, m.wparam, m.lparam);
        if (!ok) out.Num("error", GetLastError());
        return ok;
    }
    if (verb == L"send" && (w.size() == 5 || w.size() == 6) && ParseMessage(w, m)) {
        std::uint32_t ms = 5000;
        if (w.size() == 6 && !ParseU32(w[5], ms)) return false;
        DWORD_PTR result = 0;
        LRESULT ok =
            SendMessageTimeoutW(m.hwnd, m.msg, m.wparam, m.lparam, SMTO_NORMAL, ms, &result);
        if (!ok) out.Num("error", GetLastError());
        out.Num("result", static_cast<long long>(result));
        return ok != 0;
    }
    if (verb == L"sendasync" && w.size() == 5 && ParseMessage(w, m)) {
        BOOL ok = SendMessageCallbackW(m.hwnd, m.msg, m.wparam, m.lparam, SentAnswered,
                                       reinterpret_cast<ULONG_PTR>(&state));
        if (!ok) out.Num("error", GetLastError());
        return ok;
    }
    TrayIcons& icons = state.icons;
    std::uint32_t n;
    if (verb == L"answer" && w.size() == 2 && w[1] == L"shell") {
        icons.fixedAnswer.reset();
        return true;
    }
    if (verb == L"answer" && w.size() == 2 && ParseU32(w[1], n)) {
        icons.fixedAnswer = n;
        return true;
    }
    if (verb == L"refuse" && w.size() == 2 && w[1] == L"all") {
        icons.refuseAll = true;
        return true;
    }
    if (verb == L"refuse" && w.size() == 2 && ParseU32(w[1], n)) {
        icons.refuseAll = false;
        icons.refuseNext = n;
        return true;
    }
    if (verb == L"takefalse" && w.size() == 2 && ParseU32(w[1], n)) {
        icons.takeFalseNext = n;
        return true;
    }
    if (verb == L"hold" && w.size() == 2 && (w[1] == L"add" || w[1] == L"delete")) {
        (w[1] == L"add" ? state.held.add : state.held.remove) = true;
        return true;
    }
    if (verb == L"release" && w.size() == 1) {
        // A hold armed but not yet met is called off.
        out.Boolean("was_holding", state.held.depth > 0);
        state.held.add = state.held.remove = false;
        state.held.releaseAsked = state.held.depth > 0;
        return true;
    }
    if (verb == L"restart" && w.size() == 1) return Restart(state, false, out);
    if (verb == L"restart" && w.size() == 2 && w[1] == L"sent") return Restart(state, true, out);
    if (verb == L"plan") return Plan(w, state.plan);
    if (verb == L"clipboard" && w.size() >= 2 && w[1] == L"own")
        return OwnClipboard(line, state, out);
    if (verb == L"watchboxes" && w.size() == 2 && ParseU32(w[1], n)) {
        // Each copy of a world is watched beside the others; 0 stops watching any.
        if (n == 0) {
            state.boxPids.clear();
            state.boxes.clear();
        } else {
            state.boxPids.insert(n);
        }
        WatchBoxes(state);
        return true;
    }
    if (verb == L"icons" && w.size() == 1) {
        out.Raw("icons", IconsJson(icons));
        return true;
    }
    if (verb == L"mark") return true;
    if (verb == L"quit" && w.size() == 1) {
        state.tray.reset();  // its WM_DESTROY ends the message loop
        return true;
    }
    out.Str8("error", "unknown command or bad arguments");
    return false;
}

}  // namespace

namespace {

BOOL CALLBACK CollectBox(HWND hwnd, LPARAM context) {
    auto* state = reinterpret_cast<ShellState*>(context);
    wchar_t cls[16] = {};
    if (state->boxPids.count(WindowPid(hwnd)) && GetClassNameW(hwnd, cls, 16) &&
        std::wstring(cls) == L"#32770") {
        state->boxes.insert(hwnd);
    }
    return TRUE;
}

}  // namespace

void WatchBoxes(ShellState& state) {
    if (state.boxPids.empty()) return;
    const std::set<HWND> before = std::move(state.boxes);
    state.boxes.clear();
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&state));
    // A box that went no longer names its process: each box keeps the one it was seen with.
    std::map<HWND, DWORD>& pids = state.boxOwners;
    for (HWND h : state.boxes) pids.emplace(h, WindowPid(h));
    const auto log = [&state, &pids](const char* event, HWND hwnd) {
        JsonObject o;
        o.Str8("event", event).Real("t", QpcMs()).Num("hwnd", HwndNumber(hwnd));
        o.Num("pid", pids.at(hwnd));
        state.log.Write(o.Text());
    };
    for (HWND h : state.boxes) {
        if (!before.count(h)) log("box_opened", h);
    }
    for (HWND h : before) {
        if (state.boxes.count(h)) continue;
        log("box_closed", h);
        pids.erase(h);
    }
}

void RunCommand(const std::string& line, ShellState& state) {
    std::vector<std::wstring> words = SplitWords(line);
    if (words.empty()) return;
    JsonObject out;
    out.Str8("event", "cmd").Real("t", QpcMs()).Str8("line", line);
    // Log before quitting so the line is there when the process ends.
    JsonObject result;
    bool ok = Execute(line, words, state, result);
    out.Boolean("ok", ok);
    out.Append(result);
    state.log.Write(out.Text());
}

bool TakeHold(HeldReplies& held, DWORD nim) {
    bool* armed = nim == NIM_ADD ? &held.add : nim == NIM_DELETE ? &held.remove : nullptr;
    if (!armed || !*armed) return false;
    *armed = false;
    return true;
}
