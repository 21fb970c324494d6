#pragma once

#include "platform/Platform.h"

namespace tipball {

class TipBall;

// Waits up to 2600 ms until this copy is alone, then shows the balloon (no return). Returns when
// the deadline has passed with other copies still present.
void RunStartWait(TipBall& tipBall, Platform& platform);

}  // namespace tipball
