// Lists top-level windows, closes one, and posts any message to one.
#include <windows.h>

#include <cstdint>

#include "../common/args.h"
#include "../common/json.h"
#include "../common/window_info.h"
#include "wintool.h"

namespace {

struct Listing {
    bool filter = false;
    DWORD pid = 0;
    std::vector<std::string> items;
};

BOOL CALLBACK add_window(HWND hwnd, LPARAM lp) {
    auto* list = reinterpret_cast<Listing*>(lp);
    if (list->filter && window_pid(hwnd) != list->pid) return TRUE;
    JsonObject o;
    add_window_fields(o, hwnd);
    o.num("owner", hwnd_number(GetWindow(hwnd, GW_OWNER)));
    list->items.push_back(o.text());
    return TRUE;
}

}  // namespace

int cmd_windows(const ToolContext& ctx, const Args& args) {
    Listing list;
    if (args.size() == 2 && args[0] == L"--pid") {
        std::uint32_t pid;
        if (!parse_u32(args[1], pid)) return 2;
        list.filter = true;
        list.pid = pid;
    } else if (!args.empty()) {
        return 2;
    }
    EnumWindows(add_window, reinterpret_cast<LPARAM>(&list));
    JsonObject o;
    o.raw("windows", json_array(list.items));
    return emit(ctx, o.text()) ? 0 : 1;
}

int cmd_close(const ToolContext& ctx, const Args& args) {
    std::uint32_t hwnd;
    if (args.size() != 1 || !parse_u32(args[0], hwnd)) return 2;
    BOOL ok =
        PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd)), WM_CLOSE, 0, 0);
    JsonObject o;
    o.boolean("ok", ok != 0);
    if (!ok) o.num("error", GetLastError());
    return emit(ctx, o.text()) && ok ? 0 : 1;
}

int cmd_post(const ToolContext& ctx, const Args& args) {
    std::uint32_t hwnd, msg, wparam;
    long long lparam;
    if (args.size() != 4 || !parse_u32(args[0], hwnd) || !parse_u32(args[1], msg) ||
        !parse_u32(args[2], wparam) || !parse_i64(args[3], lparam))
        return 2;
    BOOL ok = PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd)), msg, wparam,
                           static_cast<LPARAM>(lparam));
    JsonObject o;
    o.boolean("ok", ok != 0);
    if (!ok) o.num("error", GetLastError());
    return emit(ctx, o.text()) && ok ? 0 : 1;
}
