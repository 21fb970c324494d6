#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/Schedule.h"

// The search's schedules for the replay on the real program: what a run on the fake did, told
// in the terms the e2e harness can read back under Wine, and how each happening is tied to an
// event the harness sees.
namespace tipball::search {

// One shell call as the shell received it.
struct CallSeen {
    std::string message;  // "add", "modify" or "delete"
    // What the record carried: "balloon" (the request's), "usage", "demonstration", "error",
    // "icon only" (a re-add while the help is open), "no balloon" (flags without NIF_INFO: the
    // question whether the shell holds the icon).
    std::string record;
    bool answer = false;
    std::uint32_t ms = 0;  // when the shell carried it out (or answered it), from the start
};

// How the help's box closed: "ok" (the user's OK), "close" (a WM_CLOSE reached it) or "ended
// with the program" (which ended from inside the box's loop).
struct BoxSeen {
    std::string how;
    std::uint32_t ms = 0;  // from the start
};

// What a run did, as both worlds can tell it.
struct Outcome {
    std::string end;  // "exited", "returned" or "ran away"
    std::uint32_t exitCode = 0;
    std::vector<CallSeen> calls;
    bool clipboardWritten = false;
    int commandStarts = 0;  // the balloon's own click command, started
    int notepadStarts = 0;  // the demonstration's
    bool boxOpened = false;
    std::vector<BoxSeen> boxes;
    std::optional<std::string> clipboardText;  // what the program wrote last (UTF-8), if it did
    std::vector<std::uint32_t> iconsAtEnd;     // the ids of our icons the shell holds at the end
    std::uint32_t ms = 0;  // fake time from the start to the end, for the replay's choice
    // Posted messages of ours that waited in the queue behind another, "NEWER behind OLDER":
    // the program takes them oldest first, which only such a run shows (for the sample's
    // choice; not compared).
    std::vector<std::string> postedBehind;
};

bool SameFacts(const Outcome& a, const Outcome& b);

Outcome RunOnFake(const Schedule& schedule);

// Where the replay acts for one happening.
struct Anchor {
    enum class Kind {
        Start,      // before the program starts
        Windows,    // once the program's windows are there (its start wait)
        Call,       // while the stand-in holds the answer of the program's nth call of `message`
        Box,        // while the help's box is open
        Ok,         // the user's OK in the help's box (no happening)
        Clipboard,  // while the clipboard's owner (the stand-in) holds its WM_DESTROYCLIPBOARD
    };
    Kind kind = Kind::Start;
    std::uint32_t message = 0;
    int nth = 0;
    // Call: the stand-in holds the call before it carries it out (the happening comes before
    // the call took effect), not once it has.
    bool before = false;
};

struct OpenCall {
    std::uint32_t message = 0;
    int nth = 0;
    bool before = false;
    bool operator==(const OpenCall& o) const {
        return message == o.message && nth == o.nth && before == o.before;
    }
};

struct Step {
    Anchor anchor;
    // The happening, as the replay's version of the schedule holds it (one per step); for Ok
    // none.
    std::optional<Happening> happening;
    std::size_t number = 0;  // the happening's number in the schedule as drawn, from 1
    // The held calls under way when it comes, outermost first, each held before it was carried
    // out or once it was: the replay lets the others go.
    std::vector<OpenCall> open;
    std::size_t seq = 0;  // its place among what happened on the desktop
};

// A call's fault the stand-in plays: "refuse" an add or a delete, "takefalse" an add, "slow"
// (the call waits `ms` before it is carried out), "late" (an add answered FALSE and carried out
// `ms` later, or before that window's next call).
struct PlannedFault {
    std::uint32_t message = 0;
    int nth = 0;
    std::string rule;
    std::uint32_t ms = 0;
};

struct Replay {
    std::vector<Step> steps;
    std::vector<PlannedFault> faults;
    Schedule variant;  // the schedule as the replay plays it, on the fake
    Outcome outcome;   // the variant's run on the fake, the held answers taking no time
};

struct Export {
    Schedule schedule;
    Outcome outcome;
    std::optional<Replay> replay;  // none: dropped
    std::string dropped;           // why, for this schedule
    std::string category;          // why, in the words the export's counts use
};

// Runs the schedule on the fake, checks that timed happenings may move and that the replay's
// version of it gives the same facts; the plan the replay follows, or why there is none.
Export Prepare(const Schedule& schedule);

}  // namespace tipball::search
