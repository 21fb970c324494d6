// Opposite src/platform/win32/ClipboardAndEnvironment.cpp: the clipboard and the environment.
#include "fake/FakePlatform.h"

namespace tipball::testing {

bool FakePlatform::SetClipboardText(WindowId owner, const std::string& ansiText,
                                    std::u16string_view unicodeText) {
    Enter("clipboard");
    calls.push_back("clipboard");
    Log({Happened::Kind::ClipboardOpened, now});
    // Held by another program, it never opens: nothing is emptied, nothing sent to us.
    if (clipboardFails) return false;
    Log({Happened::Kind::ClipboardEmptied, now});
    // Emptying it waits for its owner, and a message sent to us meanwhile is handled inside
    // that wait, before the text is placed.
    if (whileClipboardOpen) whileClipboardOpen();
    Turn();
    clipboardWrites.push_back({owner, ansiText, std::u16string(unicodeText)});
    Log({Happened::Kind::ClipboardWritten, now});
    return true;
}

std::u16string FakePlatform::GetEnvironmentValue(std::u16string_view name) {
    Enter("environment");
    auto found = environment.find(std::u16string(name));
    return found == environment.end() ? std::u16string() : found->second;
}

}  // namespace tipball::testing
