#include <gtest/gtest.h>

#include "Printable.h"
#include "app/CommandLine.h"

namespace tipball {
namespace {

TEST(ArgumentString, SplitsThePathOffAndDropsTheBlanksAroundTheArguments) {
    const struct {
        std::u16string_view commandLine;
        std::u16string_view arguments;
    } cases[] = {
        {u"tipball.exe", u""},
        {u"tipball.exe ", u""},
        {u"tipball.exe  \t  ", u""},
        {u"\"C:\\Program Files\\tipball.exe\"", u""},
        {u"\"C:\\Program Files\\tipball.exe\" 9000;;a;;b", u"9000;;a;;b"},
        {u"\"C:\\Program Files\\tipball.exe\"9000;;a;;b", u"9000;;a;;b"},
        {u"C:\\Tools\\tipball.exe\t;;;;Hello", u";;;;Hello"},
        {u"tipball.exe   ;;;;Hello  ", u";;;;Hello"},
        {u"tipball.exe ;;T;;a  b", u";;T;;a  b"},
        {u"tipball.exe \"quoted\";;x;;\"y\"", u"\"quoted\";;x;;\"y\""},
        {u"tipball.exe \u3000", u"\u3000"},
        {u"\"unterminated path", u""},
        // CreateProcess lets a caller put blanks before the path.
        {u" tipball.exe", u""},
        {u" \t tipball.exe 9000;;a;;b", u"9000;;a;;b"},
        {u"  \"C:\\Program Files\\tipball.exe\" ;;;;Hi", u";;;;Hi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArgumentString(c.commandLine), c.arguments) << testing::Printable(c.commandLine);
    }
}

}  // namespace
}  // namespace tipball
