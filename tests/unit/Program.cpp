#include "Program.h"

#include <gtest/gtest.h>

#include "app/TipBall.h"

namespace tipball::testing {
namespace {

std::u16string TextAt(const NotifyRecordBytes& bytes, std::size_t offset, std::size_t width,
                      FakePlatform& platform) {
    std::size_t length = 0;
    while (length < width && bytes[offset + length] != 0) ++length;
    return platform.FromAnsi(
        std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), length));
}

}  // namespace

ShellRecord ReadRecord(const NotifyRecordBytes& bytes, FakePlatform& platform) {
    ShellRecord record;
    record.cbSize = Uint32At(bytes, record::kCbSize);
    record.hWnd = Uint32At(bytes, record::kHWnd);
    record.uID = Uint32At(bytes, record::kUID);
    record.uFlags = Uint32At(bytes, record::kUFlags);
    record.uCallbackMessage = Uint32At(bytes, record::kUCallbackMessage);
    record.hIcon = static_cast<std::int32_t>(Uint32At(bytes, record::kHIcon));
    record.tip = TextAt(bytes, record::kSzTip, record::kTipWidth, platform);
    record.dwState = Uint32At(bytes, record::kDwState);
    record.dwStateMask = Uint32At(bytes, record::kDwStateMask);
    record.info = TextAt(bytes, record::kSzInfo, record::kInfoWidth, platform);
    record.uTimeout = static_cast<std::int32_t>(Uint32At(bytes, record::kUTimeout));
    record.infoTitle = TextAt(bytes, record::kSzInfoTitle, record::kInfoTitleWidth, platform);
    record.dwInfoFlags = static_cast<std::int32_t>(Uint32At(bytes, record::kDwInfoFlags));
    return record;
}

std::uint32_t RunProgram(FakePlatform& platform, std::u16string_view argumentString) {
    platform.commandLine = u"\"C:\\Tools\\tipball.exe\" " + std::u16string(argumentString);
    return RunToEnd([&] { RunTipBall(platform); });
}

ShellRecord FirstBalloon(FakePlatform& platform) {
    for (const ShellCall& call : platform.shellCalls) {
        if (call.message == kNimAdd) return ReadRecord(call.record, platform);
    }
    ADD_FAILURE() << "no icon was added";
    return {};
}

}  // namespace tipball::testing
