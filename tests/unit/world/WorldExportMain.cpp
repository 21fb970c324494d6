// world_export CODEPAGE
// Runs the worlds of several copies that the end-to-end tests replay with real processes (each
// later copy started while the stand-in holds a call of the one before it), each on the fake in
// that code page, and prints them with each copy's facts as one JSON document: its argument
// string, what its start is tied to, its exit code and its shell calls with their answers.
//
// world_export --draw COUNT SEED CODEPAGE OUT.json [INDEX]
// world_export --enumerated CODEPAGE OUT.json [INDEX]
// Draws COUNT worlds from SEED with the copies search's generator, or takes the copies
// enumeration's worlds, runs each on the fake and writes each with its facts and the replay's
// plan, or why there is none (tests/e2e/world_replay.py); prints how many were kept and why the
// others were dropped. With INDEX, only that world.
#include <rapidcheck.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "platform/ShellNumbers.h"
#include "world/Build.h"
#include "world/CopiesEnumeration.h"
#include "world/World.h"
#include "world/WorldGenerate.h"
#include "world/WorldReplay.h"

namespace {

using tipball::search::Arguments;
using tipball::world::Copy;
using tipball::world::CopyStart;
using tipball::world::World;

struct Named {
    const char* name;
    World world;
    // For each later copy: the call of the copy before it that its start is tied to.
    std::vector<const char*> ties;
};

CopyStart During(std::size_t by, std::uint32_t message) {
    CopyStart s;
    s.tied = true;
    s.by = by;
    s.when = tipball::world::InCall(message, 1, true);
    return s;
}

std::string Quoted(const std::u16string& text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') out += '\\';
        out += static_cast<char>(c);  // the worlds' argument strings are ASCII
    }
    return out + "\"";
}

// Which of the shell's calls of that kind, counted over every copy, is the first of that copy's:
// the one the stand-in holds while the next copy starts.
int TiedNth(const tipball::world::WorldRun& run, std::size_t copy, const std::string& kind) {
    int nth = 0;
    for (const auto& call : run.desktop->shellCalls) {
        if (tipball::search::CallName(call.message) != kind) continue;
        ++nth;
        if (tipball::testing::Uint32At(call.record, tipball::record::kHWnd) ==
            run.copies[copy].platform->hostWindow) {
            return nth;
        }
    }
    return 0;
}

bool ParseNumber(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text != '\0' && *end == '\0';
}

bool KnownCodePage(std::uint64_t cp) {
    return cp == 936 || cp == 1252 || cp == 65001;
}

// The plans of drawn or enumerated worlds, one JSON document.
int Plans(int argc, char** argv) {
    const bool drawn = std::string(argv[1]) == "--draw";
    std::uint64_t count = 0, seed = 0, codePage = 0, only = 0;
    const int fixed = drawn ? 6 : 4;
    const bool ok = (argc == fixed || argc == fixed + 1) &&
                    (!drawn || (ParseNumber(argv[2], count) && ParseNumber(argv[3], seed))) &&
                    ParseNumber(argv[fixed - 2], codePage) && KnownCodePage(codePage) &&
                    (argc == fixed || ParseNumber(argv[fixed], only));
    if (!ok) {
        std::cerr << "usage: world_export --draw COUNT SEED CODEPAGE OUT.json [INDEX]\n"
                     "       world_export --enumerated CODEPAGE OUT.json [INDEX]\n";
        return 2;
    }
    std::ofstream out(argv[fixed - 1], std::ios::binary);
    if (!out) {
        std::cerr << "world_export: cannot write " << argv[fixed - 1] << "\n";
        return 1;
    }
    std::vector<std::pair<std::string, World>> worlds;
    const unsigned cp = static_cast<unsigned>(codePage);
    if (drawn) {
        const rc::Gen<World> generator = tipball::world::Worlds(cp);
        // Each code page draws its own worlds.
        rc::Random random(seed ^ (codePage * 0x9E3779B97F4A7C15ull));
        for (std::size_t index = 0; index < count; ++index) {
            const rc::Random mine = random.split();
            if (argc == fixed + 1 && index != only) continue;
            worlds.push_back({"draw:" + std::to_string(seed) + ":" + std::to_string(index) + ":" +
                                  std::to_string(cp),
                              generator(mine).value()});
        }
    } else {
        const auto all = tipball::world::EnumeratedWorlds(cp);
        for (std::size_t index = 0; index < all.size(); ++index) {
            if (argc == fixed + 1 && index != only) continue;
            worlds.push_back(
                {"enum:" + std::to_string(index) + ":" + std::to_string(cp), all[index].world});
        }
    }
    std::size_t kept = 0;
    std::map<std::string, std::size_t> reasons;
    out << "{\"code_page\": " << cp << ", \"worlds\": [\n";
    for (std::size_t i = 0; i < worlds.size(); ++i) {
        const tipball::world::WorldExport e = tipball::world::PrepareWorld(worlds[i].second);
        out << (i ? ",\n" : "") << tipball::world::Json(e, worlds[i].first);
        if (e.plan) {
            ++kept;
        } else {
            ++reasons[e.category];
        }
    }
    out << "\n]}\n";
    std::cout << "world export, code page " << cp << ": " << worlds.size() << " worlds, " << kept
              << " kept, " << worlds.size() - kept << " dropped\n";
    for (const auto& [reason, n] : reasons) std::cout << "  " << n << " x " << reason << "\n";
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "--draw" || std::string(argv[1]) == "--enumerated")) {
        return Plans(argc, argv);
    }
    const unsigned codePage = argc == 2 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
    if (codePage != 936 && codePage != 1252 && codePage != 65001) {
        std::cerr << "usage: world_export CODEPAGE(936|1252|65001)\n";
        return 2;
    }
    using tipball::world::Road;
    const Named worlds[] = {
        {"a newer copy started as the older one's balloon went up",
         {codePage,
          1000,
          {{Road(Arguments::Balloon, "9000"), {}},
           {Road(Arguments::Balloon, "1000"), During(0, tipball::kNimAdd)}},
          {}},
         {"add"}},
        {"a newer copy started during the older one's final delete",
         {codePage,
          1000,
          {{Road(Arguments::Balloon, "1000"), {}},
           {Road(Arguments::Balloon, "1000"), During(0, tipball::kNimDelete)}},
          {}},
         {"delete"}},
        {"three copies, each started as the one before showed its balloon",
         {codePage,
          1000,
          {{Road(Arguments::Balloon, "9000"), {}},
           {Road(Arguments::Balloon, "9000"), During(0, tipball::kNimAdd)},
           {Road(Arguments::Balloon, "1000"), During(1, tipball::kNimAdd)}},
          {}},
         {"add", "add"}},
    };
    std::cout << "[";
    bool first = true;
    for (const Named& n : worlds) {
        const tipball::world::WorldRun run = tipball::world::RunWorld(n.world);
        std::cout << (first ? "" : ",") << "\n{\"name\": \"" << n.name << "\", \"copies\": [";
        first = false;
        for (std::size_t i = 0; i < run.copies.size(); ++i) {
            const auto& c = run.copies[i];
            std::cout << (i ? ", " : "") << "{\"arguments\": "
                      << Quoted(tipball::search::ArgumentString(n.world.copies[i].schedule))
                      << ", \"tied_to\": "
                      << (i == 0 ? "null" : "\"" + std::string(n.ties[i - 1]) + "\"")
                      << ", \"tied_nth\": " << (i == 0 ? 0 : TiedNth(run, i - 1, n.ties[i - 1]))
                      << ", \"started\": " << (c.started ? "true" : "false")
                      << ", \"exit_code\": " << c.run.exitCode << ", \"calls\": [";
            bool firstCall = true;
            for (const auto& call : run.desktop->shellCalls) {
                if (tipball::testing::Uint32At(call.record, tipball::record::kHWnd) !=
                    c.platform->hostWindow) {
                    continue;
                }
                std::cout << (firstCall ? "" : ", ") << "[\""
                          << tipball::search::CallName(call.message) << "\", "
                          << (call.answer ? "true" : "false") << "]";
                firstCall = false;
            }
            std::cout << "]}";
        }
        std::cout << "]}";
    }
    std::cout << "\n]\n";
    return 0;
}
