#include "TrayPayload.h"

#include <cstring>

#include "../common/json.h"
#include "../common/window_info.h"

namespace {

// A UTF-16 buffer up to its first NUL, and how many units that is.
void AddText(JsonObject& obj, const char* key, const char* len_key, const wchar_t* buf,
             std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && buf[n] != 0) ++n;
    obj.str(key, std::wstring_view(buf, n)).num(len_key, static_cast<long long>(n));
}

// Mask and colour sizes as shell32 and explorer compute them (rows padded to 16 bits).
std::size_t IconBitsSize(const TrayPayload& p) {
    std::size_t mask = (p.icon_width * p.icon_height + 15) / 16 * 2;
    std::size_t colour =
        (std::size_t(p.icon_planes) * p.icon_width * p.icon_height * p.icon_bpp + 15) / 16 * 2;
    return mask + colour;
}

std::string DescribeIcon(const TrayPayload& p, const COPYDATASTRUCT& cds) {
    std::size_t extra = cds.cbData - sizeof(TrayPayload);
    if (p.icon_width == 0 && extra == 0) return "null";
    const unsigned char* bits = static_cast<const unsigned char*>(cds.lpData) + sizeof(p);
    JsonObject icon;
    icon.num("w", p.icon_width)
        .num("h", p.icon_height)
        .num("planes", p.icon_planes)
        .num("bpp", p.icon_bpp)
        .num("bytes", static_cast<long long>(extra))
        .num("expected_bytes", static_cast<long long>(IconBitsSize(p)))
        .str8("bits", hex_bytes(bits, extra));
    return icon.text();
}

}  // namespace

bool ReadTrayPayload(const COPYDATASTRUCT& cds, TrayPayload& payload) {
    if (cds.cbData < sizeof(TrayPayload) || !cds.lpData) return false;
    std::memcpy(&payload, cds.lpData, sizeof payload);
    return true;
}

std::string DescribeCopyData(double t, HWND sender, const COPYDATASTRUCT& cds,
                             const TrayAnswer& answer) {
    JsonObject obj;
    obj.str8("event", "copydata")
        .real("t", t)
        .num("nim", static_cast<long long>(cds.dwData))
        .num("sender", hwnd_number(sender))
        .num("cb", cds.cbData)
        .num("answer", static_cast<long long>(answer.answer))
        .str8("rule", answer.rule);
    TrayPayload p;
    if (!ReadTrayPayload(cds, p)) {
        obj.str8("error", "short payload")
            .str8("raw", cds.lpData ? hex_bytes(cds.lpData, cds.cbData) : "");
        return obj.text();
    }
    HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(p.hwnd));
    obj.num("hwnd", p.hwnd).num("uid", p.uid).num("flags", p.flags).num("callback", p.callback);
    AddText(obj, "tip", "tip_len", p.tip, 128);
    obj.num("state", p.state).num("statemask", p.state_mask);
    AddText(obj, "info", "info_len", p.info, 256);
    obj.num("timeout", p.timeout);
    AddText(obj, "infotitle", "infotitle_len", p.info_title, 64);
    obj.num("infoflags", p.info_flags)
        .str8("guid", hex_bytes(p.guid, sizeof p.guid))
        .raw("icon", DescribeIcon(p, cds));
    // Looked up now, while the sender still waits in SendMessage, so the window still exists.
    obj.boolean("window_exists", IsWindow(owner) != 0)
        .num("pid", window_pid(owner))
        .str("caption", window_caption(owner))
        .str("class", window_class(owner));
    return obj.text();
}
