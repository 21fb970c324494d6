#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win32/UniqueAnyCore.h"

namespace tipball::win32 {
namespace {

// What the owners below closed, in order.
std::vector<int>& Closed() {
    static std::vector<int> closed;
    return closed;
}

int Close(int handle) {
    Closed().push_back(handle);
    return 1;
}

// As INVALID_HANDLE_VALUE is the "no handle" of a file, -1 is this kind's.
struct MinusOneIsInvalid {
    static int Invalid() { return -1; }
};

using NullOwner = UniqueAny<int, &Close>;
using MinusOneOwner = UniqueAny<int, &Close, MinusOneIsInvalid>;

class UniqueAnyTest : public ::testing::Test {
  protected:
    void SetUp() override { Closed().clear(); }
};

// Each kind's own invalid value is "no handle": false, and never closed; the other kind's
// invalid value is a handle like any other.
TEST_F(UniqueAnyTest, HoldsNothingOnlyAtItsKindsInvalidValue) {
    const struct {
        const char* owner;
        bool (*make)(int);
        int handle;
        bool held;
    } cases[] = {
        {"null kind, 0", [](int h) { return static_cast<bool>(NullOwner(h)); }, 0, false},
        {"null kind, -1", [](int h) { return static_cast<bool>(NullOwner(h)); }, -1, true},
        {"null kind, 5", [](int h) { return static_cast<bool>(NullOwner(h)); }, 5, true},
        {"minus-one kind, -1", [](int h) { return static_cast<bool>(MinusOneOwner(h)); }, -1,
         false},
        {"minus-one kind, 0", [](int h) { return static_cast<bool>(MinusOneOwner(h)); }, 0, true},
        {"minus-one kind, 5", [](int h) { return static_cast<bool>(MinusOneOwner(h)); }, 5, true},
    };
    for (const auto& c : cases) {
        Closed().clear();
        EXPECT_EQ(c.make(c.handle), c.held) << c.owner;
        const std::vector<int> expected = c.held ? std::vector<int>{c.handle} : std::vector<int>{};
        EXPECT_EQ(Closed(), expected) << c.owner;
    }
}

TEST_F(UniqueAnyTest, StartsEmptyAtItsKindsInvalidValue) {
    {
        const MinusOneOwner file;
        EXPECT_FALSE(file);
        EXPECT_EQ(file.get(), -1);
        const NullOwner window;
        EXPECT_FALSE(window);
        EXPECT_EQ(window.get(), 0);
    }
    EXPECT_TRUE(Closed().empty());
}

// Each handle is closed once, by whichever owner holds it last.
TEST_F(UniqueAnyTest, ClosesWhatItOwnsExactlyOnce) {
    {
        MinusOneOwner first(3);
        MinusOneOwner second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.get(), -1);
        second.reset(4);  // closes 3
        MinusOneOwner third(5);
        third = std::move(second);  // closes 5, takes 4
        EXPECT_EQ(third.get(), 4);
        third.reset();  // closes 4, holds nothing
        EXPECT_FALSE(third);
        EXPECT_EQ(third.get(), -1);
    }
    EXPECT_EQ(Closed(), (std::vector<int>{3, 5, 4}));
}

TEST_F(UniqueAnyTest, ReleaseGivesTheHandleAwayUnclosed) {
    int given = 0;
    {
        MinusOneOwner file(7);
        given = file.release();
        EXPECT_FALSE(file);
        EXPECT_EQ(file.get(), -1);
    }
    EXPECT_EQ(given, 7);
    EXPECT_TRUE(Closed().empty());
}

}  // namespace
}  // namespace tipball::win32
