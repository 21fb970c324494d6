#include <windows.h>

#include "../common/Files.h"
#include "WinTool.h"

bool Emit(const ToolContext& ctx, const std::string& json) {
    if (!ctx.out.empty()) return WriteFileAtomic(ctx.out, json);
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), json + "\n");
}
