// The launcher's command line: [--kill] [--show N] [--cwd DIR] [--env NAME=VALUE]... PLANFILE
// RESULTFILE [TIMEOUT_MS]
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LaunchOptions {
    bool kill = false;
    bool setShow = false;
    std::uint32_t show = 0;  // wShowWindow for every child, when setShow
    std::wstring cwd;        // empty: the launcher's own
    // Set in the launcher's environment, which every child inherits: Wine sets some variables
    // (windir) for the first Windows process whatever the Unix environment says.
    std::vector<std::pair<std::wstring, std::wstring>> env;
    std::wstring plan, result;
    std::uint32_t timeoutMs = 30000;
};

// args as CommandLineArgs gives them, argv[0] first; false on bad usage.
bool ParseOptions(const std::vector<std::wstring>& args, LaunchOptions& options);
