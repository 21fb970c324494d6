// Reads the clipboard: CF_TEXT as exact bytes (hex), CF_UNICODETEXT as exact UTF-16LE bytes (hex)
// and as text, and the owner.
#include <windows.h>

#include "../common/clock.h"
#include "../common/json.h"
#include "../common/window_info.h"
#include "wintool.h"

namespace {

// Another process may hold the clipboard open for a moment.
bool open_clipboard() {
    double deadline = qpc_ms() + 5000;
    while (!OpenClipboard(nullptr)) {
        if (qpc_ms() > deadline) return false;
        Sleep(20);
    }
    return true;
}

// The bytes of a global memory block up to the first NUL unit of the given width.
std::string global_data(HANDLE h, std::size_t unit, std::size_t& block_size) {
    block_size = GlobalSize(h);
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p) return {};
    std::size_t n = 0;
    while (n + unit <= block_size) {
        bool nul = true;
        for (std::size_t i = 0; i < unit; ++i) nul = nul && p[n + i] == 0;
        if (nul) break;
        n += unit;
    }
    std::string bytes(p, n);
    GlobalUnlock(h);
    return bytes;
}

}  // namespace

int cmd_clipboard(const ToolContext& ctx, const Args& args) {
    if (!args.empty()) return 2;
    JsonObject o;
    if (!open_clipboard()) {
        o.boolean("opened", false).num("error", GetLastError());
        emit(ctx, o.text());
        return 1;
    }
    o.boolean("opened", true).num("sequence", GetClipboardSequenceNumber());
    std::vector<std::string> formats;
    for (UINT f = 0; (f = EnumClipboardFormats(f));) formats.push_back(std::to_string(f));
    o.raw("formats", json_array(formats));

    HWND owner = GetClipboardOwner();
    JsonObject who;
    who.num("hwnd", hwnd_number(owner));
    if (owner) who.num("pid", window_pid(owner)).str("class", window_class(owner));
    o.raw("owner", who.text());

    std::size_t size = 0;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        std::string bytes = global_data(h, 1, size);
        o.str8("text_hex", hex_bytes(bytes.data(), bytes.size())).num("text_block", size);
    } else {
        o.null("text_hex");
    }
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        std::string bytes = global_data(h, 2, size);
        o.str8("unicode_hex", hex_bytes(bytes.data(), bytes.size()))
            .str("unicode", std::wstring_view(reinterpret_cast<const wchar_t*>(bytes.data()),
                                              bytes.size() / 2))
            .num("unicode_block", size);
    } else {
        o.null("unicode_hex").null("unicode");
    }
    CloseClipboard();
    return emit(ctx, o.text()) ? 0 : 1;
}
