#include <exception>

#include "app/SilentEnd.h"
#include "app/TipBall.h"

namespace tipball {
namespace {

// ms from the end of one try to the start of the next while the shell refuses: a shell slow to
// answer must not keep the program inside Shell_NotifyIcon, where closes and newer copies wait.
constexpr std::uint32_t kAddRetryInterval = 250;

}  // namespace

void TipBall::AddIcon() {
    AddIcon(Notify);
    ShellTookBalloon = ShellTookBalloon || IconUp;
}

void TipBall::AddIcon(const NotifyRecord& record) {
    IconUp = platform.ShellNotifyIconA(kNimAdd, ToAnsiRecord(record, platform));
    LastAddTry = platform.TimeGetTime();
}

bool TipBall::DeleteIcon() {
    // Answered, the delete took our one icon away; unanswered, whatever was up may still be, and
    // it is not the balloon that comes next. An icon-only add made while the delete waits (a
    // restart) comes after it, and may be up either way.
    // A restart meanwhile leaves no icon of ours from before it: only what we added since.
    OtherIconMayBeUp = false;
    const unsigned restartsBefore = ShellRestarts;
    const bool deleted = platform.ShellNotifyIconA(kNimDelete, ToAnsiRecord(Notify, platform));
    if (!deleted && ShellRestarts == restartsBefore) OtherIconMayBeUp = true;
    IconUp = false;
    return deleted;
}

void TipBall::KeepIconUp() {
    if (IconUp || platform.TimeGetTime() - LastAddTry < kAddRetryInterval) return;
    // A busy shell may have taken the last add although it answered FALSE, and it refuses a
    // second add of an icon it holds: ask first, with a modify that changes nothing.
    NotifyRecord question = Notify;
    question.uFlags = 0;
    const unsigned restartsBefore = ShellRestarts;
    const bool held = platform.ShellNotifyIconA(kNimModify, ToAnsiRecord(question, platform));
    // A restart meanwhile made the answer one of the old shell's, and added the icon again.
    if (ShellRestarts != restartsBefore) return;
    if (held) {
        // While nothing else of ours can be up, the icon the shell holds is this balloon's.
        if (ShellTookBalloon || !OtherIconMayBeUp) {
            IconUp = true;
            ShellTookBalloon = true;
            return;
        }
        // Otherwise it need not carry this balloon: the icon-only add of a restart during the
        // help outlives a delete that was on its way. Only an add of this balloon that the
        // shell took counts as shown: the icon goes and the balloon is added afresh.
        DeleteIcon();
    }
    AddIcon();
}

void TipBall::TaskbarCreated() {
    // This runs inside the window procedure: nothing may escape it.
    try {
        // A new shell holds none of our icons; before our first add there is nothing to restore.
        ++ShellRestarts;
        OtherIconMayBeUp = false;
        if (Ending || Notify.cbSize == 0) return;
        if (ShowingHelp) {
            // The user clicked the usage balloon already: bring back its icon, not the balloon,
            // whose time-out would otherwise come while the help is still open.
            NotifyRecord iconOnly = Notify;
            iconOnly.szInfo = FixedWidthText(u"", record::kInfoWidth);
            iconOnly.szInfoTitle = FixedWidthText(u"", record::kInfoTitleWidth);
            AddIcon(iconOnly);
            OtherIconMayBeUp = true;  // even unanswered, the shell may have taken it
            return;
        }
        AddIcon();
    } catch (const std::exception&) {
        EndSilently(platform);
    }
}

}  // namespace tipball
