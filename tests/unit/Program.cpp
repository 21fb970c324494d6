#include "Program.h"

#include <gtest/gtest.h>

#include "app/TipBall.h"

namespace tipball::testing {
namespace {

std::uint32_t Uint32At(const NotifyRecordBytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + i];
    return value;
}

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
    record.cbSize = Uint32At(bytes, 0);
    record.hWnd = Uint32At(bytes, 4);
    record.uID = Uint32At(bytes, 8);
    record.uFlags = Uint32At(bytes, 12);
    record.uCallbackMessage = Uint32At(bytes, 16);
    record.hIcon = static_cast<std::int32_t>(Uint32At(bytes, 20));
    record.tip = TextAt(bytes, 24, 128, platform);
    record.dwState = Uint32At(bytes, 152);
    record.dwStateMask = Uint32At(bytes, 156);
    record.info = TextAt(bytes, 160, 256, platform);
    record.uTimeout = static_cast<std::int32_t>(Uint32At(bytes, 416));
    record.infoTitle = TextAt(bytes, 420, 64, platform);
    record.dwInfoFlags = static_cast<std::int32_t>(Uint32At(bytes, 484));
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
