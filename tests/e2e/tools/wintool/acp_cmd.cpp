// Reports the code pages and locales Wine derived from LC_ALL.
#include <windows.h>

#include "../common/json.h"
#include "wintool.h"

int cmd_acp(const ToolContext& ctx, const Args& args) {
    if (!args.empty()) return 2;
    JsonObject o;
    o.num("acp", GetACP())
        .num("oemcp", GetOEMCP())
        .num("user_lcid", GetUserDefaultLCID())
        .num("system_lcid", GetSystemDefaultLCID())
        .num("ui_language", GetUserDefaultUILanguage())
        .num("thread_locale", GetThreadLocale());
    return emit(ctx, o.text()) ? 0 : 1;
}
