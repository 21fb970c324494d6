#include <gtest/gtest.h>

#include <list>
#include <optional>

#include "ExpectedTexts.h"
#include "Printable.h"
#include "Program.h"
#include "app/TipBall.h"

namespace tipball {
namespace {

using testing::FakePlatform;
using testing::RunToEnd;

struct Parsed {
    std::optional<std::string> showsTime;
    std::optional<std::u16string> title;
    std::optional<std::int32_t> titleIcoFlag;
    std::u16string text;
    std::u16string clickRun;
    bool clickRunHidden;
    IconId trayIcon;
};

Parsed Parse(FakePlatform& platform, std::u16string_view paramString) {
    TipBall tipBall(platform);
    tipBall.ParseParamString(paramString);
    return {tipBall.ShowsTime,         tipBall.Title,          tipBall.TitleIcoFlag, tipBall.Text,
            tipBall.ClickRun_FilePath, tipBall.ClickRunHidden, tipBall.TrayIcoHandle};
}

constexpr IconId kTrayIcon = 0x5A5A;

class ParseParamString : public ::testing::Test {
  protected:
    ParseParamString() { platform.icons["C:\\icons\\tray.ico"] = kTrayIcon; }
    // A platform no earlier case has touched, with the same icon file: one per table row.
    FakePlatform& Fresh(unsigned codePage = 936) {
        FakePlatform& made = fresh.emplace_back(codePage);
        made.icons["C:\\icons\\tray.ico"] = kTrayIcon;
        return made;
    }
    FakePlatform platform{936};

  private:
    std::list<FakePlatform> fresh;
};

TEST_F(ParseParamString, FillsTheRequestFromTheWorkedExample) {
    const Parsed p = Parse(
        platform, u"12s00;;Backup#@1;;Line one\\nLine two;;notepad.exe ##;;C:\\icons\\tray.ico");
    EXPECT_EQ(p.showsTime, "1200");
    EXPECT_EQ(p.title, u"Backup");
    EXPECT_EQ(p.titleIcoFlag, 7);
    EXPECT_EQ(p.text, u"Line one\r\nLine two");
    EXPECT_EQ(p.clickRun, u"notepad.exe ");
    EXPECT_TRUE(p.clickRunHidden);
    EXPECT_EQ(p.trayIcon, kTrayIcon);
    ASSERT_EQ(platform.imageLoads.size(), 1u);
    const auto& load = platform.imageLoads[0];
    EXPECT_EQ(load.instance, FakePlatform::kModuleInstance);
    EXPECT_EQ(load.name, "C:\\icons\\tray.ico");
    EXPECT_EQ(load.type, 1u);
    EXPECT_EQ(load.width, 16);
    EXPECT_EQ(load.height, 16);
    EXPECT_EQ(load.flags, 0x1010u);
}

TEST_F(ParseParamString, LeavesEverythingUnsetThatTheStringDoesNotGive) {
    const Parsed p = Parse(platform, u";;;;Hello");
    EXPECT_EQ(p.showsTime, std::nullopt);
    EXPECT_EQ(p.title, std::nullopt);
    EXPECT_EQ(p.titleIcoFlag, 0);
    EXPECT_EQ(p.text, u"Hello");
    EXPECT_EQ(p.clickRun, u"");
    EXPECT_FALSE(p.clickRunHidden);
    EXPECT_EQ(p.trayIcon, 0u);
    EXPECT_TRUE(platform.imageLoads.empty());
}

TEST_F(ParseParamString, SplitsFieldsAtEverySeparatorWithoutOverlap) {
    const struct {
        std::u16string_view input;
        std::optional<std::string> showsTime;
        std::optional<std::u16string> title;
        std::u16string text;
        std::u16string clickRun;
    } cases[] = {
        {u"a;;;b;;text", std::nullopt, u";b", u"text", u""},
        {u"1;;T;;text;;cmd;;;;ignored;;more", "1", u"T", u"text", u"cmd"},
        {u"1;;T;;text;; ;;  ;;x", "1", u"T", u"text", u""},
        {u"\"5\";;\"T\";;say \"hi\";;\"C:\\a b\\c.exe\" -x", "5", u"\"T\"", u"say \"hi\"",
         u"\"C:\\a b\\c.exe\" -x"},
        {u"%TIME%;;100%;;%PATH%;;cmd /c echo %x%", std::nullopt, u"100%", u"%PATH%",
         u"cmd /c echo %x%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Printable(c.input));
        FakePlatform& fresh = Fresh();
        const Parsed p = Parse(fresh, c.input);
        EXPECT_EQ(p.showsTime, c.showsTime);
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.clickRun, c.clickRun);
    }
}

TEST_F(ParseParamString, KeepsOnlyTheAsciiDigitsOfTheDisplayTime) {
    const std::u16string loneSurrogateThenDigit = testing::kLoneHigh + u" 8";
    const struct {
        unsigned codePage;
        std::u16string_view field;
        std::optional<std::string> showsTime;
    } cases[] = {
        {936, u"9s00", "900"},
        {936, u"-5", "5"},
        {936, u"3.5", "35"},
        {936, u"1,500", "1500"},
        {936, u"000", "000"},
        {936, u"0042", "0042"},
        {936, u"abc", std::nullopt},
        {936, u"", std::nullopt},
        {936, u"\uFF11\uFF12", std::nullopt},   // full-width digits are double-byte in 936
        {1252, u"\uFF11\uFF12", std::nullopt},  // and unrepresentable in 1252, never '1' '2'
        {1252, u"\u00B9\u00B2 7", "7"},         // superscripts are single bytes but no digits
        {936, loneSurrogateThenDigit, "8"},     // a lone surrogate is no digit either
        {936, u"99999999999999999999", "99999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + testing::Printable(c.field));
        FakePlatform& fresh = Fresh(c.codePage);
        const Parsed p = Parse(fresh, std::u16string(c.field) + u";;;;text");
        EXPECT_EQ(p.showsTime, c.showsTime);
    }
}

TEST_F(ParseParamString, ReadsTheTitleAndItsIconType) {
    const struct {
        std::u16string_view titleField;
        std::u16string_view iconField;
        std::optional<std::u16string> title;
        std::optional<std::int32_t> flag;
    } cases[] = {
        {u"", u"", std::nullopt, 0},
        {u"Hi", u"", u"Hi", std::nullopt},
        {u"   ", u"", u"   ", std::nullopt},
        {u" Hi ", u"", u" Hi ", std::nullopt},
        {u"Hi#@0", u"", u"Hi", 0},
        {u"Hi#@1", u"", u"Hi", 7},
        {u"Hi#@2", u"", u"Hi", 2},
        {u"Hi#@3", u"", u"Hi", 3},
        {u"Hi#@4", u"C:\\icons\\tray.ico", u"Hi", 4},
        {u"Hi#@4", u"", u"Hi", std::nullopt},
        {u"Hi#@4", u"   ", u"Hi", std::nullopt},
        {u"Hi#@ 2", u"", u"Hi", std::nullopt},
        {u"Hi#@2x", u"", u"Hi", std::nullopt},
        {u"Hi#@02", u"", u"Hi", std::nullopt},
        {u"Hi#@5", u"", u"Hi", std::nullopt},
        {u"Hi#@", u"", u"Hi", std::nullopt},
        {u"#@3", u"", u"", 3},
        {u"#@", u"", u"", std::nullopt},
        {u"Hi#@2#@3", u"", u"Hi", 2},
        {u"Hi#@\uFF12", u"", u"Hi", std::nullopt},
        {u"气泡 调用参数\u3000", u"", u"气泡 调用参数\u3000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Printable(c.titleField) + " icon " + testing::Printable(c.iconField));
        FakePlatform& fresh = Fresh();
        const Parsed p = Parse(fresh, u";;" + std::u16string(c.titleField) + u";;text;;;;" +
                                          std::u16string(c.iconField));
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.titleIcoFlag, c.flag);
    }
}

TEST_F(ParseParamString, TurnsTheLineBreakEscapeIntoCrLfAndNothingElse) {
    const struct {
        std::u16string_view field;
        std::u16string_view text;
    } cases[] = {
        {u"a\\nb", u"a\r\nb"},          {u"\\n", u"\r\n"},
        {u"\\\\n", u"\\\r\n"},          {u"a\\Nb", u"a\\Nb"},
        {u"\\t\\r", u"\\t\\r"},         {u"\\n\\n\\n", u"\r\n\r\n\r\n"},
        {u"  spaced  ", u"  spaced  "}, {u"tab\there", u"tab\there"},
        {u"end\"", u"end\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Printable(c.field));
        FakePlatform& fresh = Fresh();
        EXPECT_EQ(Parse(fresh, u";;;;" + std::u16string(c.field)).text, c.text);
    }
}

TEST_F(ParseParamString, ReadsTheClickCommandAndItsHiddenMarker) {
    const struct {
        std::u16string_view field;
        std::u16string_view command;
        bool hidden;
    } cases[] = {
        {u"notepad.exe##", u"notepad.exe", true},
        {u" notepad.exe ", u"notepad.exe", false},
        {u"\tnotepad.exe\t", u"\tnotepad.exe\t", false},
        {u"a###b", u"a#b", true},
        {u"####", u"", true},
        {u" ## ", u"  ", true},
        {u"##cmd /c \"x y\"", u"cmd /c \"x y\"", true},
        {u"a#b", u"a#b", false},
        {u"", u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Printable(c.field));
        FakePlatform& fresh = Fresh();
        const Parsed p = Parse(fresh, u";;;;text;;" + std::u16string(c.field));
        EXPECT_EQ(p.clickRun, c.command);
        EXPECT_EQ(p.clickRunHidden, c.hidden);
    }
}

TEST_F(ParseParamString, LoadsTheTrayIconFromTheTrimmedPathInTheAnsiCodePage) {
    platform.icons["C:\\\xCD\xBC\xB1\xEA\\a.ico"] = kTrayIcon;
    EXPECT_EQ(Parse(platform, u";;;;text;;;;  C:\\图标\\a.ico  ").trayIcon, kTrayIcon);
    ASSERT_EQ(platform.imageLoads.size(), 1u);
    EXPECT_EQ(platform.imageLoads[0].name, "C:\\\xCD\xBC\xB1\xEA\\a.ico");
}

// How each bad string ends: the error balloon's text, and whether an icon was looked for.
TEST_F(ParseParamString, ReportsAnEmptyTextBeforeABadIcon) {
    const struct {
        std::u16string_view input;
        std::u16string_view errorText;
        bool iconLoaded;
    } cases[] = {
        {u";;", expected::kEmptyTextErrorText, false},
        {u"Hello;;", expected::kEmptyTextErrorText, false},
        {u"5000;;Title;;;;notepad.exe;;C:\\missing.ico", expected::kEmptyTextErrorText, false},
        {u";;;;text;;;;C:\\missing.ico", expected::kIconErrorText, true},
        {u";;;;text;;;;C:\\\uFF41.ico", expected::kIconErrorText, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Printable(c.input));
        FakePlatform& fresh = Fresh();
        EXPECT_EQ(testing::RunProgram(fresh, c.input), 1u);
        const testing::ShellRecord balloon = testing::FirstBalloon(fresh);
        EXPECT_EQ(balloon.info, c.errorText);
        EXPECT_EQ(balloon.infoTitle, expected::kErrorTitle);
        EXPECT_EQ(balloon.dwInfoFlags, 3);
        EXPECT_EQ(balloon.hIcon, 0);
        EXPECT_EQ(!fresh.imageLoads.empty(), c.iconLoaded);
    }
}

// A look-alike in a path would open another file: a fullwidth backslash would reach a folder,
// a fullwidth quote a name with a quote.
TEST_F(ParseParamString, NeverTurnsAnUnrepresentableCharacterOfTheIconPathIntoALookAlike) {
    const struct {
        unsigned codePage;
        std::u16string path;
        std::string lookAlike;  // a loadable icon the look-alike would name
        std::string loaded;
    } cases[] = {
        {1252, u"C:\\icons\uFF3Ca.ico", "C:\\icons\\a.ico", "C:\\icons?a.ico"},
        {1252, u"C:\\\uFF02a.ico", "C:\\\"a.ico", "C:\\?a.ico"},
        {1252, u"C:\\\uFF41.ico", "C:\\a.ico", "C:\\?.ico"},
        // UTF-8 holds every character but half of a pair, which must not become the U+FFFD
        // that a file name can hold.
        {65001, u"C:\\" + std::u16string(1, char16_t{0xD800}) + u".ico", "C:\\\xEF\xBF\xBD.ico",
         "C:\\?.ico"},
        {65001, u"C:\\a" + std::u16string(1, char16_t{0xDC00}), "C:\\a\xEF\xBF\xBD", "C:\\a?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        FakePlatform platform(c.codePage);
        platform.icons[c.lookAlike] = kTrayIcon;
        EXPECT_EQ(testing::RunProgram(platform, u";;;;text;;;;" + c.path), 1u);
        ASSERT_EQ(platform.imageLoads.size(), 1u);
        EXPECT_EQ(platform.imageLoads[0].name, c.loaded);
    }
}

}  // namespace
}  // namespace tipball
