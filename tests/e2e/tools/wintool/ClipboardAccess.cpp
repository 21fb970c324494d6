#include "ClipboardAccess.h"

#include "../common/Clock.h"

namespace {

constexpr DWORD kRetryMs = 20;

}  // namespace

OpenedClipboard::~OpenedClipboard() {
    if (open) static_cast<void>(CloseClipboard());
}

bool OpenedClipboard::Open(DWORD waitMs) {
    double deadline = QpcMs() + waitMs;
    while (!OpenClipboard(nullptr)) {
        if (QpcMs() >= deadline) return false;
        Sleep(kRetryMs);
    }
    open = true;
    return true;
}
