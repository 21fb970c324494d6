#pragma once

#include <windows.h>

#include <utility>

namespace tipball::win32 {

// One move-only owner per kind of Win32 handle: the handle is released by Close unless it was
// given away with release().
template <typename Handle, auto Close>
class UniqueAny {
  public:
    UniqueAny() = default;
    explicit UniqueAny(Handle handle) : handle(handle) {}
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : handle(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueAny() { reset(); }

    Handle get() const { return handle; }
    Handle release() { return std::exchange(handle, Handle{}); }
    void reset(Handle replacement = Handle{}) {
        if (handle) static_cast<void>(Close(handle));
        handle = replacement;
    }
    explicit operator bool() const { return handle != Handle{}; }

  private:
    Handle handle{};
};

using UniqueWindow = UniqueAny<HWND, &DestroyWindow>;
using UniqueKernelHandle = UniqueAny<HANDLE, &CloseHandle>;
using UniqueGlobal = UniqueAny<HGLOBAL, &GlobalFree>;
using UniqueModule = UniqueAny<HMODULE, &FreeLibrary>;

}  // namespace tipball::win32
