// setclipboard TEXT [--ansi]: CF_UNICODETEXT, or with --ansi CF_TEXT in the ANSI code page, as
// clipboard text for the readers' tests.
#include <windows.h>

#include <cstring>
#include <string>

#include "../common/Json.h"
#include "ClipboardAccess.h"
#include "WinTool.h"
#include "platform/win32/UniqueAny.h"

namespace {

// The clipboard owns the memory once SetClipboardData took it; until then it is ours to free.
bool Put(UINT format, const void* data, std::size_t size) {
    tipball::win32::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block) return false;
    {
        LockedGlobal locked(block.get());
        if (!locked.Data()) return false;
        std::memcpy(locked.Data(), data, size);
    }
    if (!SetClipboardData(format, block.get())) return false;
    static_cast<void>(block.release());
    return true;
}

std::string ToAnsi(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), n, nullptr, nullptr);
    return bytes;  // with its NUL
}

}  // namespace

int SetClipboardCommand(const ToolContext& ctx, const Args& args) {
    bool ansi = args.size() == 2 && args[1] == L"--ansi";
    if (args.size() != 1 && !ansi) return kBadUsage;
    bool ok;
    {
        OpenedClipboard clipboard;
        if (!clipboard.Open(0)) return kNotDone;
        static_cast<void>(EmptyClipboard());
        const std::wstring& text = args[0];
        if (ansi) {
            std::string bytes = ToAnsi(text);
            ok = Put(CF_TEXT, bytes.data(), bytes.size());
        } else {
            ok = Put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        }
    }  // closed before the report, so a reader the test starts next can open it
    JsonObject o;
    o.Boolean("ok", ok);
    return Finish(Emit(ctx, o.Text()), ok);
}
