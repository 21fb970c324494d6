// Reads and answers message boxes: a MessageBox is a top-level #32770 dialog whose text is the
// static control with id 0xFFFF and whose answers are its visible push buttons.
#include <windows.h>

#include <cstdint>

#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "wintool.h"

namespace {

constexpr int kMessageTextId = 0xFFFF;

BOOL CALLBACK add_control(HWND child, LPARAM lp) {
    auto* items = reinterpret_cast<std::vector<std::string>*>(lp);
    LONG style = GetWindowLongW(child, GWL_STYLE);
    JsonObject o;
    o.Num("hwnd", HwndNumber(child))
        .Num("id", GetDlgCtrlID(child))
        .Str("class", WindowClass(child))
        .Str("text", WindowCaption(child))
        .Boolean("visible", IsWindowVisible(child) != 0)
        .Num("style", static_cast<DWORD>(style));
    items->push_back(o.Text());
    return TRUE;
}

bool is_push_button(HWND child) {
    if (_wcsicmp(WindowClass(child).c_str(), L"Button") != 0) return false;
    LONG type = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

BOOL CALLBACK add_button(HWND child, LPARAM lp) {
    if (!is_push_button(child) || !IsWindowVisible(child)) return TRUE;
    auto* items = reinterpret_cast<std::vector<std::string>*>(lp);
    JsonObject o;
    o.Num("hwnd", HwndNumber(child))
        .Num("id", GetDlgCtrlID(child))
        .Str("text", WindowCaption(child))
        .Boolean("default", (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    items->push_back(o.Text());
    return TRUE;
}

HWND to_hwnd(std::uint32_t n) {
    return ToHwnd(n);
}

}  // namespace

int cmd_dialog(const ToolContext& ctx, const Args& args) {
    std::uint32_t wait_ms = 0;
    Args pos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--wait" && i + 1 < args.size()) {
            if (!ParseU32(args[++i], wait_ms)) return 2;
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() != 1) return 2;
    // Polling here is far cheaper than starting wintool again for every look. A dialog is
    // shown only after WM_INITDIALOG has set its text and buttons, so wait for it to be visible.
    double deadline = QpcMs() + wait_ms;
    HWND dlg;
    for (;;) {
        dlg = FindWindowW(L"#32770", pos[0].c_str());
        if ((dlg && IsWindowVisible(dlg)) || QpcMs() >= deadline) break;
        Sleep(20);
    }
    JsonObject o;
    o.Boolean("found", dlg != nullptr);
    if (!dlg) {
        emit(ctx, o.Text());
        return 1;
    }

    AddWindowFields(o, dlg);
    HWND text = GetDlgItem(dlg, kMessageTextId);
    if (text) {
        o.Str("text", WindowCaption(text));
    } else {
        o.Null("text");
    }
    std::vector<std::string> buttons, controls;
    EnumChildWindows(dlg, add_button, reinterpret_cast<LPARAM>(&buttons));
    EnumChildWindows(dlg, add_control, reinterpret_cast<LPARAM>(&controls));
    o.Raw("buttons", JsonArray(buttons)).Raw("controls", JsonArray(controls));
    return emit(ctx, o.Text()) ? 0 : 1;
}

int cmd_press(const ToolContext& ctx, const Args& args) {
    bool via_command = args.size() == 3 && args[2] == L"--command";
    std::uint32_t hwnd, id;
    if ((args.size() != 2 && !via_command) || !ParseU32(args[0], hwnd) || !ParseU32(args[1], id))
        return 2;
    HWND dlg = to_hwnd(hwnd);
    HWND button = GetDlgItem(dlg, static_cast<int>(id));
    JsonObject o;
    bool ok;
    if (via_command) {
        // What the button itself would send its dialog; needs no focus or capture.
        ok = PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(button)) != 0;
        o.Str8("method", "WM_COMMAND");
    } else {
        DWORD_PTR result = 0;
        ok = button && SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &result);
        o.Str8("method", "BM_CLICK");
    }
    o.Boolean("ok", ok).Num("button", HwndNumber(button));
    if (!ok) o.Num("error", GetLastError());
    return emit(ctx, o.Text()) && ok ? 0 : 1;
}
