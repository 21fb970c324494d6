#include "TrayIcons.h"

#include <shellapi.h>

namespace {

TrayAnswer Shell(bool ok) {
    return {ok ? TRUE : FALSE, "shell"};
}

TrayAnswer AnswerAdd(TrayIcons& icons, IconKey key) {
    if (icons.refuseAll) return {FALSE, "refused"};
    if (icons.refuseNext > 0) {
        --icons.refuseNext;
        return {FALSE, "refused"};
    }
    // Only adds it takes count against takefalse: an add of an icon held fails anyway.
    if (!icons.up.insert(key).second) return Shell(false);
    if (icons.takeFalseNext > 0) {
        --icons.takeFalseNext;
        return {FALSE, "takefalse"};
    }
    return Shell(true);
}

}  // namespace

TrayAnswer AnswerCall(TrayIcons& icons, DWORD nim, IconKey key) {
    if (icons.fixedAnswer) return {*icons.fixedAnswer, "fixed"};
    switch (nim) {
        case NIM_ADD:
            return AnswerAdd(icons, key);
        case NIM_DELETE:
            return Shell(icons.up.erase(key) > 0);
        case NIM_MODIFY:
        case NIM_SETFOCUS:
        case NIM_SETVERSION:
            return Shell(icons.up.count(key) > 0);
        default:
            return Shell(false);
    }
}

TrayAnswer AnswerUnreadable(const TrayIcons& icons) {
    if (icons.fixedAnswer) return {*icons.fixedAnswer, "fixed"};
    return Shell(false);
}

std::vector<IconKey> TakeLateAdds(TrayIcons& icons, ULONGLONG now, std::uint32_t ownerOfAll) {
    std::vector<IconKey> taken;
    for (auto it = icons.late.begin(); it != icons.late.end();) {
        if (it->due > now && !(ownerOfAll != 0 && it->key.first == ownerOfAll)) {
            ++it;
            continue;
        }
        if (icons.up.insert(it->key).second) taken.push_back(it->key);
        it = icons.late.erase(it);
    }
    return taken;
}
