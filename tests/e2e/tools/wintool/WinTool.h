// wintool.exe [--out FILE] [--argfile FILE] COMMAND [ARGS...]
// Looks at and pokes the Wine desktop for the tests; each command writes one JSON object to
// --out (atomically) or else to stdout. --argfile replaces COMMAND and ARGS with UTF-16LE,
// NUL-terminated arguments read from FILE, so captions with any units arrive exactly.
//   windows [--pid N]                          top-level windows
//   close HWND                                 posts WM_CLOSE
//   post HWND MSG WPARAM LPARAM [...]          posts those messages, back to back
//   makewindow CAPTION SECONDS [--class C] [--log F] [--hold-clipboard]
//                                              a hidden window with that caption
//   dialog CAPTION [--wait MS]                 a #32770 dialog's text and buttons
//   press HWND ID [--command]                  clicks a dialog button (BM_CLICK or WM_COMMAND)
//   clipboard                                  CF_TEXT bytes, CF_UNICODETEXT units, owner
//   acp                                        code pages and locales
//   messagebox CAPTION TEXT [TYPE]             shows a MessageBoxW, reports the answer
//   setclipboard TEXT [--ansi]                 puts CF_UNICODETEXT (or ANSI CF_TEXT) there
//   endsession --pid N | HWND                  a logoff: WM_QUERYENDSESSION, then WM_ENDSESSION
//   spawn [--error-mode N] [--default-error-mode] CMDLINE   starts CMDLINE, waits for its end
// Exit status: 0 done, 1 not found or refused, 2 bad usage.
#pragma once

#include <string>
#include <vector>

struct ToolContext {
    std::wstring out;  // empty: stdout
};

// Writes a command's JSON result where the caller asked.
bool Emit(const ToolContext& ctx, const std::string& json);

using Args = std::vector<std::wstring>;

constexpr int kDone = 0;
constexpr int kNotDone = 1;  // not found, refused, or the result could not be written
constexpr int kBadUsage = 2;

// kDone when the result went out and the command did what it was asked.
inline int Finish(bool emitted, bool ok = true) {
    return emitted && ok ? kDone : kNotDone;
}

int WindowsCommand(const ToolContext& ctx, const Args& args);
int CloseCommand(const ToolContext& ctx, const Args& args);
int PostCommand(const ToolContext& ctx, const Args& args);
int MakeWindowCommand(const ToolContext& ctx, const Args& args);
int DialogCommand(const ToolContext& ctx, const Args& args);
int PressCommand(const ToolContext& ctx, const Args& args);
int ClipboardCommand(const ToolContext& ctx, const Args& args);
int AcpCommand(const ToolContext& ctx, const Args& args);
int MessageBoxCommand(const ToolContext& ctx, const Args& args);
int SetClipboardCommand(const ToolContext& ctx, const Args& args);
int EndSessionCommand(const ToolContext& ctx, const Args& args);
int SpawnCommand(const ToolContext& ctx, const Args& args);
