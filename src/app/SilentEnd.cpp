#include "app/SilentEnd.h"

#include <exception>

namespace tipball {

void EndWith(Platform& platform, ExitStatus status) {
    platform.EndProcess(static_cast<std::uint32_t>(status));
    std::terminate();  // a platform whose end returned: still never come back
}

void EndSilently(Platform& platform) {
    EndWith(platform, ExitStatus::RunTimeFailure);
}

}  // namespace tipball
