#include "search/Facts.h"

#include <algorithm>
#include <limits>

#include "ExpectedTexts.h"
#include "ReadmeNumbers.h"

namespace tipball::search {
namespace {

using testing::Happened;
using K = Happened::Kind;
constexpr std::size_t kNone = Happened::kNone;

// user32's and the shell's numbers, as the documentation gives them.
constexpr std::uint32_t kWmMouseMove = 0x200;  // the callback message the record names
constexpr std::uint16_t kBalloonTimeout = 0x404;
constexpr std::uint16_t kBalloonUserClick = 0x405;

constexpr std::u16string_view kRequestCommand = u"x.exe";
constexpr std::u16string_view kNotepad = u"C:\\WINDOWS\\Notepad.exe";

std::uint32_t DisplayMs(const std::string& digits) {
    std::uint64_t value = 0;
    for (const char d : digits) {
        value = value * 10 + static_cast<std::uint64_t>(d - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return 0;
    }
    return value == 0 ? readme::kDefaultDisplayMs : static_cast<std::uint32_t>(value);
}

Balloon RequestBalloon(const Schedule& s) {
    const auto error = [](std::u16string_view text, const char* name) {
        return Balloon{std::u16string(expected::kErrorTitle),
                       std::u16string(text),
                       u"",
                       ShowState::ShowNormal,
                       readme::kErrorDisplayMs,
                       name};
    };
    Balloon b{u"T",
              u"text",
              u"",
              ShowState::ShowNormal,
              DisplayMs(s.displayTime),
              "the request's balloon"};
    switch (s.arguments) {
        case Arguments::BalloonWithCommand:
            b.command = kRequestCommand;
            break;
        case Arguments::BalloonWithHiddenCommand:
            b.command = kRequestCommand;
            b.show = ShowState::Hide;
            break;
        case Arguments::Usage:
            return {std::u16string(expected::kUsageTitle),
                    std::u16string(expected::kUsageText),
                    u"",
                    ShowState::ShowNormal,
                    readme::kUsageDisplayMs,
                    "the usage balloon"};
        case Arguments::SeparatorError:
            return error(expected::kSeparatorErrorText, "the separator error balloon");
        case Arguments::EmptyTextError:
            return error(expected::kEmptyTextErrorText, "the empty text error balloon");
        case Arguments::IconError:
            return error(expected::kIconErrorText, "the icon error balloon");
        case Arguments::BalloonWithIcon:
            b.name = "the balloon with a tray icon";
            break;
        default:
            break;
    }
    return b;
}

}  // namespace

bool DisplayTimeUsable(const std::string& digits) {
    return DisplayMs(digits) != 0;
}

std::string Ms(std::uint32_t since, std::uint32_t time) {
    return std::to_string(time - since) + " ms";
}

std::string Names(const std::vector<const OtherCopy*>& copies) {
    if (copies.empty()) return "no other copy";
    std::string out;
    for (const OtherCopy* c : copies) out += (out.empty() ? "" : " and ") + c->name;
    return out;
}

Facts::Facts(const Schedule& schedule, testing::FakePlatform& platform, const Run& run,
             const Surroundings& around)
    : schedule(schedule),
      platform(platform),
      run(run),
      t(platform.timeline),
      boxOpened(kNone),
      boxClosed(kNone),
      ended(kNone),
      appWindowCreated(kNone),
      around(around),
      closed(kNone),
      waitBegan(kNone) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == K::BoxOpened) {
            boxes.insert(t[i].window);
            if (boxOpened == kNone) boxOpened = i;
        }
        if (t[i].kind == K::BoxClosed && boxClosed == kNone) boxClosed = i;
        if (t[i].kind == K::Ended) ended = i;
        if (t[i].kind == K::AppWindowCreated) appWindowCreated = i;
        if (IsClose(t[i]) && closed == kNone) closed = i;
    }
    for (const OtherCopy& o : around.others) {
        if (o.started >= run.startSeq) newerCopies.insert(o.window);
    }
    // The texts as the shell gets them in this code page, look-alikes and question marks too:
    // how a record is known for the balloon it carries.
    const auto shown = [&platform](Balloon b) {
        b.title = platform.FromAnsi(platform.ToAnsi(b.title));
        b.text = platform.FromAnsi(platform.ToAnsi(b.text));
        return b;
    };
    request = shown(RequestBalloon(schedule));
    demonstration = shown({std::u16string(expected::kDemoTitle),
                           std::u16string(expected::kDemoText), std::u16string(kNotepad),
                           ShowState::ShowNormal, readme::kDemonstrationMs, "the demonstration"});
    final = boxOpened != kNone && schedule.arguments == Arguments::Usage ? demonstration : request;
    for (const testing::ShellCall& call : platform.shellCalls) {
        records.push_back(testing::ReadRecord(call.record, platform));
    }
    const std::size_t firstAdd = FirstAdd(nullptr);
    if (appWindowCreated != kNone) {
        for (std::size_t i = appWindowCreated; i < t.size() && i < firstAdd; ++i) {
            if (t[i].kind == K::CensusBegins && waitBegan == kNone) waitBegan = i;
            if (t[i].kind == K::Slept && waitBegan != kNone) waited = true;
        }
    }
    FindDecisive();
}

void Facts::FindDecisive() {
    const std::size_t until = std::min(platform.endDecidedAt, t.size());
    const std::size_t firstAdd = FirstAdd(nullptr);
    const std::size_t demoAdd = FirstAdd(&demonstration);
    const Balloon* current = &request;
    // From the click on the usage balloon until the demonstration's add: the help runs, and
    // only a close counts.
    bool help = false;
    bool sawNewer = false;
    // The hold's end decides too: a pump after the display time ran out is the hold's last, and
    // the next delete the program makes of its own, outside any other call, is its final one
    // (what that pump dispatched, a restart's add among it, comes first). What reaches the
    // program from then on comes after the decision and changes nothing.
    std::size_t holdStart = FirstAddEnd(&request);
    bool holdOver = false;
    std::size_t decidedBefore = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Happened& h = t[i];
        if (help && i == demoAdd) {
            help = false;
            current = &demonstration;
            holdStart = FirstAddEnd(&demonstration);
        }
        if (holdOver && h.kind == K::ShellCallBegins && h.depth == 0 && h.message == kNimDelete) {
            decisive.push_back({Decisive::What::HoldOver, i, current});
            break;
        }
        if (i >= until) break;
        // What that last pump dispatched decided instead: the hold never resumes (a click on the
        // usage balloon opens the help from inside it).
        if (decisive.size() > decidedBefore) holdOver = false;
        decidedBefore = decisive.size();
        if (!help && h.kind == K::Pumped && holdStart != kNone && i > holdStart &&
            h.time - t[holdStart].time >= current->displayMs) {
            holdOver = true;
        }
        if (IsClose(h)) {
            decisive.push_back({Decisive::What::Close, i, current});
        } else if (IsTrayCallback(h) && !help) {
            const auto code = static_cast<std::uint16_t>(h.lParam & 0xFFFF);
            if (code == kBalloonUserClick) {
                decisive.push_back({Decisive::What::Click, i, current});
                if (current == &request && schedule.arguments == Arguments::Usage) help = true;
            } else if (code == kBalloonTimeout) {
                decisive.push_back({Decisive::What::Gone, i, current});
            }
        } else if (h.kind == K::CensusBegins) {
            sawNewer = false;
        } else if (h.kind == K::ForeignCaptionRead && Newer(h.window)) {
            sawNewer = true;
        } else if (h.kind == K::CensusEnds && sawNewer && firstAdd != kNone && i > firstAdd) {
            decisive.push_back({Decisive::What::NewerCopy, i, current});
        }
    }
}

bool Facts::Mine(std::size_t shellCall) const {
    return records[shellCall].hWnd == platform.hostWindow;
}

std::vector<const OtherCopy*> CountedBy(const std::vector<Happened>& t, std::size_t censusBegins,
                                        const Surroundings& around) {
    std::vector<const OtherCopy*> counted;
    for (std::size_t i = censusBegins + 1; i < t.size() && t[i].kind != K::CensusEnds; ++i) {
        if (t[i].kind != K::ForeignCaptionRead) continue;
        for (const OtherCopy& o : around.others) {
            if (o.window != t[i].window) continue;
            if (std::find(counted.begin(), counted.end(), &o) == counted.end())
                counted.push_back(&o);
            break;
        }
    }
    return counted;
}

std::vector<const OtherCopy*> Facts::Counted(std::size_t censusBegins) const {
    return CountedBy(t, censusBegins, around);
}

bool Facts::Ours(WindowId window) const {
    return window != 0 && (window == platform.hostWindow || window == platform.appWindow ||
                           boxes.count(window) != 0);
}

bool Facts::IsClose(const Happened& h) const {
    if (h.kind != K::Delivered) return false;
    if (h.window != platform.hostWindow && h.window != platform.appWindow) return false;
    return h.message == testing::kWmClose || (h.message == testing::kWmEndSession && h.wParam != 0);
}

bool Facts::CloseComing(const Happened& h) const {
    if ((h.kind != K::Delivered && h.kind != K::Posted) || !Ours(h.window)) return false;
    return h.message == testing::kWmClose || (h.message == testing::kWmEndSession && h.wParam != 0);
}

bool Facts::IsTrayCallback(const Happened& h) const {
    return h.kind == K::Delivered && h.window != 0 && h.window == platform.hostWindow &&
           h.message == kWmMouseMove;
}

bool Facts::Carries(std::size_t shellCall, const Balloon& b) const {
    const testing::ShellRecord& r = records[shellCall];
    return (r.uFlags & kNifInfo) != 0 && r.infoTitle == b.title && r.info == b.text;
}

bool Facts::CarriesABalloon(std::size_t shellCall) const {
    const testing::ShellRecord& r = records[shellCall];
    return (r.uFlags & kNifInfo) != 0 && !r.info.empty();
}

bool Facts::Accepted(const Balloon& b) const {
    for (std::size_t i = 0; i < platform.shellCalls.size(); ++i) {
        const testing::ShellCall& c = platform.shellCalls[i];
        if (c.message == kNimAdd && c.tookEffect && Mine(i) && Carries(i, b)) return true;
    }
    return false;
}

bool Facts::Told(const Balloon& b) const {
    // An add answered TRUE tells. A modify or a delete answered TRUE says only that an icon of
    // ours was up: it tells when every icon of ours the shell could hold then carries that
    // balloon, that is every add made since the shell last held none (a restart, or a delete
    // it answered).
    std::vector<std::size_t> couldHold;
    for (const Happened& h : t) {
        if (h.kind == K::ShellRestarted) couldHold.clear();
        if (h.kind != K::ShellCallBegins || h.index == kNone) continue;
        const testing::ShellCall& c = platform.shellCalls[h.index];
        if (c.message == kNimAdd) {
            if (c.answer && Carries(h.index, b)) return true;
            couldHold.push_back(h.index);
            continue;
        }
        if (!c.answer) continue;
        if (!couldHold.empty() && std::all_of(couldHold.begin(), couldHold.end(),
                                              [&](std::size_t add) { return Carries(add, b); })) {
            return true;
        }
        if (c.message == kNimDelete) couldHold.clear();
    }
    return false;
}

std::size_t Facts::Report(std::uint16_t code, const Balloon& b, std::size_t before) const {
    for (std::size_t i = 0; i < std::min(before, t.size()); ++i) {
        const Happened& h = t[i];
        if (h.kind == K::Delivered && h.index != kNone && (h.lParam & 0xFFFF) == code &&
            Carries(h.index, b)) {
            return i;
        }
    }
    return kNone;
}

std::size_t Facts::FirstAddEnd(const Balloon* b) const {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != K::ShellCallEnds || t[i].message != kNimAdd) continue;
        if (b && !Carries(t[i].index, *b)) continue;
        return i;
    }
    return kNone;
}

std::size_t Facts::FirstAdd(const Balloon* b) const {
    // By its start: a call that the program ends inside never returns.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != K::ShellCallBegins || t[i].message != kNimAdd) continue;
        if (t[i].index == kNone || (b && !Carries(t[i].index, *b))) continue;
        return i;
    }
    return kNone;
}

std::size_t Facts::Count(K kind) const {
    return static_cast<std::size_t>(
        std::count_if(t.begin(), t.end(), [kind](const Happened& h) { return h.kind == kind; }));
}

std::string Facts::Culprit(std::size_t at) const {
    std::vector<std::uint32_t> open;
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < std::min(at, t.size()); ++i) {
        if (t[i].kind == K::HappeningBegins) open.push_back(t[i].message);
        if (t[i].kind == K::HappeningEnds && !open.empty()) {
            last = open.back();
            open.pop_back();
        }
    }
    if (!open.empty()) return "during " + Name(open.back());
    if (last != 0) return "after " + Name(last);
    return "with no happening before it";
}

std::string Facts::Fired() const {
    std::string out;
    std::set<std::uint32_t> named;  // a happening over a run of calls is named once
    for (const Happened& h : t) {
        if (h.kind != K::HappeningBegins || !named.insert(h.message).second) continue;
        out += (out.empty() ? "" : "; ") + Name(h.message);
    }
    return out.empty() ? "no happening came" : "happenings that came: " + out;
}

std::string Facts::Name(std::uint32_t number) const {
    return Describe(schedule.happenings[number - 1], number);
}

}  // namespace tipball::search
