// wintool.exe [--out FILE] [--argfile FILE] COMMAND [ARGS...]
// Looks at and pokes the Wine desktop for the tests; each command writes one JSON object to
// --out (atomically) or else to stdout. --argfile replaces COMMAND and ARGS with UTF-16LE,
// NUL-terminated arguments read from FILE, so captions with any units arrive exactly.
// Exit status: 0 done, 1 not found or refused, 2 bad usage.
#pragma once

#include <string>
#include <vector>

struct ToolContext {
    std::wstring out;  // empty: stdout
};

// Writes a command's JSON result where the caller asked.
bool emit(const ToolContext& ctx, const std::string& json);

using Args = std::vector<std::wstring>;

int cmd_windows(const ToolContext& ctx, const Args& args);  // [--pid N]
int cmd_close(const ToolContext& ctx, const Args& args);    // HWND
int cmd_makewindow(const ToolContext& ctx,
                   const Args& args);                      // CAPTION SECONDS [--class C] [--log F]
int cmd_dialog(const ToolContext& ctx, const Args& args);  // CAPTION [--wait MS]
int cmd_press(const ToolContext& ctx, const Args& args);   // HWND ID [--command]
int cmd_clipboard(const ToolContext& ctx, const Args& args);
int cmd_acp(const ToolContext& ctx, const Args& args);
