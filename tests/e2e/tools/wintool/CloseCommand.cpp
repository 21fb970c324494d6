// close HWND: posts WM_CLOSE, as taskkill without /F does.
#include <windows.h>

#include <cstdint>

#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "WinTool.h"

int CloseCommand(const ToolContext& ctx, const Args& args) {
    std::uint32_t window;
    if (args.size() != 1 || !ParseU32(args[0], window)) return kBadUsage;
    bool ok = PostMessageW(ToHwnd(window), WM_CLOSE, 0, 0) != 0;
    JsonObject o;
    o.Boolean("ok", ok);
    if (!ok) o.Num("error", GetLastError());
    return Finish(Emit(ctx, o.Text()), ok);
}
