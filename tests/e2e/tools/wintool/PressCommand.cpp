// press HWND ID [--command]: clicks a dialog's button with BM_CLICK, or with --command posts
// the WM_COMMAND the button itself would send its dialog.
#include <windows.h>

#include <cstdint>

#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "WinTool.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;

}  // namespace

int PressCommand(const ToolContext& ctx, const Args& args) {
    bool viaCommand = args.size() == 3 && args[2] == L"--command";
    std::uint32_t dialogNumber, id;
    if ((args.size() != 2 && !viaCommand) || !ParseU32(args[0], dialogNumber) ||
        !ParseU32(args[1], id))
        return kBadUsage;
    HWND dialog = ToHwnd(dialogNumber);
    HWND button = GetDlgItem(dialog, static_cast<int>(id));
    JsonObject o;
    bool ok;
    if (viaCommand) {
        // Needs no focus or capture, unlike a click.
        ok = PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(button)) != 0;
        o.Str8("method", "WM_COMMAND");
    } else {
        DWORD_PTR result = 0;
        ok = button &&
             SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &result);
        o.Str8("method", "BM_CLICK");
    }
    o.Boolean("ok", ok).Num("button", HwndNumber(button));
    if (!ok) o.Num("error", GetLastError());
    return Finish(Emit(ctx, o.Text()), ok);
}
