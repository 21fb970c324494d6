#include "WindowInfo.h"

#include "Json.h"

namespace {

constexpr int kClassNameUnits = 256;  // the longest class name Windows allows

}  // namespace

std::wstring WindowClass(HWND window) {
    wchar_t buf[kClassNameUnits];
    int n = GetClassNameW(window, buf, kClassNameUnits);
    return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring WindowCaption(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(length + 1, L'\0');
    int n = GetWindowTextW(window, text.data(), length + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

DWORD WindowPid(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

long long HwndNumber(HWND window) {
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(window));
}

HWND ToHwnd(std::uint32_t number) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number));
}

void AddWindowFields(JsonObject& obj, HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    JsonObject rect;
    rect.Num("left", r.left).Num("top", r.top).Num("right", r.right).Num("bottom", r.bottom);
    obj.Num("hwnd", HwndNumber(window))
        .Str("class", WindowClass(window))
        .Str("caption", WindowCaption(window))
        .Num("pid", WindowPid(window))
        .Boolean("visible", IsWindowVisible(window) != 0)
        .Raw("rect", rect.Text())
        .Num("style", static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)))
        .Num("exstyle", static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
}
