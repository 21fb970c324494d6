#include "events/TrayEvent.h"

#include "platform/ShellNumbers.h"

namespace tipball {

TrayEvent DecodeTrayEvent(std::uint32_t lParam) {
    switch (static_cast<std::uint16_t>(lParam & 0xFFFF)) {
        case kNinBalloonTimeout:
            return TrayEvent::BalloonGone;
        case kNinBalloonUserClick:
            return TrayEvent::BalloonClicked;
        default:  // pointer moves, icon clicks, balloon shown or hidden
            return TrayEvent::Ignored;
    }
}

}  // namespace tipball
