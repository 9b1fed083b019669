// bench_report WORK ENTRIES [--file-items]: writes a library of ENTRIES
// entries (100 to a category, each with a content document of 8 files and 2
// folders), then makes the report of levels category and file-structure
// (with --file-items also the entries' top-level files; sorted by category
// name and entry name) as the report window does
// and prints the time of each stage and the peak memory:
//
//   xml SECONDS  sort SECONDS  html SECONDS  total SECONDS  peak_kb KB
//
// It leaves WORK/report.xml (the unsorted report XML), WORK/sort.xsl (the
// patched sorting stylesheet), WORK/display.xsl and WORK/params (one
// "name value" line per display parameter) for xsltproc to run on.
#include "catalogue/CatalogShortNames.h"
#include "catalogue/ResourceFolder.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "reports/report/CReportFieldTree.h"
#include "reports/report/ReportPipeline.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

// Wall time from a steady clock, which never steps back, so setting the system clock during a run
// cannot distort a stage.
double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

bool Write(const std::string& path, const std::string& bytes)
{
    // A stream that fails to open ignores the insertion and stays failed, so the one test at the
    // end covers opening as well.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

int IndexOf(const char* name)
{
    // SetChildText takes the index of a short name rather than the name, hence this linear search;
    // a name that is not in the table gives -1.
    for (int i = 0; i < CatalogShortNamesCount; ++i)
        if (CatalogShortName(i) == name)
            return i;
    return -1;
}

// Returns true on success, the reverse of the Error results tested inside, which are true on
// failure.
bool MakeLibrary(const std::string& path, int entries)
{
    using namespace orbica::library;
    CLibraryFile library;
    if (library.CreateLibrary(path))
        return false;
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    std::vector<uint16_t> category;
    // Every hundredth entry starts a category, and the entries up to the next one go under the
    // path that AddCategory fills in. The names count down so that sorting has work to do: 250
    // entries make Shelf 2, Shelf 1 and Shelf 0, at i = 0, 100 and 200.
    for (int i = 0; i < entries; ++i) {
        if (i % 100 == 0) {
            category.clear();
            AddCategory(doc, "Shelf " + std::to_string(entries / 100 - i / 100), "", &category);
        }
        // Multiplying by a prime scatters the names: with 1000 entries they run Disc 0, Disc 919,
        // Disc 838. They stay distinct as long as ENTRIES is not a multiple of 7919.
        const uint16_t n = AddDisc(doc, category, "Disc " + std::to_string((i * 7919) % entries));
        const pugi::xml_node entry = FindDisc(doc, category, n);
        doc.SetChildText(entry, IndexOf("p"), "13", nullptr);
        doc.SetChildText(entry, IndexOf("i"), "/media/shelf/" + std::to_string(i), nullptr);
        doc.SetChildText(entry, IndexOf("s"), "4.99", nullptr);
        std::string content = "<?xml version=\"1.0\"?><a1 xmlns=\"urn:CDs\" i=\"13\">";
        for (int f = 0; f < 2; ++f)
            content += "<a><c>folder" + std::to_string(f) + "</c><d>5F000000</d></a>";
        // The size depends on both file and entry, so the documents differ: file 3 of entry 5 gets
        // 3005.
        for (int f = 0; f < 8; ++f)
            content += "<b><c>file" + std::to_string(f) + ".dat</c><e>" + std::to_string(1000 * f + i) +
                       "</e><d>5F000000</d></b>";
        content += "</a1>";
        // The stream name comes from the same path and number that found the entry above, which
        // ties the content to its entry.
        auto stream = library.GetStorage().createStream(ContentStreamName(category, n));
        if (!stream || stream->write(content.data(), content.size()))
            return false;
    }
    return !library.Save();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_report WORK ENTRIES [--file-items]\n");
        return 2;
    }
    using namespace orbica::report;
    const std::string work = argv[1];
    // Text that is not a number becomes 0 and is turned away below, before a library is made.
    const int entries = std::atoi(argv[2]);
    const bool withFileItems = argc == 4 && std::string(argv[3]) == "--file-items";
    const std::string libraryPath = work + "/bench.cds";
    if (entries <= 0 || !MakeLibrary(libraryPath, entries)) {
        std::fprintf(stderr, "bench_report: the library could not be made\n");
        return 1;
    }
    const std::string resources = orbica::FindResourceFolder();
    orbica::xml::SetXsltReadableFolder(resources);
    ReportResources texts;
    pugi::xml_document fields;
    // The order matters: parsing needs the field document that loading puts into texts, and a
    // failed load skips it.
    if (LoadReportResources(resources, "en", &texts) || ParseFieldDocument(texts.fieldDocument, &fields)) {
        std::fprintf(stderr, "bench_report: the report resources were not found\n");
        return 1;
    }

    // The total starts once the library and resources are ready. It includes opening the library
    // and preparing the job, which belong to no stage, so it exceeds the sum of the three.
    const Clock::time_point start = Clock::now();
    orbica::library::CLibraryFile library;
    bool readOnly = false, created = false;
    if (library.OpenLibrary(libraryPath, &readOnly, &created))
        return 1;
    orbica::LibraryLock lock;
    CReportFieldTree tree(&fields);
    tree.level("category")->SetCheck(true);
    tree.level("file-structure")->SetCheck(true);
    if (withFileItems)
        tree.find("file-structure/file-items")->SetCheck(true);
    tree.level("category")->child("name")->SetSortKey(true);
    tree.level("file-structure")->child("cd-name")->SetSortKey(true);
    // The checks and sort keys are set on the tree, but the job is made from the fields document,
    // so they must be written back before MakeReportJob.
    tree.WriteChoices();
    const ReportJob job = MakeReportJob({&library, &lock, "bench"}, fields, texts, "Bench", nullptr, {});

    Clock::time_point stage = Clock::now();
    std::string xml;
    orbica::Error error;
    if (CReportBuilder(job.library, job.choices, job.names, job.texts).Build(job.title, nullptr, &xml, &error) !=
        REPORT_DONE)
        return 1;
    const double xmlSeconds = Seconds(stage);

    stage = Clock::now();
    std::string sortSource;
    std::unique_ptr<orbica::xml::XsltStylesheet> sort;
    std::string sorted;
    // The stage covers patching, compiling and transforming. sortSource is kept because it is
    // written out at the end.
    if (PatchedSortStylesheet(job, &sortSource) ||
        orbica::xml::XsltStylesheet::Compile(sortSource, texts.baseUri, &sort) || sort->Transform(xml, {}, &sorted))
        return 1;
    const double sortSeconds = Seconds(stage);

    stage = Clock::now();
    std::unique_ptr<orbica::xml::XsltStylesheet> display;
    std::string html;
    // Works on the sorted XML, so it depends on the stage before; compiling the stylesheet counts
    // as part of the time.
    if (orbica::xml::XsltStylesheet::Compile(texts.displayStylesheet, texts.baseUri, &display) ||
        display->Transform(sorted, job.displayParameters, &html))
        return 1;
    const double htmlSeconds = Seconds(stage);
    // Taken before the files are written, so that output is not timed.
    const double total = Seconds(start);

    rusage usage {};
    // The peak is that of the whole process so far, including the making of the library; Linux
    // gives ru_maxrss in kilobytes.
    getrusage(RUSAGE_SELF, &usage);
    std::string params;
    for (const auto& [name, value] : job.displayParameters)
        params += name + " " + value + "\n";
    // The first failed write ends the run with 1 and no timings are printed.
    if (!Write(work + "/report.xml", xml) || !Write(work + "/sort.xsl", sortSource) ||
        !Write(work + "/display.xsl", texts.displayStylesheet) || !Write(work + "/params", params) ||
        !Write(work + "/ours.html", html))
        return 1;
    std::printf("xml %.3f sort %.3f html %.3f total %.3f peak_kb %ld bytes_xml %zu bytes_html %zu\n", xmlSeconds,
                sortSeconds, htmlSeconds, total, usage.ru_maxrss, xml.size(), html.size());
    return 0;
}
