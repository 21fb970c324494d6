#include "TrayPayload.h"

#include <cstring>
#include <iterator>

#include "../common/HexBytes.h"
#include "../common/Json.h"
#include "../common/WindowInfo.h"

namespace {

// A UTF-16 buffer up to its first NUL, and how many units that is.
void AddText(JsonObject& obj, const char* key, const char* lengthKey, const wchar_t* buf,
             std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && buf[n] != 0) ++n;
    obj.Str(key, std::wstring_view(buf, n)).Num(lengthKey, static_cast<long long>(n));
}

// Mask and colour sizes as shell32 and explorer compute them (rows padded to 16 bits).
std::size_t IconBitsSize(const TrayPayload& p) {
    std::size_t mask = (p.iconWidth * p.iconHeight + 15) / 16 * 2;
    std::size_t colour =
        (std::size_t(p.iconPlanes) * p.iconWidth * p.iconHeight * p.iconBpp + 15) / 16 * 2;
    return mask + colour;
}

std::string DescribeIcon(const TrayPayload& p, const COPYDATASTRUCT& cds) {
    std::size_t extra = cds.cbData - sizeof(TrayPayload);
    if (p.iconWidth == 0 && extra == 0) return "null";
    const unsigned char* bits = static_cast<const unsigned char*>(cds.lpData) + sizeof(p);
    JsonObject icon;
    icon.Num("w", p.iconWidth)
        .Num("h", p.iconHeight)
        .Num("planes", p.iconPlanes)
        .Num("bpp", p.iconBpp)
        .Num("bytes", static_cast<long long>(extra))
        .Num("expected_bytes", static_cast<long long>(IconBitsSize(p)))
        .Str8("bits", HexBytes(bits, extra));
    return icon.Text();
}

}  // namespace

bool ReadTrayPayload(const COPYDATASTRUCT& cds, TrayPayload& payload) {
    if (cds.cbData < sizeof(TrayPayload) || !cds.lpData) return false;
    std::memcpy(&payload, cds.lpData, sizeof payload);
    return true;
}

std::string DescribeCopyData(double t, double tDone, HWND sender, const COPYDATASTRUCT& cds,
                             const TrayAnswer& answer) {
    JsonObject obj;
    obj.Str8("event", "copydata")
        .Real("t", t)
        .Real("t_done", tDone)
        .Num("nim", static_cast<long long>(cds.dwData))
        .Num("sender", HwndNumber(sender))
        .Num("cb", cds.cbData)
        .Num("answer", static_cast<long long>(answer.answer))
        .Str8("rule", answer.rule);
    TrayPayload p;
    if (!ReadTrayPayload(cds, p)) {
        obj.Str8("error", "short payload")
            .Str8("raw", cds.lpData ? HexBytes(cds.lpData, cds.cbData) : "");
        return obj.Text();
    }
    HWND owner = ToHwnd(p.hwnd);
    obj.Num("hwnd", p.hwnd).Num("uid", p.uid).Num("flags", p.flags).Num("callback", p.callback);
    AddText(obj, "tip", "tip_len", p.tip, std::size(p.tip));
    obj.Num("state", p.state).Num("statemask", p.stateMask);
    AddText(obj, "info", "info_len", p.info, std::size(p.info));
    obj.Num("timeout", p.timeout);
    AddText(obj, "infotitle", "infotitle_len", p.infoTitle, std::size(p.infoTitle));
    obj.Num("infoflags", p.infoFlags)
        .Str8("guid", HexBytes(p.guid, sizeof p.guid))
        .Raw("icon", DescribeIcon(p, cds));
    // Looked up now, while the sender still waits in SendMessage, so the window still exists.
    obj.Boolean("window_exists", IsWindow(owner) != 0)
        .Num("pid", WindowPid(owner))
        .Str("caption", WindowCaption(owner))
        .Str("class", WindowClass(owner));
    return obj.Text();
}
