// Scoped access to the clipboard and to the global blocks it holds, so no early return leaves
// the clipboard open or a block locked.
#pragma once

#include <windows.h>

// Holds the clipboard open until it goes out of scope.
class OpenedClipboard {
  public:
    OpenedClipboard() = default;
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard();

    // Another process may hold the clipboard open for a moment: tries again until waitMs has
    // passed (0: one try).
    bool Open(DWORD waitMs);

  private:
    bool open = false;
};

// A global block locked for as long as this lives; Data() is null if the lock failed.
class LockedGlobal {
  public:
    explicit LockedGlobal(HGLOBAL block) : block(block), data(GlobalLock(block)) {}
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;
    ~LockedGlobal() {
        if (data) static_cast<void>(GlobalUnlock(block));
    }

    void* Data() const { return data; }

  private:
    HGLOBAL block;
    void* data;
};
