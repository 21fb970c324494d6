// clipboard: reads the clipboard: CF_TEXT as exact bytes (hex), CF_UNICODETEXT as exact UTF-16LE
// bytes (hex) and as text, and the owner.
#include <windows.h>

#include <string>
#include <vector>

#include "../common/HexBytes.h"
#include "../common/Json.h"
#include "../common/WindowInfo.h"
#include "ClipboardAccess.h"
#include "WinTool.h"

namespace {

constexpr DWORD kOpenWaitMs = 5000;

// The bytes of a global memory block up to the first NUL unit of the given width.
std::string BlockText(HANDLE block, std::size_t unit, std::size_t& blockSize) {
    blockSize = GlobalSize(block);
    LockedGlobal locked(block);
    const char* bytes = static_cast<const char*>(locked.Data());
    if (!bytes) return {};
    std::size_t n = 0;
    while (n + unit <= blockSize) {
        bool nul = true;
        for (std::size_t i = 0; i < unit; ++i) nul = nul && bytes[n + i] == 0;
        if (nul) break;
        n += unit;
    }
    return std::string(bytes, n);
}

void AddOwner(JsonObject& o) {
    HWND owner = GetClipboardOwner();
    JsonObject who;
    who.Num("hwnd", HwndNumber(owner));
    if (owner) who.Num("pid", WindowPid(owner)).Str("class", WindowClass(owner));
    o.Raw("owner", who.Text());
}

void AddTexts(JsonObject& o) {
    std::size_t size = 0;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        std::string bytes = BlockText(block, 1, size);
        o.Str8("text_hex", HexBytes(bytes.data(), bytes.size())).Num("text_block", size);
    } else {
        o.Null("text_hex");
    }
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        std::string bytes = BlockText(block, 2, size);
        o.Str8("unicode_hex", HexBytes(bytes.data(), bytes.size()))
            .Str("unicode", std::wstring_view(reinterpret_cast<const wchar_t*>(bytes.data()),
                                              bytes.size() / 2))
            .Num("unicode_block", size);
    } else {
        o.Null("unicode_hex").Null("unicode");
    }
}

}  // namespace

int ClipboardCommand(const ToolContext& ctx, const Args& args) {
    if (!args.empty()) return kBadUsage;
    JsonObject o;
    {
        OpenedClipboard clipboard;
        if (!clipboard.Open(kOpenWaitMs)) {
            o.Boolean("opened", false).Num("error", GetLastError());
            static_cast<void>(Emit(ctx, o.Text()));
            return kNotDone;
        }
        o.Boolean("opened", true).Num("sequence", GetClipboardSequenceNumber());
        std::vector<std::string> formats;
        for (UINT f = 0; (f = EnumClipboardFormats(f));) formats.push_back(std::to_string(f));
        o.Raw("formats", JsonArray(formats));
        AddOwner(o);
        AddTexts(o);
    }  // closed before the report, so whatever the test does next finds it free
    return Finish(Emit(ctx, o.Text()));
}
