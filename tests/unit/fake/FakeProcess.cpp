// Opposite src/platform/win32/Process.cpp: our own process and the one a click starts.
#include "fake/FakePlatform.h"

namespace tipball::testing {

std::u16string FakePlatform::CommandLine() {
    Enter("command line");
    return commandLine;
}

std::uint32_t FakePlatform::ModuleInstance() {
    Enter("module instance");
    return kModuleInstance;
}

bool FakePlatform::StartProcess(std::u16string_view commandLine, ShowState show) {
    Log({Happened::Kind::StartTried, now});  // a start that throws was tried all the same
    Enter("start");
    calls.push_back("start");
    started.push_back({std::u16string(commandLine), show});
    timeline.back().index = started.size() - 1;
    return !startFails;
}

void FakePlatform::EndProcess(std::uint32_t exitCode) {
    calls.push_back("end " + std::to_string(exitCode));
    Log({Happened::Kind::Ended, now, exitCode});
    endDecidedAt = timeline.size() - 1;
    // The last shell call begun, when it is a delete: the one made once the program had decided.
    for (std::size_t i = timeline.size(); i-- > 0;) {
        const Happened& h = timeline[i];
        if (h.kind != Happened::Kind::ShellCallBegins) continue;
        if (h.message == kNimDelete) endDecidedAt = i;
        break;
    }
    throw ProcessEnded{exitCode};
}

}  // namespace tipball::testing
