// world_export --named CODEPAGE OUT.json
// world_export --draw COUNT SEED CODEPAGE OUT.json [INDEX]
// world_export --enumerated CODEPAGE OUT.json [INDEX]
// Worlds of several copies for the replay with real processes (tests/e2e/world_replay.py): the
// hand-written worlds the end-to-end tests replay, COUNT worlds drawn from SEED with the copies
// search's generator, or the copies enumeration's. Runs each on the fake desktop in that code
// page and writes each with every copy's facts and the replay's plan, or why there is none, as
// one JSON document; prints how many were kept and why the others were dropped. With INDEX,
// only that world.
#include <rapidcheck.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/ShellNumbers.h"
#include "world/Build.h"
#include "world/CopiesEnumeration.h"
#include "world/Generate.h"
#include "world/World.h"
#include "world/WorldReplay.h"

namespace {

using tipball::search::Arguments;
using tipball::world::CopyStart;
using tipball::world::Road;
using tipball::world::World;

constexpr int kUsage = 2;

CopyStart During(std::size_t by, std::uint32_t message) {
    CopyStart s;
    s.tied = true;
    s.by = by;
    s.when = tipball::world::InCall(message, 1, true);
    return s;
}

// The hand-written worlds: each later copy started during a call of the one before it.
std::vector<std::pair<std::string, World>> Named(unsigned codePage) {
    return {
        {"a newer copy started as the older one's balloon went up",
         {codePage,
          1000,
          {{Road(Arguments::Balloon, "9000"), {}},
           {Road(Arguments::Balloon, "1000"), During(0, tipball::kNimAdd)}},
          {}}},
        {"a newer copy started during the older one's final delete",
         {codePage,
          1000,
          {{Road(Arguments::Balloon, "1000"), {}},
           {Road(Arguments::Balloon, "1000"), During(0, tipball::kNimDelete)}},
          {}}},
        {"three copies, each started as the one before showed its balloon",
         {codePage,
          1000,
          {{Road(Arguments::Balloon, "9000"), {}},
           {Road(Arguments::Balloon, "9000"), During(0, tipball::kNimAdd)},
           {Road(Arguments::Balloon, "1000"), During(1, tipball::kNimAdd)}},
          {}}},
    };
}

bool ParseNumber(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text != '\0' && *end == '\0';
}

bool KnownCodePage(std::uint64_t cp) {
    return cp == 936 || cp == 1252 || cp == 65001;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string source = argc >= 2 ? argv[1] : "";
    const bool drawn = source == "--draw";
    // The arguments after the source: COUNT SEED for drawn worlds, then CODEPAGE OUT [INDEX].
    const int fixed = drawn ? 6 : 4;
    std::uint64_t count = 0, seed = 0, codePage = 0, only = 0;
    const bool ok = (drawn || source == "--enumerated" || (source == "--named" && argc == fixed)) &&
                    (argc == fixed || argc == fixed + 1) &&
                    (!drawn || (ParseNumber(argv[2], count) && ParseNumber(argv[3], seed))) &&
                    ParseNumber(argv[fixed - 2], codePage) && KnownCodePage(codePage) &&
                    (argc == fixed || ParseNumber(argv[fixed], only));
    if (!ok) {
        std::cerr << "usage: world_export --named CODEPAGE OUT.json\n"
                     "       world_export --draw COUNT SEED CODEPAGE OUT.json [INDEX]\n"
                     "       world_export --enumerated CODEPAGE OUT.json [INDEX]\n";
        return kUsage;
    }
    std::ofstream out(argv[fixed - 1], std::ios::binary);
    if (!out) {
        std::cerr << "world_export: cannot write " << argv[fixed - 1] << "\n";
        return 1;
    }
    const unsigned cp = static_cast<unsigned>(codePage);
    const std::string page = ":" + std::to_string(cp);
    std::vector<std::pair<std::string, World>> worlds;
    if (source == "--named") {
        for (auto& [name, world] : Named(cp)) worlds.push_back({name + page, world});
    } else if (drawn) {
        const rc::Gen<World> generator = tipball::world::Worlds(cp, tipball::world::Copies());
        // Each code page draws its own worlds.
        rc::Random random(seed ^ (codePage * 0x9E3779B97F4A7C15ull));
        for (std::size_t index = 0; index < count; ++index) {
            const rc::Random mine = random.split();
            if (argc == fixed + 1 && index != only) continue;
            worlds.push_back({"draw:" + std::to_string(seed) + ":" + std::to_string(index) + page,
                              generator(mine).value()});
        }
    } else {
        const auto all = tipball::world::EnumeratedWorlds(cp);
        for (std::size_t index = 0; index < all.size(); ++index) {
            if (argc == fixed + 1 && index != only) continue;
            worlds.push_back({"enum:" + std::to_string(index) + page, all[index].world});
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
