#include <exception>

#include "app/SilentEnd.h"
#include "app/Texts.h"
#include "app/TipBall.h"
#include "events/TrayEvent.h"

namespace tipball {
namespace {

// A start that fails, for whatever reason, is no failure of the click.
bool TryStart(Platform& platform, std::u16string_view commandLine, ShowState show) {
    try {
        return platform.StartProcess(commandLine, show);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void TipBall::MouseMove(std::uint32_t lParam) {
    // This runs inside the window procedure: nothing may escape it.
    try {
        // While the help runs, the usage balloon was clicked already and the demonstration's
        // fields may be written: neither a time-out nor a click may end or start anything.
        if (Ending || ShowingHelp) return;
        switch (DecodeTrayEvent(lParam)) {
            case TrayEvent::Ignored:
                return;
            case TrayEvent::BalloonGone:
                Outcome = ExitStatus::BalloonGone;
                RemoveIconAndQuit();
            case TrayEvent::BalloonClicked:
                if (Title.value_or(std::u16string()) == kUsageTitle) ShowUsageHelp();
                Outcome = ExitStatus::Clicked;
                if (!ClickRun_FilePath.empty() &&
                    !TryStart(platform, ClickRun_FilePath,
                              ClickRunHidden ? ShowState::Hide : ShowState::ShowNormal)) {
                    Outcome = ExitStatus::ClickCommandFailed;
                }
                RemoveIconAndQuit();
        }
    } catch (const std::exception&) {
        EndSilently(platform);
    }
}

}  // namespace tipball
