// A category of N entries made ready to show in the category pane (its rows
// read from the open library's catalogue, sorted by label, and the texts of
// the first screen of rows), against parsing the catalogue stream that
// holds it alone. Runs alternate (parse, show, parse, show, ...) in one
// process so that drift in the machine's load falls on both; prints the
// min, median and max seconds of each, the ratio of the medians and the
// goal line (the category ready in 100 ms or less).
//   bench_entrypanes_category [--entries N] [--runs R]
#include "BenchStats.h"
#include "panes/category/CategoryPaneLogic.h"

#include "catalogue/CCatalogXmlDoc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace orbica;
using orbica::bench::Median;
using orbica::bench::Stats;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int SCREEN_ROWS = 60;
constexpr double GOAL_SECONDS = 0.100;

// The catalogue of a library whose category 1 holds entries entries with
// every column filled, in no particular label order.
std::string CatalogueXml(int entries)
{
    std::mt19937 random(24);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b g=\"1\"><c>Discs</c><d>5F5E1000</d>";
    char line[512];
    for (int n = 1; n <= entries; ++n) {
        std::snprintf(line, sizeof line,
                      "<e g=\"%d\"><h>%s %u</h><i>/media/cdrom/%d</i><k>VOL_%d</k><m>%u</m><n>%u</n><p>%u</p>"
                      "<q>Artist %u</q><f>Bought at the market, box %u</f><y>%u</y><z>%u</z></e>",
                      n, (random() % 3) ? "Holiday" : "Backup", static_cast<unsigned>(random() % 100000), n, n,
                      static_cast<unsigned>(random() % 9000), static_cast<unsigned>(random() % 30),
                      static_cast<unsigned>(1 + random() % 13), static_cast<unsigned>(random() % 500),
                      static_cast<unsigned>(random() % 50), static_cast<unsigned>(random() % 400),
                      static_cast<unsigned>(random() % 20000));
        xml += line;
    }
    return xml + "</b></a>";
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    int entries = 10000;
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string xml = CatalogueXml(entries);
    const std::vector<std::string> mediaTypeNames = {"",    "Audio CD", "Data CD", "CD-Extra", "Video CD", "DVD",
                                                     "DVD", "DVD",      "DVD",     "DVD",      "DVD",      "DVD",
                                                     "DVD", "Folder"};
    CCatalogXmlDoc open; // the open library: parsed once, as when it was opened
    if (Error error = open.LoadXml(xml)) {
        std::fprintf(stderr, "the catalogue does not parse: %s\n", error.describe().c_str());
        return 1;
    }
    std::vector<double> parse, show;
    size_t checksum = 0;
    for (int run = 0; run < runs; ++run) {
        {
            const Clock::time_point start = Clock::now();
            CCatalogXmlDoc doc;
            if (Error error = doc.LoadXml(xml))
                return 1;
            parse.push_back(Seconds(Clock::now() - start));
            checksum += doc.GetRoot() ? 1 : 0;
        }
        {
            const Clock::time_point start = Clock::now();
            panes::CategoryPaneLogic logic;
            if (Error error = logic.Load(open, {1})) {
                std::fprintf(stderr, "the category does not load: %s\n", error.describe().c_str());
                return 1;
            }
            logic.Sort(panes::CategoryPaneLogic::COLUMN_LABEL, true);
            const size_t shown = std::min<size_t>(SCREEN_ROWS, logic.rows().size());
            for (size_t row = 0; row < shown; ++row)
                for (int column = 0; column < panes::CategoryPaneLogic::COLUMN_COUNT; ++column)
                    checksum += logic.CellText(row, column, mediaTypeNames).size();
            show.push_back(Seconds(Clock::now() - start));
            if (logic.rows().size() != static_cast<size_t>(entries)) {
                std::fprintf(stderr, "%zu rows for %d entries\n", logic.rows().size(), entries);
                return 1;
            }
        }
    }
    std::printf("category of %d entries (%zu bytes of catalogue), %d runs (checksum %zu)\n", entries, xml.size(),
                runs, checksum);
    std::printf("  category ready seconds: %s\n", Stats(show).c_str());
    std::printf("  catalogue parse seconds: %s\n", Stats(parse).c_str());
    const double ready = Median(show);
    std::printf("  ratio ready / parse: %.2f\n", ready / std::max(Median(parse), 1e-9));
    const bool held = ready <= GOAL_SECONDS;
    std::printf("goal category-ready: %.1f ms (goal <= %.0f ms) %s\n", ready * 1000, GOAL_SECONDS * 1000,
                held ? "held" : "MISSED");
    return held ? 0 : 2;
}
