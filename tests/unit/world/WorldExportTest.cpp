// The world export's account of which posted messages waited behind which, for the sample's
// choice: a fake that took them in another order changes exactly the runs that have some.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ShellNumbers.h"
#include "search/Export.h"
#include "search/ExportSteps.h"

namespace tipball::search {
namespace {

Happening Make(Happening::Kind kind, Trigger when, std::uint32_t code = 0, bool toHost = true) {
    Happening h;
    h.kind = kind;
    h.when = when;
    h.code = code;
    h.toHost = toHost;
    return h;
}

std::vector<std::string> PostedBehind(std::vector<Happening> happenings) {
    Schedule s;
    s.arguments = Arguments::Balloon;
    s.displayTime = "3000";
    s.happenings = std::move(happenings);
    return RunFake(s).outcome.postedBehind;
}

// Both come while the program waits in its first add, after the shell took it: each is
// queued, for its next pump.
const Trigger kInAdd = InCall(kNimAdd, 1, true);

TEST(PostedBehind, NamesEachPostedMessageThatWaitedBehindAnother) {
    // taskkill posts WM_CLOSE to each of our top-level windows back to back: the host's first.
    EXPECT_EQ(
        PostedBehind({Make(Happening::Kind::Taskkill, kInAdd)}),
        (std::vector<std::string>{"close to the application window behind close to the host"}));
    // A click the shell queued, then a posted close: the close waits behind the click, whether
    // or not the program still takes it.
    EXPECT_EQ(PostedBehind({Make(Happening::Kind::TrayCodeQueued, kInAdd, 0x405),
                            Make(Happening::Kind::ClosePosted, kInAdd)}),
              (std::vector<std::string>{"close to the host behind tray code 0x405 to the host"}));
}

TEST(PostedBehind, NamesNothingWhereNoTwoWaitedAtOnce) {
    EXPECT_EQ(PostedBehind({}), std::vector<std::string>{});
    EXPECT_EQ(PostedBehind({Make(Happening::Kind::ClosePosted, kInAdd)}),
              std::vector<std::string>{});
    // A tray code the shell sends is handled at once, inside the call: it waits behind nothing.
    EXPECT_EQ(PostedBehind({Make(Happening::Kind::TrayCode, kInAdd, 0x405),
                            Make(Happening::Kind::ClosePosted, kInAdd)}),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace tipball::search
