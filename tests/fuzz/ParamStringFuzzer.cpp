// libFuzzer target: the program's start-up with any argument string, in code pages 936, 1252
// and 65001 (UTF-8), stopped at the shell's NIM_ADD (the hold would run up to 2^31 ms of fake
// time).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzInput.h"
#include "RunInvariants.h"
#include "app/TipBall.h"
#include "fake/FakePlatform.h"

namespace {

void RunOnce(unsigned codePage, const std::u16string& arguments) {
    tipball::testing::FakePlatform platform(codePage);
    platform.endAtAdd = true;
    platform.icons[tipball::fuzz::kTrayIconPath] = tipball::fuzz::kTrayIcon;
    platform.commandLine = u"\"C:\\Tools\\tipball.exe\" " + arguments;
    std::optional<std::uint32_t> exitCode;
    try {
        tipball::RunTipBall(platform);
    } catch (const tipball::testing::ProcessEnded& ended) {
        exitCode = ended.exitCode;
    }
    tipball::fuzz::CheckRun(platform, codePage, arguments, exitCode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string arguments = tipball::fuzz::ArgumentStringOf(data, size);
    RunOnce(936, arguments);
    RunOnce(1252, arguments);
    RunOnce(65001, arguments);
    return 0;
}
