// Opposite src/platform/win32/Tray.cpp: the shell, the icons it holds and what it sends.
#include <algorithm>

#include "fake/FakePlatform.h"

namespace tipball::testing {

std::uint32_t Uint32At(const NotifyRecordBytes& record, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | record[offset + static_cast<std::size_t>(i)];
    return value;
}

void FakePlatform::TrayEventAt(std::uint32_t time, std::uint32_t lParam) {
    At(time, [this, lParam] { DeliverTrayEvent(lParam); });
}

void FakePlatform::ShellRestartAt(std::uint32_t time) {
    At(time, [this] { DeliverShellRestart(); });
}

void FakePlatform::DeliverShellRestart(bool queued) {
    calls.push_back("shell restart");
    iconsUp.clear();
    desktop.heldBy.clear();
    desktop.lateAddsPending.clear();  // what the old shell had still to do dies with it
    if (desktop.shellChanged) desktop.shellChanged();
    Log({Happened::Kind::ShellRestarted, now});
    // The new shell broadcasts TaskbarCreated to every top-level window.
    const std::vector<FakeWindow> all = windows;
    for (const FakeWindow& window : all) {
        if (!IsOurs(window.id)) {
            // Another copy hears it where it next takes sent messages.
            if (desktop.turns) desktop.turns->NotifyOther(window.id, kTaskbarCreated, 0, 0);
            continue;
        }
        if (queued) {
            PostWindowMessage(window.id, kTaskbarCreated, 0, 0);
        } else {
            SendWindowMessage(window.id, kTaskbarCreated, 0, 0);
        }
    }
}

void FakePlatform::DeliverTrayEvent(std::uint32_t lParam) {
    // The shell sends what the record asked for; with no such record there is nothing to send.
    const auto named =
        std::find_if(shellCalls.rbegin(), shellCalls.rend(), [this](const ShellCall& c) {
            return (Uint32At(c.record, record::kUFlags) & kNifMessage) != 0 &&
                   Uint32At(c.record, record::kHWnd) == hostWindow;
        });
    if (named == shellCalls.rend()) return;
    SendWindowMessage(Uint32At(named->record, record::kHWnd),
                      Uint32At(named->record, record::kUCallbackMessage),
                      Uint32At(named->record, record::kUID), lParam);
}

void FakePlatform::ShellNotifies(std::uint32_t lParam, bool handledAtNextPump) {
    for (auto& [key, held] : desktop.heldBy) {
        if (key.first != hostWindow) continue;  // another copy's icon
        const NotifyRecordBytes& bytes = shellCalls[held.first].record;
        if ((Uint32At(bytes, record::kUFlags) & kNifMessage) == 0) continue;
        const std::uint32_t code = lParam & 0xFFFF;
        if (code >= 0x402 && code <= 0x405) {
            if (!held.second) continue;
            if (code != 0x402) held.second = false;  // hidden, timed out or clicked: it is gone
        }
        const std::size_t add = held.first;
        const std::uint32_t message = Uint32At(bytes, record::kUCallbackMessage);
        if (handledAtNextPump) {
            // Posted: it waits in our queue behind what was posted before it.
            posted.push_back({key.first, message, key.second, lParam, add});
        } else {
            Log({Happened::Kind::Delivered, now, message, key.first, key.second, lParam, add});
            SendTo(key.first, message, key.second, lParam);
        }
        return;
    }
}

int FakePlatform::Adds() const {
    return Calls(kNimAdd);
}

int FakePlatform::Deletes() const {
    return Calls(kNimDelete);
}

int FakePlatform::Calls(std::uint32_t message) const {
    return static_cast<int>(
        std::count_if(shellCalls.begin(), shellCalls.end(),
                      [message](const ShellCall& c) { return c.message == message; }));
}

bool FakePlatform::ShellNotifyIconA(std::uint32_t message, const NotifyRecordBytes& record) {
    const char* name = message == kNimAdd      ? "add"
                       : message == kNimModify ? "modify"
                       : message == kNimDelete ? "delete"
                                               : "notify";
    Enter(name);
    calls.push_back(name);
    Happened begins{Happened::Kind::ShellCallBegins, now, message};
    begins.depth = static_cast<int>(callsUnderWay.size());
    Log(begins);
    // The shell takes our calls in the order we make them: one made while another waits (from a
    // message handled meanwhile) comes after it, so the one it waits for is carried out first.
    for (PendingCall* outer : callsUnderWay) {
        if (!outer->carriedOut) CarryOut(*outer);
    }
    PendingCall call{message, record, timeline.size() - 1};
    callsUnderWay.push_back(&call);
    struct UnderWay {
        std::vector<PendingCall*>& calls;
        ~UnderWay() { calls.pop_back(); }
    } underWay{callsUnderWay};
    // The busy shell finishes what it still had to do before it takes this call.
    TakeLateAdds(true);
    if (whileShellCall && whileShellCallRuns == During::BeforeEffect) whileShellCall(message);
    if (aroundShellCall) aroundShellCall(message, During::BeforeEffect);
    // While it waits for the shell's answer the thread takes messages sent to it.
    Turn();
    TakeNotified();
    if (!call.carriedOut) CarryOut(call);
    if (whileShellCall && whileShellCallRuns == During::AfterEffect) whileShellCall(message);
    if (aroundShellCall) aroundShellCall(message, During::AfterEffect);
    Turn();
    TakeNotified();
    Happened ends{Happened::Kind::ShellCallEnds, now, message};
    ends.index = call.index;
    ends.depth = begins.depth;
    Log(ends);
    if (endAtAdd && message == kNimAdd) EndProcess(0);
    return shellCalls[call.index].answer;
}

void FakePlatform::CarryOut(PendingCall& call) {
    call.carriedOut = true;
    const std::uint32_t message = call.message;
    const auto key =
        std::make_pair(Uint32At(call.record, record::kHWnd), Uint32At(call.record, record::kUID));
    const auto held = std::find(iconsUp.begin(), iconsUp.end(), key);
    const auto heldAdd = desktop.heldBy.find(key);
    const std::size_t heldBefore =
        heldAdd == desktop.heldBy.end() ? ShellCall{}.heldAdd : heldAdd->second.first;
    bool answer = false;
    bool tookEffect = false;
    bool late = false;
    if (message == kNimAdd) {
        if (refuseAdds > 0) {
            --refuseAdds;
        } else if (lateAdds > 0) {
            --lateAdds;
            late = true;
        } else if (held == iconsUp.end()) {
            iconsUp.push_back(key);
            tookEffect = true;
            answer = takeAddsButFail == 0;
            if (takeAddsButFail > 0) --takeAddsButFail;
        }
    } else if (message == kNimModify) {
        answer = held != iconsUp.end();
    } else if (message == kNimDelete) {
        if (refuseDeletes > 0) {
            --refuseDeletes;
        } else if (held != iconsUp.end()) {
            iconsUp.erase(held);
            desktop.heldBy.erase(key);
            answer = true;
            tookEffect = true;
        }
    }
    // Recorded as the call takes effect: what the shell does afterwards comes after it.
    shellCalls.push_back({message, call.record, now, answer, tookEffect, heldBefore});
    call.index = shellCalls.size() - 1;
    timeline[call.begunAt].index = call.index;
    if (tookEffect && message == kNimAdd) Hold(key, call.index);
    if (tookEffect && desktop.shellChanged) desktop.shellChanged();
    if (late) desktop.lateAddsPending.push_back({key, call.index, now + lateAddDelay});
}

void FakePlatform::Hold(std::pair<WindowId, std::uint32_t> key, std::size_t shellCall) {
    const NotifyRecordBytes& bytes = shellCalls[shellCall].record;
    // A balloon shows when the record carries one with a text; an empty text shows none.
    const bool balloon =
        (Uint32At(bytes, record::kUFlags) & kNifInfo) != 0 && bytes[record::kSzInfo] != 0;
    desktop.heldBy[key] = {shellCall, balloon};
    mostIconsHeld = std::max(mostIconsHeld, iconsUp.size());
}

void FakePlatform::TakeLateAdds(bool all) {
    while (!desktop.lateAddsPending.empty()) {
        const FakeDesktop::LateAdd add = desktop.lateAddsPending.front();
        if (!all && static_cast<std::int32_t>(now - add.due) < 0) return;
        desktop.lateAddsPending.erase(desktop.lateAddsPending.begin());
        // Carried out as any add: refused when the shell holds that icon already.
        if (std::find(iconsUp.begin(), iconsUp.end(), add.key) != iconsUp.end()) continue;
        iconsUp.push_back(add.key);
        shellCalls[add.shellCall].tookEffect = true;
        Hold(add.key, add.shellCall);
        Happened taken{Happened::Kind::LateAddTaken, now};
        taken.index = add.shellCall;
        Log(taken);
        if (desktop.shellChanged) desktop.shellChanged();
    }
}

IconId FakePlatform::LoadImageA(std::uint32_t instance, const std::string& name, std::uint32_t type,
                                int width, int height, std::uint32_t flags) {
    Enter("load image");
    imageLoads.push_back({instance, name, type, width, height, flags});
    if (whileImageLoads) whileImageLoads();
    Turn();
    auto found = icons.find(name);
    return found == icons.end() ? 0 : found->second;
}

}  // namespace tipball::testing
