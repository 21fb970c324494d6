#include <exception>

#include "app/SilentEnd.h"
#include "app/TipBall.h"

namespace tipball {

void TipBall::CloseRequested() {
    EndOnRequest(true);
}

void TipBall::SessionEnding() {
    // Windows may end the process at any moment once this message returns: the icon goes now,
    // even in the middle of the help's copy, which the session's end takes anyway.
    EndOnRequest(false);
}

void TipBall::EndOnRequest(bool mayWaitForClipboard) {
    // This runs inside the window procedure: nothing may escape it.
    try {
        if (Ending) return;
        if (WritingClipboard && mayWaitForClipboard) {
            CloseAfterClipboard = true;
            return;
        }
        // Our windows stay until the process ends, so the delete still names a live window.
        Outcome = ExitStatus::ClosedOnRequest;
        RemoveIconAndQuit();
    } catch (const std::exception&) {
        EndSilently(platform);
    }
}

}  // namespace tipball
