#include "Args.h"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include "Files.h"
#include "platform/win32/UniqueAny.h"

std::vector<std::wstring> CommandLineArgs() {
    std::vector<std::wstring> out;
    int argc = 0;
    tipball::win32::UniqueArgv argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    if (!argv) return out;
    for (int i = 0; i < argc; ++i) out.emplace_back(argv.get()[i]);
    return out;
}

bool ReadArgFile(const std::wstring& path, std::vector<std::wstring>& out) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() % 2 != 0) return false;
    out.clear();
    std::wstring current;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current += unit;
        }
    }
    return current.empty();  // every argument must end with its NUL
}
