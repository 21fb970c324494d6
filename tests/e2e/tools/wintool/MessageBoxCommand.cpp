// Test fixtures for the readers: a real MessageBox to find and answer, and clipboard text to read.
#include <windows.h>

#include <cstring>

#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "platform/win32/UniqueAny.h"
#include "wintool.h"

// messagebox CAPTION TEXT [TYPE]: shows MessageBoxW and reports the button that closed it.
int cmd_messagebox(const ToolContext& ctx, const Args& args) {
    std::uint32_t type = MB_OK;
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && !ParseU32(args[2], type)))
        return 2;
    int answer = MessageBoxW(nullptr, args[1].c_str(), args[0].c_str(), type);
    JsonObject o;
    o.Num("answer", answer).Real("t", QpcMs());
    return emit(ctx, o.Text()) ? 0 : 1;
}

namespace {

// The clipboard owns the memory once SetClipboardData took it; until then it is ours to free.
bool put(UINT format, const void* data, std::size_t size) {
    tipball::win32::UniqueGlobal mem(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!mem) return false;
    std::memcpy(GlobalLock(mem.get()), data, size);
    GlobalUnlock(mem.get());
    if (!SetClipboardData(format, mem.get())) return false;
    static_cast<void>(mem.release());
    return true;
}

}  // namespace

// setclipboard TEXT [--ansi]: CF_UNICODETEXT, or with --ansi CF_TEXT in the ANSI code page.
int cmd_setclipboard(const ToolContext& ctx, const Args& args) {
    bool ansi = args.size() == 2 && args[1] == L"--ansi";
    if (args.size() != 1 && !ansi) return 2;
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    const std::wstring& text = args[0];
    bool ok;
    if (ansi) {
        int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(n, '\0');
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), n, nullptr, nullptr);
        ok = put(CF_TEXT, bytes.data(), bytes.size());
    } else {
        ok = put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    CloseClipboard();
    JsonObject o;
    o.Boolean("ok", ok);
    return emit(ctx, o.Text()) && ok ? 0 : 1;
}
