#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "balloon/NotifyRecord.h"

namespace tipball {
namespace {

using testing::FakePlatform;

std::vector<std::uint8_t> Field(const NotifyRecordBytes& bytes, std::size_t offset,
                                std::size_t width) {
    return {bytes.begin() + offset, bytes.begin() + offset + width};
}

std::vector<std::uint8_t> Expected(std::string_view text, std::size_t nuls, std::size_t spaces) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), nuls, 0x00);
    bytes.insert(bytes.end(), spaces, 0x20);
    return bytes;
}

NotifyRecordBytes RecordWith(FakePlatform& platform, std::u16string_view tip,
                             std::u16string_view info, std::u16string_view title) {
    NotifyRecord record;
    record.cbSize = 488;
    record.szTip = FixedWidthText(tip, kTipWidth);
    record.szInfo = FixedWidthText(info, kInfoWidth);
    record.szInfoTitle = FixedWidthText(title, kInfoTitleWidth);
    return ToAnsiRecord(record, platform);
}

TEST(NotifyRecord, HoldsTheTipAndTheErrorTitleAsCodePage936Bytes) {
    FakePlatform platform(936);
    const NotifyRecordBytes bytes = RecordWith(platform, u"气泡提示", u"", u"参数错误！");
    EXPECT_EQ(Field(bytes, 24, 128), Expected("\xC6\xF8\xC5\xDD\xCC\xE1\xCA\xBE", 1, 119));
    EXPECT_EQ(Field(bytes, 420, 64), Expected("\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3\xA3\xA1", 1, 53));
    EXPECT_EQ(Field(bytes, 160, 256), Expected("", 1, 255));
}

TEST(NotifyRecord, CutsEachTextAtItsFieldWidth) {
    FakePlatform latin(1252);
    EXPECT_EQ(Field(RecordWith(latin, u"", std::u16string(255, u'a'), u""), 160, 256),
              Expected(std::string(255, 'a'), 1, 0));
    EXPECT_EQ(Field(RecordWith(latin, u"", std::u16string(256, u'a'), u""), 160, 256),
              Expected(std::string(256, 'a'), 0, 0));
    EXPECT_EQ(Field(RecordWith(latin, u"", std::u16string(400, u'a'), u""), 160, 256),
              Expected(std::string(256, 'a'), 0, 0));
    EXPECT_EQ(Field(RecordWith(latin, u"", u"", std::u16string(63, u'T')), 420, 64),
              Expected(std::string(63, 'T'), 1, 0));
    EXPECT_EQ(Field(RecordWith(latin, u"", u"", std::u16string(64, u'T')), 420, 64),
              Expected(std::string(64, 'T'), 0, 0));
}

std::string Repeat(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

TEST(NotifyRecord, FitsDoubleByteTextsWithoutSplittingACharacter) {
    FakePlatform platform(936);
    const std::string zhong = "\xD6\xD0";  // 中
    // 128 double-byte characters fill the field exactly, with no NUL.
    EXPECT_EQ(Field(RecordWith(platform, u"", std::u16string(128, u'中'), u""), 160, 256),
              Expected(Repeat(zhong, 128), 0, 0));
    // 127 leave room for the NUL and one space.
    EXPECT_EQ(Field(RecordWith(platform, u"", std::u16string(127, u'中'), u""), 160, 256),
              Expected(Repeat(zhong, 127), 1, 1));
    // One byte left for a double-byte character: it is left out, never cut in half.
    EXPECT_EQ(Field(RecordWith(platform, u"", u"a" + std::u16string(200, u'中'), u""), 160, 256),
              Expected("a" + Repeat(zhong, 127), 0, 1));
    EXPECT_EQ(Field(RecordWith(platform, u"", u"", u"a" + std::u16string(40, u'中')), 420, 64),
              Expected("a" + Repeat(zhong, 31), 0, 1));
}

TEST(NotifyRecord, TurnsWhatTheCodePageCannotHoldIntoQuestionMarks) {
    FakePlatform latin(1252);
    EXPECT_EQ(
        Field(RecordWith(latin, u"", u"\u6C14\U0001F600" + testing::kLoneHigh + u"x", u""), 160, 8),
        Expected("???x", 1, 3));
}

TEST(NotifyRecord, LaysOutTheNumbersLittleEndian) {
    FakePlatform platform;
    NotifyRecord record;
    record.cbSize = 488;
    record.hWnd = 0x00010203;
    record.uID = 1;
    record.uFlags = 0x17;
    record.uCallbackMessage = 0x200;
    record.hIcon = -2;
    record.uTimeout = 2147483647;
    record.dwInfoFlags = 7;
    const NotifyRecordBytes bytes = ToAnsiRecord(record, platform);
    EXPECT_EQ(Field(bytes, 0, 24),
              (std::vector<std::uint8_t>{0xE8, 0x01, 0, 0, 0x03, 0x02, 0x01, 0x00,
                                         1,    0,    0, 0, 0x17, 0,    0,    0,
                                         0x00, 0x02, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Field(bytes, 416, 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));
    EXPECT_EQ(Field(bytes, 484, 4), (std::vector<std::uint8_t>{7, 0, 0, 0}));
    // A record whose texts were never formed stays all zero there.
    EXPECT_EQ(Field(bytes, 24, 128), std::vector<std::uint8_t>(128, 0));
}

}  // namespace
}  // namespace tipball
