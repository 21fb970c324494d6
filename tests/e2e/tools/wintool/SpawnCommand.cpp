// spawn [--error-mode N] [--default-error-mode] [--app PATH] [--unset NAME]... CMDLINE
// Starts one command line from a process with a chosen error mode, with or without
// CREATE_DEFAULT_ERROR_MODE, and waits for it: shows what a child inherits from its parent.
// --app names the program apart, so CMDLINE may start with blanks (Wine then finds no name in it).
// --unset leaves that environment variable (any letter case) out of the child's environment.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../common/Json.h"
#include "../common/Numbers.h"
#include "WinTool.h"
#include "platform/win32/UniqueAny.h"

namespace {

using tipball::win32::UniqueKernelHandle;

constexpr DWORD kChildWaitMs = 30000;

// This process's environment without the named variables, as a CreateProcessW block.
std::wstring EnvironmentWithout(const std::vector<std::wstring>& names) {
    std::wstring block;
    const wchar_t* all = GetEnvironmentStringsW();
    for (const wchar_t* entry = all; *entry; entry += wcslen(entry) + 1) {
        // "=C:=C:\dir" entries keep the drives' folders; a name ends at the first '=' after that.
        const wchar_t* equals = wcschr(entry + 1, L'=');
        const std::wstring name(entry, equals ? equals - entry : wcslen(entry));
        bool dropped = false;
        for (const std::wstring& n : names)
            dropped = dropped ||
                      CompareStringOrdinal(name.c_str(), -1, n.c_str(), -1, TRUE) == CSTR_EQUAL;
        if (!dropped) block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(const_cast<wchar_t*>(all));
    block.push_back(L'\0');
    return block;
}

}  // namespace

int SpawnCommand(const ToolContext& ctx, const Args& args) {
    std::uint32_t mode = 0;
    DWORD flags = 0;
    std::wstring app;
    std::vector<std::wstring> unset;
    Args pos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--error-mode" && i + 1 < args.size()) {
            if (!ParseU32(args[++i], mode)) return kBadUsage;
        } else if (args[i] == L"--default-error-mode") {
            flags |= CREATE_DEFAULT_ERROR_MODE;
        } else if (args[i] == L"--app" && i + 1 < args.size()) {
            app = args[++i];
        } else if (args[i] == L"--unset" && i + 1 < args.size()) {
            unset.push_back(args[++i]);
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() != 1) return kBadUsage;
    SetErrorMode(mode);

    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::wstring line = pos[0];  // CreateProcessW may write to it
    std::wstring environment = EnvironmentWithout(unset);
    JsonObject o;
    o.Num("parent_error_mode", GetErrorMode());
    if (!CreateProcessW(app.empty() ? nullptr : app.c_str(), line.data(), nullptr, nullptr, FALSE,
                        flags | CREATE_UNICODE_ENVIRONMENT,
                        unset.empty() ? nullptr : environment.data(), nullptr, &si, &pi)) {
        o.Boolean("created", false).Num("error", GetLastError());
        static_cast<void>(Emit(ctx, o.Text()));
        return kNotDone;
    }
    UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    DWORD code = STILL_ACTIVE;
    bool ended = WaitForSingleObject(process.get(), kChildWaitMs) == WAIT_OBJECT_0;
    if (ended) GetExitCodeProcess(process.get(), &code);
    o.Boolean("created", true).Num("pid", pi.dwProcessId).Boolean("ended", ended);
    o.Num("child_exit_code", code);  // the harness adds wintool's own exit_code
    return Finish(Emit(ctx, o.Text()));
}
