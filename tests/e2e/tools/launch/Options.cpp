#include "Options.h"

#include "../common/Numbers.h"

bool ParseOptions(const std::vector<std::wstring>& args, LaunchOptions& options) {
    std::vector<std::wstring> pos;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == L"--kill") {
            options.kill = true;
        } else if (args[i] == L"--show" && i + 1 < args.size()) {
            options.setShow = ParseU32(args[++i], options.show);
            if (!options.setShow) return false;
        } else if (args[i] == L"--cwd" && i + 1 < args.size()) {
            options.cwd = args[++i];
        } else if (args[i] == L"--env" && i + 1 < args.size()) {
            const std::wstring& pair = args[++i];
            const std::size_t equals = pair.find(L'=');
            if (equals == 0 || equals == std::wstring::npos) return false;
            options.env.push_back({pair.substr(0, equals), pair.substr(equals + 1)});
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() < 2 || pos.size() > 3) return false;
    options.plan = pos[0];
    options.result = pos[1];
    return pos.size() < 3 || ParseU32(pos[2], options.timeoutMs);
}
