#include "events/TrayEvent.h"

namespace tipball {
namespace {

constexpr std::uint16_t kBalloonTimeout = 0x404;    // NIN_BALLOONTIMEOUT
constexpr std::uint16_t kBalloonUserClick = 0x405;  // NIN_BALLOONUSERCLICK

}  // namespace

TrayEvent DecodeTrayEvent(std::uint32_t lParam) {
    switch (static_cast<std::uint16_t>(lParam & 0xFFFF)) {
        case kBalloonTimeout:
            return TrayEvent::BalloonGone;
        case kBalloonUserClick:
            return TrayEvent::BalloonClicked;
        default:  // pointer moves, icon clicks, balloon shown or hidden
            return TrayEvent::Ignored;
    }
}

}  // namespace tipball
