#pragma once

#include "app/ExitStatus.h"
#include "platform/Platform.h"

namespace tipball {

// Ends the process with the given status; never returns.
[[noreturn]] void EndWith(Platform& platform, ExitStatus status);

// The one road of a run-time failure: the process ends at once, shows nothing and leaves any
// icon that is already up where it is.
[[noreturn]] void EndSilently(Platform& platform);

}  // namespace tipball
