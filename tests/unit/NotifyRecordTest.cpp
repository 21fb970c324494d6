#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "balloon/NotifyRecord.h"
#include "fake/FakePlatform.h"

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
    record.szTip = FixedWidthText(tip, record::kTipWidth);
    record.szInfo = FixedWidthText(info, record::kInfoWidth);
    record.szInfoTitle = FixedWidthText(title, record::kInfoTitleWidth);
    return ToAnsiRecord(record, platform);
}

TEST(NotifyRecord, HoldsTheTipAndTheErrorTitleAsCodePage936Bytes) {
    FakePlatform platform(936);
    const NotifyRecordBytes bytes = RecordWith(platform, u"气泡提示", u"", u"参数错误！");
    EXPECT_EQ(Field(bytes, record::kSzTip, 128),
              Expected("\xC6\xF8\xC5\xDD\xCC\xE1\xCA\xBE", 1, 119));
    EXPECT_EQ(Field(bytes, 420, 64), Expected("\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3\xA3\xA1", 1, 53));
    EXPECT_EQ(Field(bytes, 160, 256), Expected("", 1, 255));
}

std::string Repeat(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

std::u16string Repeat16(std::u16string_view unit, std::size_t count) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

enum class TextField { Tip, Info, Title };

// The shell reads an ANSI field up to its NUL: a long text is cut so that its NUL always stays,
// never inside a double-byte character, and never reads on into the next field.
TEST(NotifyRecord, CutsEachTextBeforeItsNulAtAndAroundTheFieldWidth) {
    const std::string zhong = "\xD6\xD0";             // 中 in code page 936
    const std::string zhongUtf8 = "\xE4\xB8\xAD";     // 中 in UTF-8
    const std::string grinUtf8 = "\xF0\x9F\x98\x80";  // U+1F600 in UTF-8
    struct Case {
        const char* name;
        unsigned codePage;
        TextField field;
        std::u16string text;
        std::string kept;  // the bytes before the NUL
    };
    const Case cases[] = {
        {"text 254 single", 1252, TextField::Info, Repeat16(u"a", 254), std::string(254, 'a')},
        {"text 255 single", 1252, TextField::Info, Repeat16(u"a", 255), std::string(255, 'a')},
        {"text 256 single", 1252, TextField::Info, Repeat16(u"a", 256), std::string(255, 'a')},
        {"text 400 single", 1252, TextField::Info, Repeat16(u"a", 400), std::string(255, 'a')},
        {"title 62 single", 1252, TextField::Title, Repeat16(u"T", 62), std::string(62, 'T')},
        {"title 63 single", 1252, TextField::Title, Repeat16(u"T", 63), std::string(63, 'T')},
        {"title 64 single", 1252, TextField::Title, Repeat16(u"T", 64), std::string(63, 'T')},
        {"tip 127 single", 1252, TextField::Tip, Repeat16(u"p", 127), std::string(127, 'p')},
        {"tip 128 single", 1252, TextField::Tip, Repeat16(u"p", 128), std::string(127, 'p')},
        {"text 127 double", 936, TextField::Info, Repeat16(u"中", 127), Repeat(zhong, 127)},
        {"text 128 double", 936, TextField::Info, Repeat16(u"中", 128), Repeat(zhong, 127)},
        {"text a+127 double", 936, TextField::Info, u"a" + Repeat16(u"中", 127),
         "a" + Repeat(zhong, 127)},
        {"text a+200 double", 936, TextField::Info, u"a" + Repeat16(u"中", 200),
         "a" + Repeat(zhong, 127)},
        // A character that no longer fits ends the field: a narrow one after it does not follow.
        {"text 127 double, one more, y", 936, TextField::Info, Repeat16(u"中", 128) + u"y",
         Repeat(zhong, 127)},
        {"title 31 double, one more, y", 936, TextField::Title, Repeat16(u"中", 32) + u"y",
         Repeat(zhong, 31)},
        {"tip 63 double, one more, y", 936, TextField::Tip, Repeat16(u"中", 64) + u"y",
         Repeat(zhong, 63)},
        {"title 31 double", 936, TextField::Title, Repeat16(u"中", 31), Repeat(zhong, 31)},
        {"title 32 double", 936, TextField::Title, Repeat16(u"中", 32), Repeat(zhong, 31)},
        {"title a+40 double", 936, TextField::Title, u"a" + Repeat16(u"中", 40),
         "a" + Repeat(zhong, 31)},
        {"tip 64 double", 936, TextField::Tip, Repeat16(u"中", 64), Repeat(zhong, 63)},
        // In UTF-8 a Chinese character takes three bytes and one above U+FFFF four, never split.
        {"text 255 single in UTF-8", 65001, TextField::Info, Repeat16(u"a", 255),
         std::string(255, 'a')},
        {"text 85 Chinese", 65001, TextField::Info, Repeat16(u"中", 85), Repeat(zhongUtf8, 85)},
        {"text 86 Chinese", 65001, TextField::Info, Repeat16(u"中", 86), Repeat(zhongUtf8, 85)},
        {"text 63 emoji", 65001, TextField::Info, Repeat16(u"\U0001F600", 63),
         Repeat(grinUtf8, 63)},
        {"text 64 emoji", 65001, TextField::Info, Repeat16(u"\U0001F600", 64),
         Repeat(grinUtf8, 63)},
        {"text 251 single+emoji", 65001, TextField::Info, Repeat16(u"a", 251) + u"\U0001F600",
         std::string(251, 'a') + grinUtf8},
        {"text 252 single+emoji", 65001, TextField::Info, Repeat16(u"a", 252) + u"\U0001F600",
         std::string(252, 'a')},
        {"text 252 single, emoji, b", 65001, TextField::Info,
         Repeat16(u"a", 252) + u"\U0001F600" + u"b", std::string(252, 'a')},
        {"title 61 single, Chinese, b", 65001, TextField::Title, Repeat16(u"T", 61) + u"中" + u"b",
         std::string(61, 'T')},
        {"title 21 Chinese", 65001, TextField::Title, Repeat16(u"中", 21), Repeat(zhongUtf8, 21)},
        {"title 22 Chinese", 65001, TextField::Title, Repeat16(u"中", 22), Repeat(zhongUtf8, 21)},
        {"title 16 emoji", 65001, TextField::Title, Repeat16(u"\U0001F600", 16),
         Repeat(grinUtf8, 15)},
        {"title 59 single+emoji", 65001, TextField::Title, Repeat16(u"T", 59) + u"\U0001F600",
         std::string(59, 'T') + grinUtf8},
        {"title 60 single+emoji", 65001, TextField::Title, Repeat16(u"T", 60) + u"\U0001F600",
         std::string(60, 'T')},
        {"tip 43 Chinese", 65001, TextField::Tip, Repeat16(u"中", 43), Repeat(zhongUtf8, 42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform(c.codePage);
        const std::u16string_view none;
        const NotifyRecordBytes bytes =
            RecordWith(platform, c.field == TextField::Tip ? c.text : none,
                       c.field == TextField::Info ? c.text : none,
                       c.field == TextField::Title ? c.text : none);
        const std::size_t offset = c.field == TextField::Tip    ? record::kSzTip
                                   : c.field == TextField::Info ? record::kSzInfo
                                                                : record::kSzInfoTitle;
        const std::size_t width = c.field == TextField::Tip    ? record::kTipWidth
                                  : c.field == TextField::Info ? record::kInfoWidth
                                                               : record::kInfoTitleWidth;
        EXPECT_EQ(Field(bytes, offset, width), Expected(c.kept, 1, width - 1 - c.kept.size()));
    }
}

TEST(NotifyRecord, TurnsWhatTheCodePageCannotHoldIntoQuestionMarks) {
    const struct {
        unsigned codePage;
        std::string_view bytes;
    } cases[] = {
        {1252, "????x"},  // each half of the pair is a '?' of its own
        // UTF-8 holds both characters; a lone half of a pair becomes U+FFFD.
        {65001, "\xE6\xB0\x94\xF0\x9F\x98\x80\xEF\xBF\xBDx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        FakePlatform platform(c.codePage);
        const NotifyRecordBytes bytes =
            RecordWith(platform, u"", u"\u6C14\U0001F600" + testing::kLoneHigh + u"x", u"");
        EXPECT_EQ(Field(bytes, 160, 16), Expected(c.bytes, 1, 15 - c.bytes.size()));
    }
}

// The shell's record is converted as the system converts: where the code page lacks a
// character it takes the look-alike the page's best-fit table names, else '?'.
TEST(NotifyRecord, TakesTheCodePagesLookAlikesInItsTexts) {
    const struct {
        const char* name;
        unsigned codePage;
        std::u16string_view text;
        std::string_view bytes;
    } cases[] = {
        {"r with caron", 1252, u"Dvořák", "Dvor\xE1k"},
        {"L with stroke, z with acute", 1252, u"Łódź",
         "L\xF3"
         "dz"},
        {"minus sign", 1252, u"\u22125 °C",
         "-5 \xB0"
         "C"},
        {"ideographic space", 1252, u"a\u3000b", "a b"},
        {"the error title", 1252, u"参数错误！", "\?\?\?\?!"},
        {"no look-alike in 936", 936, u"Dvořák", "Dvo?\xA8\xA2k"},
        {"UTF-8 holds it all", 65001, u"Dvořák", "Dvo\xC5\x99\xC3\xA1k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform(c.codePage);
        const NotifyRecordBytes bytes = RecordWith(platform, u"", c.text, c.text);
        EXPECT_EQ(Field(bytes, record::kSzInfo, 16), Expected(c.bytes, 1, 15 - c.bytes.size()));
        EXPECT_EQ(Field(bytes, record::kSzInfoTitle, 16),
                  Expected(c.bytes, 1, 15 - c.bytes.size()));
    }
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
