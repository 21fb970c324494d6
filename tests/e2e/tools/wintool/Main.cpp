#include <windows.h>

#include <cstring>

#include "../common/Args.h"
#include "../common/Files.h"
#include "wintool.h"

bool emit(const ToolContext& ctx, const std::string& json) {
    if (!ctx.out.empty()) return WriteFileAtomic(ctx.out, json);
    std::string line = json + "\n";
    DWORD done = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                     &done, nullptr) != 0;
}

namespace {

struct Command {
    const wchar_t* name;
    int (*run)(const ToolContext&, const Args&);
};

const Command kCommands[] = {
    {L"windows", cmd_windows}, {L"close", cmd_close},           {L"makewindow", cmd_makewindow},
    {L"dialog", cmd_dialog},   {L"press", cmd_press},           {L"clipboard", cmd_clipboard},
    {L"acp", cmd_acp},         {L"messagebox", cmd_messagebox}, {L"setclipboard", cmd_setclipboard},
    {L"post", cmd_post},       {L"endsession", cmd_endsession}, {L"spawn", cmd_spawn},
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    Args all = CommandLineArgs();
    ToolContext ctx;
    Args rest;
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (all[i] == L"--out" && i + 1 < all.size()) {
            ctx.out = all[++i];
        } else if (all[i] == L"--argfile" && i + 1 < all.size()) {
            if (!ReadArgFile(all[++i], rest)) return 2;
        } else {
            rest.push_back(all[i]);
        }
    }
    if (rest.empty()) return 2;
    for (const Command& c : kCommands) {
        if (rest[0] == c.name) return c.run(ctx, Args(rest.begin() + 1, rest.end()));
    }
    return 2;
}
