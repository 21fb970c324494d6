// The icons the stand-in holds and what it answers each Shell_NotifyIcon call, as a shell
// does: an add of a new icon takes it, a second add of one it holds fails, a modify or delete
// of one it lacks fails. Tests bend the answers to play a shell that refuses or times out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// Icons are known by their owner window and id, as the shell knows them.
using IconKey = std::pair<std::uint32_t, std::uint32_t>;  // (hWnd, uID)

// An add the shell answered FALSE and carries out later.
struct LateAdd {
    IconKey key;
    ULONGLONG due;  // GetTickCount64
};

struct TrayIcons {
    std::set<IconKey> up;
    std::vector<LateAdd> late;           // oldest first
    std::optional<LRESULT> fixedAnswer;  // `answer N`: every call answers N, no icon changes
    bool refuseAll = false;
    std::uint32_t refuseNext = 0;     // adds refused (FALSE, not taken)
    std::uint32_t takeFalseNext = 0;  // adds taken but answered FALSE, as a reply that timed out
};

struct TrayAnswer {
    LRESULT answer;
    const char* rule;  // which rule gave it, for the log: shell, fixed, refused, takefalse
};

// Answers one call with NIM code nim for the icon key, and keeps the icons up to date.
TrayAnswer AnswerCall(TrayIcons& icons, DWORD nim, IconKey key);

// Carries out the late adds that are due (all: every one of that owner window, due or not, as
// a busy shell does before that window's next call); the keys it took, in order.
std::vector<IconKey> TakeLateAdds(TrayIcons& icons, ULONGLONG now, std::uint32_t ownerOfAll = 0);

// A call the stand-in cannot read (a short payload) changes nothing.
TrayAnswer AnswerUnreadable(const TrayIcons& icons);
