// Reads the clipboard: CF_TEXT as exact bytes (hex), CF_UNICODETEXT as exact UTF-16LE bytes (hex)
// and as text, and the owner.
#include <windows.h>

#include "../common/Clock.h"
#include "../common/HexBytes.h"
#include "../common/Json.h"
#include "../common/WindowInfo.h"
#include "wintool.h"

namespace {

// Another process may hold the clipboard open for a moment.
bool open_clipboard() {
    double deadline = QpcMs() + 5000;
    while (!OpenClipboard(nullptr)) {
        if (QpcMs() > deadline) return false;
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
        o.Boolean("opened", false).Num("error", GetLastError());
        emit(ctx, o.Text());
        return 1;
    }
    o.Boolean("opened", true).Num("sequence", GetClipboardSequenceNumber());
    std::vector<std::string> formats;
    for (UINT f = 0; (f = EnumClipboardFormats(f));) formats.push_back(std::to_string(f));
    o.Raw("formats", JsonArray(formats));

    HWND owner = GetClipboardOwner();
    JsonObject who;
    who.Num("hwnd", HwndNumber(owner));
    if (owner) who.Num("pid", WindowPid(owner)).Str("class", WindowClass(owner));
    o.Raw("owner", who.Text());

    std::size_t size = 0;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        std::string bytes = global_data(h, 1, size);
        o.Str8("text_hex", HexBytes(bytes.data(), bytes.size())).Num("text_block", size);
    } else {
        o.Null("text_hex");
    }
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        std::string bytes = global_data(h, 2, size);
        o.Str8("unicode_hex", HexBytes(bytes.data(), bytes.size()))
            .Str("unicode", std::wstring_view(reinterpret_cast<const wchar_t*>(bytes.data()),
                                              bytes.size() / 2))
            .Num("unicode_block", size);
    } else {
        o.Null("unicode_hex").Null("unicode");
    }
    CloseClipboard();
    return emit(ctx, o.Text()) ? 0 : 1;
}
