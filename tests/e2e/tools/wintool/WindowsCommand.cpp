// Lists top-level windows, closes one, and posts any messages.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "wintool.h"

namespace {

struct Listing {
    bool filter = false;
    DWORD pid = 0;
    std::vector<std::string> items;
};

BOOL CALLBACK add_window(HWND hwnd, LPARAM lp) {
    auto* list = reinterpret_cast<Listing*>(lp);
    if (list->filter && WindowPid(hwnd) != list->pid) return TRUE;
    JsonObject o;
    AddWindowFields(o, hwnd);
    o.Num("owner", HwndNumber(GetWindow(hwnd, GW_OWNER)));
    list->items.push_back(o.Text());
    return TRUE;
}

}  // namespace

int cmd_windows(const ToolContext& ctx, const Args& args) {
    Listing list;
    if (args.size() == 2 && args[0] == L"--pid") {
        std::uint32_t pid;
        if (!ParseU32(args[1], pid)) return 2;
        list.filter = true;
        list.pid = pid;
    } else if (!args.empty()) {
        return 2;
    }
    EnumWindows(add_window, reinterpret_cast<LPARAM>(&list));
    JsonObject o;
    o.Raw("windows", JsonArray(list.items));
    return emit(ctx, o.Text()) ? 0 : 1;
}

int cmd_close(const ToolContext& ctx, const Args& args) {
    std::uint32_t hwnd;
    if (args.size() != 1 || !ParseU32(args[0], hwnd)) return 2;
    BOOL ok = PostMessageW(ToHwnd(hwnd), WM_CLOSE, 0, 0);
    JsonObject o;
    o.Boolean("ok", ok != 0);
    if (!ok) o.Num("error", GetLastError());
    return emit(ctx, o.Text()) && ok ? 0 : 1;
}

// Several messages go back to back, in the order given, so that the receiving thread finds
// them all queued together (a button's click with a close behind it).
int cmd_post(const ToolContext& ctx, const Args& args) {
    struct Message {
        std::uint32_t hwnd, msg, wparam;
        long long lparam;
    };
    std::vector<Message> messages;
    for (std::size_t i = 0; i + 4 <= args.size(); i += 4) {
        Message m;
        if (!ParseU32(args[i], m.hwnd) || !ParseU32(args[i + 1], m.msg) ||
            !ParseU32(args[i + 2], m.wparam) || !ParseI64(args[i + 3], m.lparam))
            return 2;
        messages.push_back(m);
    }
    if (messages.empty() || args.size() % 4 != 0) return 2;
    bool ok = true;
    DWORD error = 0;
    for (const Message& m : messages) {
        if (!PostMessageW(ToHwnd(m.hwnd), m.msg, m.wparam, static_cast<LPARAM>(m.lparam)) && ok) {
            ok = false;
            error = GetLastError();
        }
    }
    JsonObject o;
    o.Boolean("ok", ok);
    if (!ok) o.Num("error", error);
    return emit(ctx, o.Text()) && ok ? 0 : 1;
}
