#include <windows.h>

#include "../common/Args.h"
#include "WinTool.h"

namespace {

struct Command {
    const wchar_t* name;
    int (*run)(const ToolContext&, const Args&);
};

const Command kCommands[] = {
    {L"windows", WindowsCommand},
    {L"close", CloseCommand},
    {L"makewindow", MakeWindowCommand},
    {L"dialog", DialogCommand},
    {L"press", PressCommand},
    {L"clipboard", ClipboardCommand},
    {L"acp", AcpCommand},
    {L"messagebox", MessageBoxCommand},
    {L"setclipboard", SetClipboardCommand},
    {L"post", PostCommand},
    {L"endsession", EndSessionCommand},
    {L"spawn", SpawnCommand},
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
            if (!ReadArgFile(all[++i], rest)) return kBadUsage;
        } else {
            rest.push_back(all[i]);
        }
    }
    if (rest.empty()) return kBadUsage;
    for (const Command& command : kCommands) {
        if (rest[0] == command.name) return command.run(ctx, Args(rest.begin() + 1, rest.end()));
    }
    return kBadUsage;
}
