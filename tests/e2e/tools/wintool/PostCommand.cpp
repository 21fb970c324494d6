// post HWND MSG WPARAM LPARAM [...]: several messages go back to back, in the order given, so
// that the receiving thread finds them all queued together (a button's click with a close
// behind it).
#include <windows.h>

#include <cstdint>
#include <vector>

#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "WinTool.h"

namespace {

constexpr std::size_t kWordsPerMessage = 4;

struct Message {
    std::uint32_t window, msg, wParam;
    long long lParam;
};

bool ParseMessage(const Args& args, std::size_t at, Message& m) {
    return ParseU32(args[at], m.window) && ParseU32(args[at + 1], m.msg) &&
           ParseU32(args[at + 2], m.wParam) && ParseI64(args[at + 3], m.lParam);
}

}  // namespace

int PostCommand(const ToolContext& ctx, const Args& args) {
    if (args.empty() || args.size() % kWordsPerMessage != 0) return kBadUsage;
    std::vector<Message> messages;
    for (std::size_t at = 0; at < args.size(); at += kWordsPerMessage) {
        Message m;
        if (!ParseMessage(args, at, m)) return kBadUsage;
        messages.push_back(m);
    }
    bool ok = true;
    DWORD error = 0;
    for (const Message& m : messages) {
        // Every message is posted even after one failed; the first failure is reported.
        if (!PostMessageW(ToHwnd(m.window), m.msg, m.wParam, static_cast<LPARAM>(m.lParam)) && ok) {
            ok = false;
            error = GetLastError();
        }
    }
    JsonObject o;
    o.Boolean("ok", ok);
    if (!ok) o.Num("error", error);
    return Finish(Emit(ctx, o.Text()), ok);
}
