#include "window_info.h"

#include <cstdint>

std::wstring window_class(HWND hwnd) {
    wchar_t buf[256];
    int n = GetClassNameW(hwnd, buf, 256);
    return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring window_caption(HWND hwnd) {
    int len = GetWindowTextLengthW(hwnd);
    std::wstring text(len + 1, L'\0');
    int n = GetWindowTextW(hwnd, text.data(), len + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

DWORD window_pid(HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

long long hwnd_number(HWND hwnd) {
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(hwnd));
}

void add_window_fields(JsonObject& obj, HWND hwnd) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    JsonObject rect;
    rect.num("left", r.left).num("top", r.top).num("right", r.right).num("bottom", r.bottom);
    obj.num("hwnd", hwnd_number(hwnd))
        .str("class", window_class(hwnd))
        .str("caption", window_caption(hwnd))
        .num("pid", window_pid(hwnd))
        .boolean("visible", IsWindowVisible(hwnd) != 0)
        .raw("rect", rect.text())
        .num("style", static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)))
        .num("exstyle", static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
}
