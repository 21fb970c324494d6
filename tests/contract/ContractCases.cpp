#include "ContractCases.h"

#include <cstdio>
#include <map>

#include "balloon/NotifyRecord.h"

namespace tipball::contract {
namespace {

using namespace std::string_view_literals;

struct AnsiCase {
    const char* name;
    unsigned codePage;
    std::u16string_view text;
    std::string_view ansi;
};

// Text to the code page as the system converts for ANSI calls: where the page lacks a
// character, the look-alike its best-fit table names, else '?'. Typed from the published
// tables (bestfit1252.txt, bestfit936.txt).
const AnsiCase kToAnsi[] = {
    {"Chinese", 936, u"气泡 调用参数", "\xC6\xF8\xC5\xDD\x20\xB5\xF7\xD3\xC3\xB2\xCE\xCA\xFD"},
    {"A with macron becomes a with macron", 936, u"\u0100", "\xA8\xA1"},
    {"superscript two becomes 2", 936, u"\u00B2", "2"},
    {"r with caron has no look-alike", 936, u"Dvo\u0159\u00E1k", "Dvo?\xA8\xA2k"},
    {"a-umlaut has no look-alike", 936, u"xäy", "x?y"},
    {"ideographic space of the code page", 936, u"a\u3000b",
     "a\xA1\xA1"
     "b"},
    {"supplementary character", 936, u"a\U0001F600b", "a??b"},
    {"r with caron becomes r", 1252, u"Dvo\u0159\u00E1k", "Dvor\xE1k"},
    {"L with stroke and z with acute", 1252, u"\u0141\u00F3d\u017A",
     "L\xF3"
     "dz"},
    {"minus sign becomes hyphen", 1252, u"\u22125 \u00B0C",
     "-5 \xB0"
     "C"},
    {"ideographic space becomes a space", 1252, u"a\u3000b", "a b"},
    {"fullwidth exclamation mark", 1252, u"\u53C2\u6570\u9519\u8BEF\uFF01", "\?\?\?\?!"},
    {"fullwidth colon", 1252, u"\uFF1A", ":"},
    {"fullwidth quote and backslash", 1252, u"\uFF02\uFF3C", "\"\\"},
    {"fullwidth digits", 1252, u"\uFF11\uFF12", "12"},
    {"star has no look-alike", 1252, u"\u2606", "?"},
    {"ideographic comma has no look-alike", 1252, u"\u3001", "?"},
    {"euro sign", 1252, u"€5",
     "\x80"
     "5"},
    {"supplementary character", 1252, u"a\U0001F600b", "a??b"},
    {"lone high surrogate", 1252,
     u"a\xD800"
     u"b",
     "a?b"},
    {"Chinese", 65001, u"气泡 调用参数",
     "\xE6\xB0\x94\xE6\xB3\xA1\x20\xE8\xB0\x83\xE7\x94\xA8\xE5\x8F\x82\xE6\x95\xB0"},
    {"r with caron", 65001, u"\u0159", "\xC5\x99"},
    {"lone high surrogate", 65001,
     u"a\xD800"
     u"b",
     "a\xEF\xBF\xBD"
     "b"},
};

// The same without look-alikes, as paths and the display time's digits are converted: a
// fullwidth quote that became '"' would change what a command line does.
const AnsiCase kToAnsiNoBestFit[] = {
    {"ASCII", 936, u"tip ball 1;;x", "tip ball 1;;x"},
    {"Chinese", 936, u"气泡 调用参数", "\xC6\xF8\xC5\xDD\x20\xB5\xF7\xD3\xC3\xB2\xCE\xCA\xFD"},
    {"pinyin letter of the code page", 936, u"é", "\xA8\xA6"},
    {"ideographic space", 936, u"a\u3000b",
     "a\xA1\xA1"
     "b"},
    {"fullwidth quote of the code page", 936, u"\uFF02", "\xA3\xA2"},
    {"a-umlaut has no form", 936, u"xäy", "x?y"},
    {"sharp s has no form", 936, u"ß", "?"},
    {"lone high surrogate", 936,
     u"a\xD800"
     u"b",
     "a?b"},
    {"lone low surrogate", 936,
     u"a\xDC00"
     u"b",
     "a?b"},
    {"high surrogate at the end", 936, u"ab\xD83D", "ab?"},
    // Table code pages convert unit by unit: no pair survives as one character.
    {"supplementary character", 936, u"a\U0001F600b", "a??b"},
    {"private use character of the last byte", 936, u"\uF8F5", "\xFF"},
    {"accented Latin", 1252, u"Café crème", "Caf\xE9 cr\xE8me"},
    {"euro sign", 1252, u"€5",
     "\x80"
     "5"},
    {"fullwidth quote is no quote", 1252, u"a\uFF02b", "a?b"},
    {"fullwidth backslash is no backslash", 1252, u"\uFF3C", "?"},
    {"fullwidth digits are no digits", 1252, u"\uFF11\uFF12", "??"},
    {"r with caron is no r", 1252, u"\u0159", "?"},
    {"superscript two is no 2", 936, u"\u00B2", "?"},
    {"A with macron is no A", 1252, u"\u0100", "?"},
    {"infinity is no 8", 1252, u"\u221E", "?"},
    {"Chinese has no form", 1252, u"x中文y", "x??y"},
    {"lone high surrogate", 1252,
     u"a\xD800"
     u"b",
     "a?b"},
    {"lone low surrogate", 1252,
     u"a\xDC00"
     u"b",
     "a?b"},
    {"supplementary character", 1252, u"a\U0001F600b", "a??b"},
    {"C1 control of an unassigned byte", 1252, u"a\u0081b",
     "a\x81"
     "b"},
    {"other C1 control", 1252, u"\u0080", "?"},
    // The UTF-8 code page holds every character, a supplementary one as one 4-byte sequence.
    {"ASCII", 65001, u"tip ball 1;;x", "tip ball 1;;x"},
    {"Chinese", 65001, u"气泡 调用参数",
     "\xE6\xB0\x94\xE6\xB3\xA1\x20\xE8\xB0\x83\xE7\x94\xA8\xE5\x8F\x82\xE6\x95\xB0"},
    {"ideographic space", 65001, u"a\u3000b",
     "a\xE3\x80\x80"
     "b"},
    {"fullwidth quote", 65001, u"\uFF02", "\xEF\xBC\x82"},
    {"accented Latin", 65001, u"Café", "Caf\xC3\xA9"},
    {"euro sign", 65001, u"€", "\xE2\x82\xAC"},
    {"supplementary character", 65001, u"a\U0001F600b",
     "a\xF0\x9F\x98\x80"
     "b"},
    // A lone half of a pair has no UTF-8 form: it becomes '?', never the U+FFFD that a file
    // name can hold.
    {"lone high surrogate", 65001,
     u"a\xD800"
     u"b",
     "a?b"},
    {"lone low surrogate", 65001,
     u"a\xDC00"
     u"b",
     "a?b"},
    {"high surrogate at the end", 65001, u"ab\xD83D", "ab?"},
    {"pair in the wrong order", 65001, u"\xDE00\xD83D", "??"},
};

// Bytes of the code page to text.
const AnsiCase kFromAnsi[] = {
    {"ASCII", 936, u"tip ball", "tip ball"},
    {"Chinese", 936, u"气泡 调用参数", "\xC6\xF8\xC5\xDD\x20\xB5\xF7\xD3\xC3\xB2\xCE\xCA\xFD"},
    {"euro byte", 936, u"€", "\x80"},
    {"lone lead byte at the end", 936, u"a?", "a\xC6"},
    {"a lead byte takes the next byte, trail or not", 936, u"?b",
     "\x81\x20"
     "b"},
    {"last byte value", 936, u"\uF8F5", "\xFF"},
    {"accented Latin", 1252, u"Café", "Caf\xE9"},
    {"euro byte", 1252, u"€", "\x80"},
    {"byte the code page leaves unassigned", 1252, u"a\u0081b",
     "a\x81"
     "b"},
    {"ASCII", 65001, u"tip ball", "tip ball"},
    {"Chinese", 65001, u"气泡 调用参数",
     "\xE6\xB0\x94\xE6\xB3\xA1\x20\xE8\xB0\x83\xE7\x94\xA8\xE5\x8F\x82\xE6\x95\xB0"},
    {"supplementary character", 65001, u"a\U0001F600b",
     "a\xF0\x9F\x98\x80"
     "b"},
    // What is no UTF-8 becomes U+FFFD.
    {"byte that is never UTF-8", 65001, u"a\uFFFDb",
     "a\xFF"
     "b"},
    {"lone continuation byte", 65001, u"a\uFFFDb",
     "a\x80"
     "b"},
    {"lead byte at the end", 65001, u"a\uFFFD", "a\xE4"},
};

struct IntoCase {
    const char* name;
    unsigned codePage;
    std::string_view bytes;
    std::size_t capacity;
    std::u16string_view text;
};

// Into a caller's buffer: a buffer too short keeps the whole characters that fit.
const IntoCase kFromAnsiInto[] = {
    {"fits exactly", 936, "\xC6\xF8\xC5\xDD", 2, u"气泡"},
    {"room to spare", 936, "\xC6\xF8\xC5\xDD", 64, u"气泡"},
    {"short buffer", 936, "\xC6\xF8\xC5\xDD\x20\xB5\xF7", 3, u"气泡 "},
    {"room for one", 936, "\xC6\xF8\xC5\xDD", 1, u"气"},
    {"no room", 936, "\xC6\xF8", 0, u""},
    {"nothing to convert", 936, "", 8, u""},
    {"short buffer", 1252, "Caf\xE9 cr\xE8me", 4, u"Café"},
    {"no room", 1252, "abc", 0, u""},
    {"fits exactly", 65001, "\xE6\xB0\x94\xE6\xB3\xA1", 2, u"气泡"},
    {"short buffer", 65001, "\xE6\xB0\x94\xE6\xB3\xA1\x20\xE8\xB0\x83", 3, u"气泡 "},
    {"room for a pair", 65001, "\xF0\x9F\x98\x80\xF0\x9F\x98\x81", 2, u"\U0001F600"},
    {"room for half a pair", 65001, "a\xF0\x9F\x98\x80", 2, u"a"},
    {"room for half of the only pair", 65001, "\xF0\x9F\x98\x80", 1, u""},
};

struct CaptionCase {
    const char* name;
    unsigned codePage;
    std::u16string_view caption;
    int maxCount;
    std::string_view ansi;  // what the buffer holds up to its NUL
};

constexpr std::u16string_view kChineseCaption = u"气泡 调用参数";
constexpr std::string_view kChineseCaptionAnsi =
    "\xC6\xF8\xC5\xDD\x20\xB5\xF7\xD3\xC3\xB2\xCE\xCA\xFD";
constexpr std::string_view kChineseCaptionUtf8 =
    "\xE6\xB0\x94\xE6\xB3\xA1\x20\xE8\xB0\x83\xE7\x94\xA8\xE5\x8F\x82\xE6\x95\xB0";

// A caption of another program read as the census reads it; a short buffer is cut at its last
// byte before the NUL, even inside a double-byte character.
const CaptionCase kCaptions[] = {
    {"room to spare", 936, kChineseCaption, 1024, kChineseCaptionAnsi},
    {"room for the NUL just", 936, kChineseCaption, 14, kChineseCaptionAnsi},
    {"one byte short", 936, kChineseCaption, 13, kChineseCaptionAnsi.substr(0, 12)},
    {"room for whole characters", 936, kChineseCaption, 6, kChineseCaptionAnsi.substr(0, 5)},
    {"room for the NUL only", 936, kChineseCaption, 1, ""},
    {"room for one byte", 936, kChineseCaption, 2, kChineseCaptionAnsi.substr(0, 1)},
    {"room to spare", 1252, u"Café 中文", 1024, "Caf\xE9 ??"},
    {"look-alikes", 1252, u"Dvo\u0159\u00E1k\u3000\u2606", 1024, "Dvor\xE1k ?"},
    {"short buffer", 1252, u"Café 中文", 5, "Caf\xE9"},
    {"room to spare", 65001, kChineseCaption, 1024, kChineseCaptionUtf8},
    {"room for the NUL just", 65001, kChineseCaption, 20, kChineseCaptionUtf8},
    {"room for whole characters", 65001, kChineseCaption, 8, kChineseCaptionUtf8.substr(0, 7)},
    {"room for the NUL only", 65001, kChineseCaption, 1, ""},
    // A cut inside a character is left out here: Wine keeps some of its bytes or none, and
    // leaves bytes before the NUL unwritten; the census reads into a zeroed buffer for that.
    {"room to spare", 65001, u"a\U0001F600", 1024, "a\xF0\x9F\x98\x80"},
};

// Census-sized: 600 two-byte characters in a 1024-byte buffer keep 511 and a half.
constexpr int kCensusBuffer = 1024;
constexpr std::size_t kLongCaptionCharacters = 600;

std::string Bytes(std::string_view bytes) {
    std::string out = "\"";
    for (const unsigned char b : bytes) {
        char piece[8];
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
            piece[0] = static_cast<char>(b);
            piece[1] = '\0';
        } else {
            std::snprintf(piece, sizeof piece, "\\x%02X", b);
        }
        out += piece;
    }
    return out + "\"";
}

std::string Units(std::u16string_view units) {
    std::string out = "u\"";
    for (const char16_t u : units) {
        char piece[8];
        if (u >= 0x20 && u < 0x7F && u != '\\' && u != '"') {
            piece[0] = static_cast<char>(u);
            piece[1] = '\0';
        } else {
            std::snprintf(piece, sizeof piece, "\\u%04X", static_cast<unsigned>(u));
        }
        out += piece;
    }
    return out + "\"";
}

class Results {
  public:
    Results(unsigned codePage) : prefix(std::to_string(codePage) + " ") {}
    void Check(const std::string& name, bool passed, std::string detail) {
        list.push_back({prefix + name, passed, passed ? std::string() : std::move(detail)});
    }
    std::vector<CaseResult> list;

  private:
    std::string prefix;
};

template <typename Got, typename Want, typename Show>
void Compare(Results& results, const std::string& name, const Got& got, const Want& want,
             Show show) {
    results.Check(name, got == want, "got " + show(got) + ", want " + show(want));
}

// Reads a caption as the census does: into a buffer it then cuts at the first NUL.
std::string ReadCaption(Platform& platform, WindowId window, int maxCount) {
    std::vector<char> buffer(static_cast<std::size_t>(maxCount) + 1, '\x7F');
    buffer[0] = '\0';
    platform.GetWindowTextA(window, buffer.data(), maxCount);
    buffer.back() = '\0';
    return std::string(buffer.data());
}

void ConversionCases(Results& results, Platform& platform, unsigned codePage) {
    for (const AnsiCase& c : kToAnsi) {
        if (c.codePage != codePage) continue;
        Compare(results, std::string("ToAnsi: ") + c.name, platform.ToAnsi(c.text),
                std::string(c.ansi), Bytes);
    }
    for (const AnsiCase& c : kToAnsiNoBestFit) {
        if (c.codePage != codePage) continue;
        Compare(results, std::string("ToAnsiNoBestFit: ") + c.name,
                platform.ToAnsiNoBestFit(c.text), std::string(c.ansi), Bytes);
    }
    for (const AnsiCase& c : kFromAnsi) {
        if (c.codePage != codePage) continue;
        Compare(results, std::string("FromAnsi: ") + c.name, platform.FromAnsi(c.ansi),
                std::u16string(c.text), Units);
    }
    for (const IntoCase& c : kFromAnsiInto) {
        if (c.codePage != codePage) continue;
        std::u16string buffer(c.capacity + 1, u'\xFFFF');
        const std::size_t written = platform.FromAnsiInto(c.bytes, buffer.data(), c.capacity);
        const std::string name = std::string("FromAnsiInto: ") + c.name;
        if (written > c.capacity) {
            results.Check(name, false, "wrote " + std::to_string(written) + " units");
            continue;
        }
        Compare(results, name, buffer.substr(0, written), std::u16string(c.text), Units);
        results.Check(name + ": nothing past the buffer", buffer[c.capacity] == u'\xFFFF',
                      "the unit past the buffer was written");
    }
}

void CaptionCases(Results& results, Platform& platform, Desktop& desktop, unsigned codePage) {
    std::map<std::u16string_view, WindowId> made;  // one window per caption
    for (const CaptionCase& c : kCaptions) {
        if (c.codePage != codePage) continue;
        WindowId& window = made[c.caption];
        if (window == 0) window = desktop.MakeForeignWindow(c.caption);
        Compare(results, std::string("GetWindowTextA: ") + c.name,
                ReadCaption(platform, window, c.maxCount), std::string(c.ansi), Bytes);
    }
    if (codePage == 936 || codePage == 65001) {
        const WindowId window =
            desktop.MakeForeignWindow(std::u16string(kLongCaptionCharacters, u'气'));
        std::string want;
        if (codePage == 936) {
            for (int i = 0; i < (kCensusBuffer - 1) / 2; ++i) want += "\xC6\xF8";
            want += "\xC6";
        } else {
            // 341 three-byte characters fill the 1023 bytes before the NUL exactly.
            for (int i = 0; i < (kCensusBuffer - 1) / 3; ++i) want += "\xE6\xB0\x94";
        }
        Compare(results, "GetWindowTextA: a caption longer than the census buffer",
                ReadCaption(platform, window, kCensusBuffer), want, Bytes);
    }
}

// The environment as the usage help reads it (windir): a value of any length comes back whole.
void EnvironmentCases(Results& results, Platform& platform, Desktop& desktop) {
    std::u16string mixed;
    while (mixed.size() < 4000) mixed += u"C:\\气泡 ";
    const struct {
        const char* name;
        std::u16string value;
    } values[] = {
        {"one character", u"x"},
        {"255 characters", std::u16string(255, u'a')},
        {"256 characters", std::u16string(256, u'b')},
        {"257 characters", std::u16string(257, u'c')},
        {"300 characters", std::u16string(300, u'd')},
        {"4000 characters, Chinese among them", mixed.substr(0, 4000)},
    };
    for (const auto& v : values) {
        desktop.SetEnvironment(u"TIPBALL_CONTRACT_VALUE", v.value);
        Compare(results, std::string("GetEnvironmentValue: ") + v.name,
                platform.GetEnvironmentValue(u"TIPBALL_CONTRACT_VALUE"), v.value, Units);
    }
    Compare(results, "GetEnvironmentValue: a variable that is not set",
            platform.GetEnvironmentValue(u"TIPBALL_CONTRACT_UNSET"), std::u16string(), Units);
}

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The demonstration's Notepad is found through this folder when windir is missing.
void WindowsFolderCases(Results& results, Platform& platform) {
    const std::u16string folder = platform.WindowsDirectory();
    const bool drive = folder.size() >= 3 && AsciiLower(folder[0]) >= u'a' &&
                       AsciiLower(folder[0]) <= u'z' && folder[1] == u':' && folder[2] == u'\\';
    results.Check("WindowsDirectory: a whole path from its drive, no backslash at its end",
                  drive && (folder.size() == 3 || folder.back() != u'\\'), Units(folder));
    const std::u16string windir = platform.GetEnvironmentValue(u"windir");
    if (windir.empty()) return;
    std::u16string a = folder, b = windir;
    for (char16_t& c : a) c = AsciiLower(c);
    for (char16_t& c : b) c = AsciiLower(c);
    results.Check("WindowsDirectory: the folder windir names", a == b,
                  Units(folder) + " and windir " + Units(windir));
}

// Counts what reaches the program's windows.
class Recorder final : public WindowEventHandler {
  public:
    void MouseMove(std::uint32_t lParam) override {
        moves.push_back(lParam);
        order += "tray ";
    }
    void TaskbarCreated() override { ++restarts; }
    void CloseRequested() override {
        ++closes;
        order += "close ";
    }
    void SessionEnding() override { CloseRequested(); }
    std::vector<std::uint32_t> moves;
    std::string order;  // what reached the program, in its order
    int restarts = 0;
    int closes = 0;
};

class FindByCaption final : public WindowVisitor {
  public:
    FindByCaption(Platform& platform, std::string_view caption)
        : platform(platform), caption(caption) {}
    void Visit(WindowId window) override {
        char text[64] = "";
        platform.GetWindowTextA(window, text, static_cast<int>(sizeof text));
        if (caption == text) found = window;
    }
    WindowId found = 0;

  private:
    Platform& platform;
    std::string_view caption;
};

std::string Moves(const std::vector<std::uint32_t>& moves) {
    std::string out = "[";
    for (const std::uint32_t m : moves) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "%s0x%X", out.size() > 1 ? " " : "",
                      static_cast<unsigned>(m));
        out += piece;
    }
    return out + "]";
}

// taskkill's WM_CLOSE and the session's end reach both windows; a logoff that is only asked
// about, or that is called off, ends nothing.
void EndRequestCases(Results& results, Desktop& desktop, Recorder& recorder, WindowId host,
                     WindowId app) {
    constexpr std::uint32_t kWmClose = 0x0010;
    constexpr std::uint32_t kWmQueryEndSession = 0x0011;
    constexpr std::uint32_t kWmEndSession = 0x0016;
    const struct {
        const char* name;
        std::uint32_t message;
        std::uint32_t wParam;
        std::uint32_t answer;
        int closes;
    } sends[] = {
        {"WM_CLOSE is a close", kWmClose, 0, 0, 1},
        {"WM_QUERYENDSESSION lets the session end and ends nothing", kWmQueryEndSession, 0, 1, 0},
        {"WM_ENDSESSION with TRUE is a close", kWmEndSession, 1, 0, 1},
        {"WM_ENDSESSION with FALSE, a logoff called off, is none", kWmEndSession, 0, 0, 0},
    };
    for (const auto& s : sends) {
        for (const auto& [which, window] :
             {std::pair{"host", host}, std::pair{"app window", app}}) {
            recorder.moves.clear();
            recorder.closes = 0;
            recorder.restarts = 0;
            const std::uint32_t answer =
                window != 0 ? desktop.Send(window, s.message, s.wParam, 0) : 0xFFFFFFFF;
            const std::string name = std::string("end request to the ") + which + ": " + s.name;
            results.Check(name,
                          answer == s.answer && recorder.closes == s.closes &&
                              recorder.moves.empty() && recorder.restarts == 0,
                          "answered " + std::to_string(answer) + ", " +
                              std::to_string(recorder.closes) + " closes, " +
                              std::to_string(recorder.moves.size()) + " tray events");
        }
    }
}

// The shell's posted tray callbacks and another program's posted WM_CLOSE wait in one queue:
// the pump hands them over in the order they came.
void PostedOrderCases(Results& results, Platform& platform, Desktop& desktop, Recorder& recorder,
                      WindowId host) {
    constexpr std::uint32_t kWmClose = 0x0010;
    for (const bool closeFirst : {true, false}) {
        recorder.order.clear();
        if (closeFirst) desktop.Post(host, kWmClose, 0, 0);
        desktop.PostTrayEvent(host, 0x201);  // WM_LBUTTONDOWN: the icon has no balloon
        if (!closeFirst) desktop.Post(host, kWmClose, 0, 0);
        platform.PumpMessages();
        const std::string want = closeFirst ? "close tray " : "tray close ";
        results.Check(std::string("posted: a tray callback posted ") +
                          (closeFirst ? "after" : "before") + " a WM_CLOSE is handled " +
                          (closeFirst ? "after" : "before") + " it",
                      recorder.order == want, "handled: " + recorder.order);
    }
}

void TrayCases(Results& results, Platform& platform, Desktop& desktop) {
    platform.CreateAppWindow(u"tipball contract app");
    Recorder recorder;
    const WindowId host = platform.CreateHostWindow(u"tipball contract host", recorder);
    FindByCaption finder(platform, "tipball contract app");
    platform.EnumWindows(finder);
    const WindowId app = finder.found;
    results.Check("the census finds the app window", app != 0 && app != host,
                  "no window has the app window's caption");
    const WindowId foreign = desktop.MakeForeignWindow(u"tipball contract other");

    NotifyRecord notify;
    notify.cbSize = static_cast<std::uint32_t>(record::kSize);
    notify.hWnd = host;
    notify.uID = kIconId;
    notify.uFlags = kNifMessage;
    notify.uCallbackMessage = kTrayCallbackMessage;
    notify.szTip = FixedWidthText(u"contract", record::kTipWidth);
    notify.szInfo = FixedWidthText(u"", record::kInfoWidth);
    notify.szInfoTitle = FixedWidthText(u"", record::kInfoTitleWidth);
    const NotifyRecordBytes bytes = ToAnsiRecord(notify, platform);
    // Whether a tray takes it does not matter: the sends below stand for the shell.
    static_cast<void>(platform.ShellNotifyIconA(kNimAdd, bytes));

    constexpr std::uint32_t kOtherMessage = 0x0400;  // WM_USER
    const struct {
        const char* name;
        WindowId window;
        std::uint32_t message;
        std::uint32_t lParam;
        std::vector<std::uint32_t> moves;
    } sends[] = {
        {"the callback to the host is a tray event", host, kTrayCallbackMessage, 0x405, {0x405}},
        {"a tray event keeps its whole lParam",
         host,
         kTrayCallbackMessage,
         0xABCD0404,
         {0xABCD0404}},
        {"another message to the host is none", host, kOtherMessage, 0x405, {}},
        {"the callback to the app window is none", app, kTrayCallbackMessage, 0x405, {}},
        {"the callback to another program's window is none",
         foreign,
         kTrayCallbackMessage,
         0x405,
         {}},
    };
    for (const auto& s : sends) {
        recorder.moves.clear();
        // As the shell sends a tray callback: wParam is the icon's identifier.
        if (s.window != 0) static_cast<void>(desktop.Send(s.window, s.message, kIconId, s.lParam));
        Compare(results, std::string("tray: ") + s.name, recorder.moves, s.moves, Moves);
    }
    results.Check("tray: no send is a close or a shell restart",
                  recorder.closes == 0 && recorder.restarts == 0,
                  std::to_string(recorder.closes) + " closes, " +
                      std::to_string(recorder.restarts) + " restarts");
    EndRequestCases(results, desktop, recorder, host, app);
    PostedOrderCases(results, platform, desktop, recorder, host);
    static_cast<void>(platform.ShellNotifyIconA(kNimDelete, bytes));
}

}  // namespace

std::vector<CaseResult> RunContract(Platform& platform, Desktop& desktop, unsigned codePage) {
    Results results(codePage);
    ConversionCases(results, platform, codePage);
    CaptionCases(results, platform, desktop, codePage);
    EnvironmentCases(results, platform, desktop);
    WindowsFolderCases(results, platform);
    TrayCases(results, platform, desktop);
    return std::move(results.list);
}

}  // namespace tipball::contract
