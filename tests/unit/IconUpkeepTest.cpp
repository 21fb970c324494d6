#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ExpectedTexts.h"
#include "Program.h"

namespace tipball {
namespace {

using testing::FakePlatform;
using testing::RunProgram;
using testing::ShellCall;

constexpr std::uint32_t kStart = FakePlatform::kStartTime;

std::vector<ShellCall> Only(const FakePlatform& platform, std::uint32_t message) {
    std::vector<ShellCall> found;
    std::copy_if(platform.shellCalls.begin(), platform.shellCalls.end(), std::back_inserter(found),
                 [message](const ShellCall& c) { return c.message == message; });
    return found;
}

TEST(IconUpkeep, AsksTheShellNothingMoreWhenItTakesTheIcon) {
    FakePlatform platform;
    EXPECT_EQ(RunProgram(platform, u"3000;;T;;text"), 0u);
    EXPECT_EQ(platform.Adds(), 1);
    EXPECT_EQ(platform.Calls(kNimModify), 0);
    EXPECT_EQ(platform.Deletes(), 1);
    EXPECT_TRUE(platform.iconsUp.empty());
}

TEST(IconUpkeep, AddsTheSameBalloonAgainWhenTheShellRestartsAndKeepsTheDeadline) {
    for (std::uint32_t restartAfter : {40u, 3000u, 8900u}) {
        SCOPED_TRACE("restart after " + std::to_string(restartAfter) + " ms");
        FakePlatform platform;
        platform.ShellRestartAt(kStart + restartAfter);
        EXPECT_EQ(RunProgram(platform, u"9000;;T;;text"), 0u);
        const std::vector<ShellCall> adds = Only(platform, kNimAdd);
        ASSERT_EQ(adds.size(), 2u);
        EXPECT_EQ(adds[1].record, adds[0].record);
        EXPECT_TRUE(adds[1].answer);
        // Added again at the pump that saw the broadcast, not at the next retry.
        EXPECT_LT(adds[1].time - (kStart + restartAfter), 50u);
        EXPECT_EQ(platform.Calls(kNimModify), 0);
        // The display time still counts from the first add.
        EXPECT_EQ(platform.shellCalls.back().message, kNimDelete);
        EXPECT_EQ(platform.shellCalls.back().time - adds[0].time, 9000u);
        EXPECT_TRUE(platform.iconsUp.empty());
    }
}

// The delete waits for the shell; a shell that restarts meanwhile broadcasts TaskbarCreated
// to a program that is already ending.
TEST(IconUpkeep, PutsNothingBackForARestartDuringTheFinalDelete) {
    const struct {
        const char* ending;
        std::u16string_view arguments;
        std::uint32_t clickAt;  // 0: the display time ends
        std::uint32_t exitCode;
    } cases[] = {
        {"display time over", u"300;;T;;text", 0, 0},
        {"clicked", u"9000;;T;;text;;x.exe", kStart + 100, 3},
        {"balloon gone", u"9000;;T;;text", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        FakePlatform platform;
        if (c.clickAt) platform.TrayEventAt(c.clickAt, 0x405);
        if (c.exitCode == 2) platform.TrayEventAt(kStart + 100, 0x404);
        platform.whileShellCall = [&platform](std::uint32_t message) {
            if (message == kNimDelete) platform.DeliverShellRestart();
        };
        EXPECT_EQ(RunProgram(platform, c.arguments), c.exitCode);
        EXPECT_EQ(platform.Adds(), 1);
        EXPECT_EQ(platform.shellCalls.back().message, kNimDelete);
        EXPECT_TRUE(platform.iconsUp.empty());
    }
}

TEST(IconUpkeep, RestoresNothingForARestartBeforeTheFirstAdd) {
    FakePlatform platform;
    platform.AddForeignWindow(std::u16string(expected::kAppTitle));
    platform.ShellRestartAt(kStart + 100);
    platform.At(kStart + 300, [&] { platform.windows.erase(platform.windows.begin()); });
    EXPECT_EQ(RunProgram(platform, u"500;;T;;text"), 0u);
    EXPECT_EQ(platform.Adds(), 1);
}

TEST(IconUpkeep, RetriesARefusedAddAfterAskingWhetherTheShellHoldsTheIcon) {
    const struct {
        const char* name;
        int refuseAdds;
        int takeAddsButFail;
        int adds;
        int questions;
        std::uint32_t exitCode;
    } cases[] = {
        {"one refusal", 1, 0, 2, 1, 0},
        {"five refusals", 5, 0, 6, 5, 0},
        {"a tray that never comes", 1 << 30, 0, 0, 0, 5},
        // The shell took the icon but its answer timed out: the question finds it up, and no
        // other icon of ours can be, so it is this balloon's.
        {"an add taken but answered FALSE", 0, 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.refuseAdds = c.refuseAdds;
        platform.takeAddsButFail = c.takeAddsButFail;
        EXPECT_EQ(RunProgram(platform, u"3000;;T;;text"), c.exitCode);
        const std::vector<ShellCall> adds = Only(platform, kNimAdd);
        const std::vector<ShellCall> questions = Only(platform, kNimModify);
        if (c.exitCode == 0) {
            EXPECT_EQ(adds.size(), static_cast<std::size_t>(c.adds));
            EXPECT_EQ(questions.size(), static_cast<std::size_t>(c.questions));
        } else {
            // Tried all through the display time, at most every 250 ms.
            EXPECT_GE(adds.size(), 10u);
            EXPECT_LE(adds.size(), 3000u / 250u + 1u);
            EXPECT_EQ(questions.size(), adds.size() - 1);
        }
        // Every try but the first comes at least 250 ms after the one before, as a modify that
        // changes nothing, then an add if the shell lacks the icon, or a delete and an add if it
        // holds an icon that no add of ours was answered for.
        std::uint32_t lastTry = platform.shellCalls.front().time;
        for (std::size_t i = 1; i + 1 < platform.shellCalls.size(); ++i) {
            const ShellCall& call = platform.shellCalls[i];
            const ShellCall& before = platform.shellCalls[i - 1];
            if (call.message == kNimModify) {
                EXPECT_GE(call.time - lastTry, 250u) << "try " << i;
                EXPECT_EQ(testing::ReadRecord(call.record, platform).uFlags, 0u);
                lastTry = call.time;
            } else if (call.message == kNimDelete) {
                EXPECT_EQ(before.message, kNimModify) << "call " << i;
                EXPECT_TRUE(before.answer) << "call " << i;
            } else {
                EXPECT_EQ(call.message, kNimAdd) << "call " << i;
                const bool afterRefusal = before.message == kNimModify && !before.answer;
                EXPECT_TRUE(afterRefusal || before.message == kNimDelete) << "call " << i;
            }
        }
        // The display time counts from the first try, whatever the shell answered.
        EXPECT_EQ(platform.shellCalls.back().message, kNimDelete);
        EXPECT_EQ(platform.shellCalls.back().time - platform.shellCalls.front().time, 3000u);
        EXPECT_TRUE(platform.iconsUp.empty());
    }
}

// The shell may hold an icon of ours that does not carry the balloon: the demonstration's add
// is then refused as a duplicate. Only an add of the balloon itself counts as shown.
TEST(IconUpkeep, PutsTheBalloonUpAfreshWhenTheIconTheShellHoldsIsNotItsOwn) {
    const struct {
        const char* name;
        std::function<void(FakePlatform&)> arrange;
    } cases[] = {
        {"a restart after the usage icon's delete took effect",
         [](FakePlatform& p) {
             p.whileShellCallRuns = FakePlatform::During::AfterEffect;
             p.whileShellCall = [&p](std::uint32_t message) {
                 if (message == kNimDelete && p.messageBoxes.size() == 1 && p.Deletes() == 1) {
                     p.DeliverShellRestart();
                 }
             };
         }},
        {"the usage icon's delete answered FALSE and not carried out",
         [](FakePlatform& p) { p.whileMessageBoxOpen = [&p] { p.refuseDeletes = 1; }; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.TrayEventAt(kStart + 300, 0x405);
        c.arrange(platform);
        EXPECT_EQ(RunProgram(platform, u""), 0u);
        // The demonstration's first add was refused, the icon the shell held taken down, and
        // the demonstration added again, this time taken.
        std::vector<ShellCall> adds = Only(platform, kNimAdd);
        ASSERT_GE(adds.size(), 3u);
        const ShellCall& refused = adds[adds.size() - 2];
        const ShellCall& taken = adds.back();
        EXPECT_FALSE(refused.answer);
        EXPECT_TRUE(taken.answer);
        for (const ShellCall* add : {&refused, &taken}) {
            EXPECT_EQ(testing::ReadRecord(add->record, platform).infoTitle, expected::kDemoTitle);
        }
        EXPECT_EQ(platform.shellCalls.back().message, kNimDelete);
        EXPECT_TRUE(platform.iconsUp.empty());
    }
}

// The usage icon's delete went unanswered, so an icon of ours the shell holds might be that one;
// but a new shell holds nothing from before it. What it holds after the restart is the
// demonstration's, however many deletes it refuses.
TEST(IconUpkeep, TrustsWhatANewShellHoldsAfterAnUnansweredDelete) {
    const struct {
        const char* name;
        bool duringTheDelete;  // the restart comes while the hold's delete of that icon waits
    } cases[] = {
        {"a restart during the demonstration's hold", false},
        {"a restart while the demonstration's hold deletes the icon the shell holds", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.TrayEventAt(kStart + 300, 0x405);
        platform.whileMessageBoxOpen = [&platform] { platform.refuseDeletes = 1000; };
        const auto restart = [&platform] {
            platform.takeAddsButFail = 1;  // the new shell takes the re-add but its reply is lost
            platform.DeliverShellRestart();
        };
        if (c.duringTheDelete) {
            int deletes = 0;  // the first is the usage icon's, the second the hold's
            platform.whileShellCall = [&, deletes](std::uint32_t message) mutable {
                if (message == kNimDelete && ++deletes == 2) restart();
            };
        } else {
            platform.At(kStart + 600, restart);
        }
        EXPECT_EQ(RunProgram(platform, u""), 0u);
        EXPECT_EQ(testing::ReadRecord(Only(platform, kNimAdd).back().record, platform).infoTitle,
                  expected::kDemoTitle);
    }
}

// The old shell's answer to the question says nothing of the new one, which holds nothing of
// ours: a balloon it refuses every time was never shown.
TEST(IconUpkeep, TakesNoAnswerOfAShellThatRestartedMeanwhile) {
    FakePlatform platform;
    platform.TrayEventAt(kStart + 300, 0x405);
    // The usage icon stays, and the shell takes none of the demonstration's adds.
    platform.whileMessageBoxOpen = [&platform] {
        platform.refuseDeletes = 1000;
        platform.refuseAdds = 1000;
    };
    platform.whileShellCallRuns = FakePlatform::During::AfterEffect;
    platform.whileShellCall = [&platform](std::uint32_t message) {
        if (message == kNimModify && platform.Calls(kNimModify) == 1) {
            platform.DeliverShellRestart();
        }
    };
    EXPECT_EQ(RunProgram(platform, u""), 5u);
}

// A busy shell may take an add and never answer it. While nothing of ours but this balloon was
// ever added, an icon of ours that the shell holds is this balloon: it was shown, and the run
// must not end as if the shell had never taken it.
TEST(IconUpkeep, CountsAnAddTheShellTookWithoutAnswerAsShown) {
    const struct {
        const char* name;
        std::u16string_view arguments;
        std::function<void(FakePlatform&)> arrange;
    } cases[] = {
        {"its answer lost, and the display time over before the next try", u"200;;T;;text",
         [](FakePlatform& p) { p.takeAddsButFail = 1; }},
        {"its answer lost, and the shell busy at the next try", u"300;;T;;text",
         [](FakePlatform& p) {
             p.takeAddsButFail = 1;
             p.whileShellCall = [&p](std::uint32_t message) {
                 if (message == kNimAdd && p.Adds() == 1) p.refuseAdds = 1;
             };
         }},
        {"taken late, and the add after it refused", u"300;;T;;text",
         [](FakePlatform& p) {
             p.lateAdds = 1;
             p.lateAddDelay = 1;
             p.whileShellCall = [&p](std::uint32_t message) {
                 if (message == kNimAdd && p.Adds() == 1) p.refuseAdds = 1;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        c.arrange(platform);
        EXPECT_EQ(RunProgram(platform, c.arguments), 0u);
        EXPECT_EQ(platform.shellCalls.back().message, kNimDelete);
        EXPECT_TRUE(platform.iconsUp.empty());
    }
}

TEST(IconUpkeep, SpacesItsTriesFromTheEndOfTheLastOneWhenTheShellIsSlow) {
    for (std::uint32_t answerMs : {250u, 400u, 1000u}) {
        SCOPED_TRACE("the shell answers after " + std::to_string(answerMs) + " ms");
        FakePlatform platform;
        platform.refuseAdds = 1 << 30;
        // The shell takes its time over every add and question, and takes none of them.
        platform.whileShellCall = [&platform, answerMs](std::uint32_t message) {
            if (message != kNimDelete) platform.now += answerMs;
        };
        EXPECT_EQ(RunProgram(platform, u"6000;;T;;text"), 5u);
        ASSERT_GE(platform.shellCalls.size(), 4u);
        // A call is recorded as the shell answers it: it began answerMs earlier.
        for (std::size_t i = 1; i < platform.shellCalls.size(); ++i) {
            const ShellCall& call = platform.shellCalls[i];
            if (call.message != kNimModify) continue;
            const ShellCall& lastAdd = platform.shellCalls[i - 1];
            ASSERT_EQ(lastAdd.message, kNimAdd) << "call " << i;
            EXPECT_GE(call.time - answerMs - lastAdd.time, 250u) << "call " << i;
        }
    }
}

TEST(IconUpkeep, TriesAtOnceWhenTheTrayAppears) {
    FakePlatform platform;
    platform.refuseAdds = 1 << 30;
    platform.At(kStart + 1110, [&] {
        platform.refuseAdds = 0;
        platform.ShellRestartAt(platform.now);
    });
    EXPECT_EQ(RunProgram(platform, u"3000;;T;;text"), 0u);
    const std::vector<ShellCall> adds = Only(platform, kNimAdd);
    ASSERT_GE(adds.size(), 2u);
    EXPECT_TRUE(adds.back().answer);
    EXPECT_LT(adds.back().time - (kStart + 1110), 50u);
    EXPECT_TRUE(platform.iconsUp.empty());
}

TEST(IconUpkeep, KeepsARefusedCopyInTheCensusAndGivesWayAsUsual) {
    FakePlatform platform;
    platform.refuseAdds = 1 << 30;
    platform.At(kStart + 700,
                [&] { platform.AddForeignWindow(std::u16string(expected::kAppTitle)); });
    EXPECT_EQ(RunProgram(platform, u"9000;;T;;text"), 8u);
    EXPECT_LT(platform.now - kStart, 800u);
}

}  // namespace
}  // namespace tipball
