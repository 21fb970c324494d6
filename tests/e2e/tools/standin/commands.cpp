#include "commands.h"

#include <sstream>
#include <vector>

#include "../common/args.h"
#include "../common/clock.h"
#include "../common/json.h"

namespace {

std::vector<std::wstring> split_words(const std::string& line) {
    std::vector<std::wstring> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.emplace_back(w.begin(), w.end());
    return words;
}

struct MessageArgs {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

bool parse_message(const std::vector<std::wstring>& w, MessageArgs& m) {
    std::uint32_t hwnd, msg;
    long long wparam, lparam;
    if (w.size() < 5 || !parse_u32(w[1], hwnd) || !parse_u32(w[2], msg) ||
        !parse_i64(w[3], wparam) || !parse_i64(w[4], lparam))
        return false;
    m = {reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd)), msg,
         static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)};
    return true;
}

// Runs one parsed command; fills result fields and returns whether it worked.
bool execute(const std::vector<std::wstring>& w, ShellState& state, JsonObject& out) {
    const std::wstring& verb = w[0];
    MessageArgs m;
    if (verb == L"post" && w.size() == 5 && parse_message(w, m)) {
        BOOL ok = PostMessageW(m.hwnd, m.msg, m.wparam, m.lparam);
        if (!ok) out.num("error", GetLastError());
        return ok;
    }
    if (verb == L"send" && (w.size() == 5 || w.size() == 6) && parse_message(w, m)) {
        std::uint32_t ms = 5000;
        if (w.size() == 6 && !parse_u32(w[5], ms)) return false;
        DWORD_PTR result = 0;
        LRESULT ok =
            SendMessageTimeoutW(m.hwnd, m.msg, m.wparam, m.lparam, SMTO_NORMAL, ms, &result);
        if (!ok) out.num("error", GetLastError());
        out.num("result", static_cast<long long>(result));
        return ok != 0;
    }
    std::uint32_t n;
    if (verb == L"answer" && w.size() == 2 && parse_u32(w[1], n)) {
        state.answer = n;
        return true;
    }
    if (verb == L"mark") return true;
    if (verb == L"quit" && w.size() == 1) {
        DestroyWindow(state.tray);
        return true;
    }
    out.str8("error", "unknown command or bad arguments");
    return false;
}

}  // namespace

void run_command(const std::string& line, ShellState& state) {
    std::vector<std::wstring> words = split_words(line);
    if (words.empty()) return;
    JsonObject out;
    out.str8("event", "cmd").real("t", qpc_ms()).str8("line", line);
    // Log before quitting so the line is there when the process ends.
    JsonObject result;
    bool ok = execute(words, state, result);
    out.boolean("ok", ok);
    if (!result.body.empty()) out.body += "," + result.body;
    state.log.write(out.text());
}
