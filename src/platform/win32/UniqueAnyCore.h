// The owner template of UniqueAny.h, in plain C++ so the unit tests can hold it to its rules.
#pragma once

#include <utility>

namespace tipball::win32 {

// The value that means "no handle" for most kinds: a null.
template <typename Handle>
struct NullIsInvalid {
    static Handle Invalid() { return Handle{}; }
};

// One move-only owner per kind of Win32 handle: the handle is released by Close unless it was
// given away with release(). Invalid::Invalid() is the kind's own "no handle", which is never
// closed.
template <typename Handle, auto Close, typename Invalid = NullIsInvalid<Handle>>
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
    Handle release() { return std::exchange(handle, Invalid::Invalid()); }
    void reset(Handle replacement = Invalid::Invalid()) {
        if (*this) static_cast<void>(Close(handle));
        handle = replacement;
    }
    explicit operator bool() const { return handle != Invalid::Invalid(); }

  private:
    Handle handle = Invalid::Invalid();
};

}  // namespace tipball::win32
