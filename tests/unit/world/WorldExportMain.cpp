// world_export --schedules COUNT SEED CODEPAGE OUT.json [INDEX]
// world_export --draw COUNT SEED CODEPAGE OUT.json [INDEX]
// world_export --enumerated CODEPAGE OUT.json [INDEX]
// world_export --named CODEPAGE OUT.json
// world_export --worlds FILE OUT.json
// The worlds the replay under Wine plays (tests/e2e/replay.py): COUNT schedules drawn from SEED
// with the search's generator, each a world of one copy; COUNT worlds drawn with the copies
// search's; the copies enumeration's; the hand-written worlds the end-to-end tests replay; or
// the worlds spelt one a line in FILE (world/WorldCode.h: a sample's keys). Runs each on the
// fake desktop in that code page and writes each with every copy's facts and the replay's
// plan, or why there is none, as one JSON document; prints how many were kept and why the
// others were dropped. With INDEX, only that one. The same seed gives the same worlds.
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
#include "world/WorldCode.h"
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

// Each code page draws its own schedules and worlds, so that a replay over three meets three
// times as many.
rc::Random StreamOf(std::uint64_t seed, std::uint64_t codePage) {
    return rc::Random(seed ^ (codePage * 0x9E3779B97F4A7C15ull));
}

struct Source {
    std::string mode;
    std::uint64_t count = 0, seed = 0, codePage = 0;
    bool one = false;
    std::uint64_t only = 0;
    std::string file, out;
};

// The arguments after the mode, or false.
bool Parse(int argc, char** argv, Source& s) {
    if (argc < 2) return false;
    s.mode = argv[1];
    std::vector<std::string> rest(argv + 2, argv + argc);
    const bool counted = s.mode == "--schedules" || s.mode == "--draw";
    if (s.mode == "--worlds") {
        if (rest.size() != 2) return false;
        s.file = rest[0];
        s.out = rest[1];
        return true;
    }
    if (!counted && s.mode != "--enumerated" && s.mode != "--named") return false;
    std::size_t at = 0;
    if (counted) {
        if (rest.size() < 2 || !ParseNumber(rest[0].c_str(), s.count) ||
            !ParseNumber(rest[1].c_str(), s.seed)) {
            return false;
        }
        at = 2;
    }
    if (rest.size() < at + 2 || !ParseNumber(rest[at].c_str(), s.codePage) ||
        !KnownCodePage(s.codePage)) {
        return false;
    }
    s.out = rest[at + 1];
    if (rest.size() == at + 2) return true;
    s.one = true;
    return s.mode != "--named" && rest.size() == at + 3 &&
           ParseNumber(rest[at + 2].c_str(), s.only) && (!counted || s.only < s.count);
}

// The worlds a source names, each with where it came from.
bool WorldsOf(const Source& s, std::vector<std::pair<std::string, World>>& worlds) {
    const unsigned cp = static_cast<unsigned>(s.codePage);
    const std::string page = ":" + std::to_string(cp);
    if (s.mode == "--named") {
        for (auto& [name, world] : Named(cp)) worlds.push_back({name + page, world});
    } else if (s.mode == "--schedules" || s.mode == "--draw") {
        // The search's two draws: schedules, worlds of one copy, and worlds of several.
        const bool schedules = s.mode == "--schedules";
        const rc::Gen<World> generator = tipball::world::Worlds(
            cp, schedules ? tipball::world::OneCopy() : tipball::world::Copies());
        const std::string name = schedules ? "schedules:" : "draw:";
        rc::Random random = StreamOf(s.seed, s.codePage);
        for (std::size_t index = 0; index < s.count; ++index) {
            const rc::Random mine = random.split();
            if (s.one && index != s.only) continue;
            worlds.push_back({name + std::to_string(s.seed) + ":" + std::to_string(index) + page,
                              generator(mine).value()});
        }
    } else if (s.mode == "--enumerated") {
        const auto all = tipball::world::EnumeratedWorlds(cp);
        for (std::size_t index = 0; index < all.size(); ++index) {
            if (s.one && index != s.only) continue;
            worlds.push_back({"enum:" + std::to_string(index) + page, all[index].world});
        }
    } else {
        std::ifstream in(s.file);
        if (!in) {
            std::cerr << "world_export: cannot read " << s.file << "\n";
            return false;
        }
        std::string line;
        for (std::size_t n = 1; std::getline(in, line); ++n) {
            if (line.empty()) continue;
            World world;
            if (!tipball::world::Decode(line, world)) {
                std::cerr << "world_export: line " << n << " of " << s.file << " is no world\n";
                return false;
            }
            worlds.push_back({"line " + std::to_string(n), world});
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Source source;
    if (!Parse(argc, argv, source)) {
        std::cerr << "usage: world_export --schedules COUNT SEED CODEPAGE OUT.json [INDEX]\n"
                     "       world_export --draw COUNT SEED CODEPAGE OUT.json [INDEX]\n"
                     "       world_export --enumerated CODEPAGE OUT.json [INDEX]\n"
                     "       world_export --named CODEPAGE OUT.json\n"
                     "       world_export --worlds FILE OUT.json\n"
                     "CODEPAGE: 936, 1252 or 65001; FILE: worlds spelt one a line\n";
        return kUsage;
    }
    std::vector<std::pair<std::string, World>> worlds;
    if (!WorldsOf(source, worlds)) return 1;
    std::ofstream out(source.out, std::ios::binary);
    if (!out) {
        std::cerr << "world_export: cannot write " << source.out << "\n";
        return 1;
    }
    std::size_t kept = 0;
    std::map<std::string, std::size_t> reasons;
    out << "{\"worlds\": [\n";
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
    std::cout << "world export, " << source.mode.substr(2);
    if (!source.file.empty()) std::cout << " of " << source.file;
    if (source.codePage != 0) std::cout << ", code page " << source.codePage;
    if (source.count != 0) std::cout << ", seed " << source.seed;
    std::cout << ": " << worlds.size() << " worlds, " << kept << " kept, " << worlds.size() - kept
              << " dropped\n";
    for (const auto& [reason, n] : reasons) std::cout << "  " << n << " x " << reason << "\n";
    return out ? 0 : 1;
}
