// acp: the code pages and locales Wine derived from LC_ALL.
#include <windows.h>

#include "../common/Json.h"
#include "WinTool.h"

int AcpCommand(const ToolContext& ctx, const Args& args) {
    if (!args.empty()) return kBadUsage;
    JsonObject o;
    o.Num("acp", GetACP())
        .Num("oemcp", GetOEMCP())
        .Num("user_lcid", GetUserDefaultLCID())
        .Num("system_lcid", GetSystemDefaultLCID())
        .Num("ui_language", GetUserDefaultUILanguage())
        .Num("thread_locale", GetThreadLocale());
    return Finish(Emit(ctx, o.Text()));
}
