#include "instances/StartWait.h"

#include "app/TipBall.h"
#include "instances/Check_Pro.h"
#include "instances/Timing.h"

namespace tipball {

void RunStartWait(TipBall& tipBall, Platform& platform) {
    const std::u16string censusTitle = Check_Pro::CensusTitle(platform);
    tipBall.StartTick = platform.TimeGetTime();
    for (;;) {
        // Unsigned subtraction keeps the deadline across the clock's wrap and sign change.
        if (platform.TimeGetTime() - tipBall.StartTick >= kStartWaitLimit) return;
        if (Check_Pro::TakeCensus(platform, censusTitle) < kGiveWayCount) tipBall.ShowBalloon();
        platform.Sleep(kStartWaitPoll);
        platform.PumpMessages();
    }
}

}  // namespace tipball
