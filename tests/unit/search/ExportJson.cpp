// The export's JSON pieces: a schedule with every field and the fake's facts.
#include "search/ExportJson.h"

#include <sstream>

#include "platform/ShellNumbers.h"
#include "search/Vocabulary.h"

namespace tipball::search {

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

namespace {

const char* Bool(bool value) {
    return value ? "true" : "false";
}

}  // namespace

const char* AnchorName(Anchor::Kind k) {
    switch (k) {
        case Anchor::Kind::Start:
            return "start";
        case Anchor::Kind::Windows:
            return "windows";
        case Anchor::Kind::Call:
            return "call";
        case Anchor::Kind::Box:
            return "box";
        case Anchor::Kind::Ok:
            return "ok";
        case Anchor::Kind::Clipboard:
            return "clipboard";
    }
    return "";
}

std::string HappeningJson(const Happening& h) {
    std::ostringstream o;
    const Trigger& t = h.when;
    o << "{\"kind\": " << Quote(Name(h.kind)) << ", \"when\": {\"kind\": " << Quote(Name(t.kind))
      << ", \"at\": " << t.at << ", \"message\": " << Quote(CallName(t.message))
      << ", \"nth\": " << t.nth << ", \"runs\": " << t.runs
      << ", \"after_effect\": " << Bool(t.afterEffect) << ", \"position\": " << t.position
      << "}, \"code\": " << h.code << ", \"ms\": " << h.ms << ", \"to_host\": " << Bool(h.toHost)
      << ", \"box_first\": " << Bool(h.boxFirst) << ", \"ends\": " << Bool(h.ends) << "}";
    return o.str();
}

std::string ScheduleJson(const Schedule& s) {
    std::ostringstream o;
    std::ostringstream text;
    text << s;
    o << "{\"code_page\": " << s.codePage << ", \"arguments\": " << Quote(Name(s.arguments))
      << ", \"display_time\": " << Quote(s.displayTime)
      << ", \"click_start\": " << Quote(Name(s.clickStart))
      << ", \"clipboard_held\": " << Bool(s.clipboardHeld)
      << ", \"tray_missing\": " << Bool(s.trayMissing) << ", \"box_ok_after\": " << s.boxOkAfter
      << ", \"clock_start\": " << s.clockStart << ", \"happenings\": [";
    for (std::size_t i = 0; i < s.happenings.size(); ++i) {
        o << (i ? ", " : "") << HappeningJson(s.happenings[i]);
    }
    o << "], \"text\": " << Quote(text.str()) << "}";
    return o.str();
}

std::string OutcomeJson(const Outcome& f) {
    std::ostringstream o;
    o << "{\"end\": " << Quote(f.end) << ", \"exit_code\": " << f.exitCode << ", \"calls\": [";
    for (std::size_t i = 0; i < f.calls.size(); ++i) {
        const CallSeen& c = f.calls[i];
        o << (i ? ", " : "") << "{\"message\": " << Quote(c.message)
          << ", \"record\": " << Quote(c.record) << ", \"answer\": " << Bool(c.answer)
          << ", \"ms\": " << c.ms << "}";
    }
    o << "], \"clipboard_written\": " << Bool(f.clipboardWritten)
      << ", \"command_starts\": " << f.commandStarts << ", \"notepad_starts\": " << f.notepadStarts
      << ", \"box_opened\": " << Bool(f.boxOpened) << ", \"boxes\": [";
    for (std::size_t i = 0; i < f.boxes.size(); ++i) {
        o << (i ? ", " : "") << "{\"how\": " << Quote(f.boxes[i].how)
          << ", \"ms\": " << f.boxes[i].ms << "}";
    }
    o << "], \"clipboard_text\": " << (f.clipboardText ? Quote(*f.clipboardText) : "null")
      << ", \"icons_at_end\": [";
    for (std::size_t i = 0; i < f.iconsAtEnd.size(); ++i) o << (i ? ", " : "") << f.iconsAtEnd[i];
    o << "], \"ms\": " << f.ms << ", \"posted_behind\": [";
    for (std::size_t i = 0; i < f.postedBehind.size(); ++i) {
        o << (i ? ", " : "") << Quote(f.postedBehind[i]);
    }
    o << "]}";
    return o.str();
}

}  // namespace tipball::search
