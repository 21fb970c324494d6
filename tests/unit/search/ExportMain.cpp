// schedule_export COUNT SEED CODEPAGE OUT.json [INDEX]
// Draws COUNT schedules from SEED with the search's generator, runs each on the fake in that
// code page (936, 1252 or 65001) and writes each with its facts, and the replay's plan or why
// there is none, as one JSON document. With INDEX, only that schedule of the COUNT. The same
// seed gives the same schedules; prints how many were kept and why the others were dropped.
#include <rapidcheck.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "search/Export.h"
#include "world/Generate.h"

namespace {

constexpr int kUsage = 2;

bool ParseNumber(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text != '\0' && *end == '\0';
}

// Each code page draws its own schedules, so that a replay over three meets three times as many.
rc::Random StreamOf(std::uint64_t seed, unsigned codePage) {
    return rc::Random(seed ^ (static_cast<std::uint64_t>(codePage) * 0x9E3779B97F4A7C15ull));
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t count = 0, seed = 0, codePage = 0, only = 0;
    if ((argc != 5 && argc != 6) || !ParseNumber(argv[1], count) || !ParseNumber(argv[2], seed) ||
        !ParseNumber(argv[3], codePage) ||
        (codePage != 936 && codePage != 1252 && codePage != 65001) ||
        (argc == 6 && (!ParseNumber(argv[5], only) || only >= count))) {
        std::cerr << "usage: schedule_export COUNT SEED CODEPAGE(936|1252|65001) OUT.json "
                     "[INDEX]\n";
        return kUsage;
    }
    std::ofstream out(argv[4], std::ios::binary);
    if (!out) {
        std::cerr << "schedule_export: cannot write " << argv[4] << "\n";
        return 1;
    }
    const rc::Gen<tipball::world::World> worlds =
        tipball::world::Worlds(936, tipball::world::OneCopy());
    rc::Random random = StreamOf(seed, static_cast<unsigned>(codePage));
    std::size_t kept = 0, dropped = 0;
    std::map<std::string, std::size_t> reasons;
    out << "{\"seed\": " << seed << ", \"code_page\": " << codePage << ", \"count\": " << count
        << ", \"schedules\": [\n";
    bool first = true;
    for (std::size_t index = 0; index < count; ++index) {
        const rc::Random mine = random.split();
        if (argc == 6 && index != only) continue;
        tipball::search::Schedule schedule = worlds(mine).value().copies.front().schedule;
        schedule.codePage = static_cast<unsigned>(codePage);
        const tipball::search::Export e = tipball::search::Prepare(schedule);
        out << (first ? "" : ",\n") << tipball::search::Json(e, seed, index);
        first = false;
        if (e.replay) {
            ++kept;
        } else {
            ++dropped;
            ++reasons[e.category];
        }
    }
    out << "\n]}\n";
    std::cout << "schedule export, code page " << codePage << ", seed " << seed << ": "
              << kept + dropped << " schedules, " << kept << " kept, " << dropped << " dropped\n";
    for (const auto& [reason, n] : reasons) std::cout << "  " << n << " x " << reason << "\n";
    return out ? 0 : 1;
}
