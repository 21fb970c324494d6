#include <gtest/gtest.h>

#include "Printable.h"
#include "app/CommandLine.h"

namespace tipball {
namespace {

TEST(ArgumentString, SplitsTheNameOffAsTheCRuntimeDoesAndDropsTheBlanksAroundTheArguments) {
    const struct {
        std::u16string_view commandLine;
        std::u16string_view arguments;
    } cases[] = {
        {u"tipball.exe", u""},
        {u"tipball.exe ", u""},
        {u"tipball.exe  \t  ", u""},
        {u"\"C:\\Program Files\\tipball.exe\"", u""},
        {u"\"C:\\Program Files\\tipball.exe\" 9000;;a;;b", u"9000;;a;;b"},
        // The name runs on past a closing quote, to the first blank outside quotes.
        {u"\"C:\\Program Files\\tipball.exe\"9000;;a;;b", u""},
        {u"\"C:\\Program Files\\tipball.exe\"9000;;a;;b x", u"x"},
        {u"C:\\Tools\\tipball.exe\t;;;;Hello", u";;;;Hello"},
        {u"tipball.exe   ;;;;Hello  ", u";;;;Hello"},
        {u"tipball.exe ;;T;;a  b", u";;T;;a  b"},
        {u"tipball.exe \"quoted\";;x;;\"y\"", u"\"quoted\";;x;;\"y\""},
        {u"tipball.exe \u3000", u"\u3000"},
        {u"\"unterminated path", u""},
        {u"\"unterminated path 9000;;a;;b", u""},
        // Quotes around a part of the name only, as batch files write "%~dp0"tipball.exe.
        {u"\"C:\\bat\\\"tipball.exe", u""},
        {u"\"C:\\bat\\\"tb2.exe 9000;;T;;x", u"9000;;T;;x"},
        {u"C:\\\"Program Files\"\\tipball.exe", u""},
        {u"C:\\\"Program Files\"\\tipball.exe 9000;;T;;x", u"9000;;T;;x"},
        // A line that begins with a blank has an empty name: all of it is arguments.
        {u" tipball.exe", u"tipball.exe"},
        {u" \t tipball.exe 9000;;a;;b", u"tipball.exe 9000;;a;;b"},
        {u"  \"C:\\Program Files\\tipball.exe\" ;;;;Hi",
         u"\"C:\\Program Files\\tipball.exe\" ;;;;Hi"},
        {u" 3000;;Hi;;there", u"3000;;Hi;;there"},
        {u" ", u""},
        {u"\t", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArgumentString(c.commandLine), c.arguments) << testing::Printable(c.commandLine);
    }
}

}  // namespace
}  // namespace tipball
