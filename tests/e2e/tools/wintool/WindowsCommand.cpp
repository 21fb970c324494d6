// windows [--pid N]: lists top-level windows, with their owners, optionally one process's only.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "WinTool.h"

namespace {

struct Listing {
    bool filter = false;
    DWORD pid = 0;
    std::vector<std::string> items;
};

BOOL CALLBACK ListWindow(HWND window, LPARAM context) {
    auto* list = reinterpret_cast<Listing*>(context);
    if (list->filter && WindowPid(window) != list->pid) return TRUE;
    JsonObject o;
    AddWindowFields(o, window);
    o.Num("owner", HwndNumber(GetWindow(window, GW_OWNER)));
    list->items.push_back(o.Text());
    return TRUE;
}

}  // namespace

int WindowsCommand(const ToolContext& ctx, const Args& args) {
    Listing list;
    if (args.size() == 2 && args[0] == L"--pid") {
        std::uint32_t pid;
        if (!ParseU32(args[1], pid)) return kBadUsage;
        list.filter = true;
        list.pid = pid;
    } else if (!args.empty()) {
        return kBadUsage;
    }
    EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&list));
    JsonObject o;
    o.Raw("windows", JsonArray(list.items));
    return Finish(Emit(ctx, o.Text()));
}
