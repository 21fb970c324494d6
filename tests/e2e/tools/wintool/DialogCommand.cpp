// dialog CAPTION [--wait MS]: reads a message box. A MessageBox is a top-level #32770 dialog
// whose text is the static control with id 0xFFFF and whose answers are its visible push
// buttons.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "../common/WindowInfo.h"
#include "WinTool.h"

namespace {

constexpr int kMessageTextId = 0xFFFF;
constexpr DWORD kPollMs = 20;

BOOL CALLBACK AddControl(HWND child, LPARAM context) {
    auto* items = reinterpret_cast<std::vector<std::string>*>(context);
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

bool IsPushButton(HWND child) {
    if (_wcsicmp(WindowClass(child).c_str(), L"Button") != 0) return false;
    LONG type = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

BOOL CALLBACK AddButton(HWND child, LPARAM context) {
    if (!IsPushButton(child) || !IsWindowVisible(child)) return TRUE;
    auto* items = reinterpret_cast<std::vector<std::string>*>(context);
    JsonObject o;
    o.Num("hwnd", HwndNumber(child))
        .Num("id", GetDlgCtrlID(child))
        .Str("text", WindowCaption(child))
        .Boolean("default", (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    items->push_back(o.Text());
    return TRUE;
}

// Polling here is far cheaper than starting wintool again for every look. A dialog is shown
// only after WM_INITDIALOG has set its text and buttons, so wait for it to be visible.
HWND WaitForDialog(const std::wstring& caption, std::uint32_t waitMs) {
    double deadline = QpcMs() + waitMs;
    for (;;) {
        HWND dialog = FindWindowW(L"#32770", caption.c_str());
        if ((dialog && IsWindowVisible(dialog)) || QpcMs() >= deadline) return dialog;
        Sleep(kPollMs);
    }
}

}  // namespace

int DialogCommand(const ToolContext& ctx, const Args& args) {
    std::uint32_t waitMs = 0;
    Args pos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--wait" && i + 1 < args.size()) {
            if (!ParseU32(args[++i], waitMs)) return kBadUsage;
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() != 1) return kBadUsage;
    HWND dialog = WaitForDialog(pos[0], waitMs);
    JsonObject o;
    o.Boolean("found", dialog != nullptr);
    if (!dialog) {
        static_cast<void>(Emit(ctx, o.Text()));
        return kNotDone;
    }

    AddWindowFields(o, dialog);
    if (HWND text = GetDlgItem(dialog, kMessageTextId)) {
        o.Str("text", WindowCaption(text));
    } else {
        o.Null("text");
    }
    std::vector<std::string> buttons, controls;
    EnumChildWindows(dialog, AddButton, reinterpret_cast<LPARAM>(&buttons));
    EnumChildWindows(dialog, AddControl, reinterpret_cast<LPARAM>(&controls));
    o.Raw("buttons", JsonArray(buttons)).Raw("controls", JsonArray(controls));
    return Finish(Emit(ctx, o.Text()));
}
