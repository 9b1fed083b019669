// bench_rtf LIBRARY OUT_FOLDER: makes the report of levels category and
// file-structure of LIBRARY, then times its HTML (display stylesheet and
// save) and its RTF (RTF stylesheet driving Docforge, and save), best of
// three each, and prints
//
//   html SECONDS  rtf SECONDS  bytes_html N  bytes_rtf N
//
// leaving OUT_FOLDER/report.html and OUT_FOLDER/report.rtf.
#include "catalogue/ResourceFolder.h"
#include "catalogue/library/CLibraryFile.h"
#include "reports/report/CReportFieldTree.h"
#include "reports/report/ReportPipeline.h"
#include "reports/report/ReportRtfSave.h"
#include "reports/report/ReportSave.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Folder of the running executable, from the link that Linux keeps in /proc: /opt/b/bench_rtf
// gives /opt/b. If the link cannot be read the result is empty.
std::string ProgramFolder()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminating zero, so the string is built from the returned length, and a
    // failure (-1) counts as 0.
    std::string text(path, length > 0 ? static_cast<size_t>(length) : 0);
    return text.substr(0, text.find_last_of('/'));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_rtf LIBRARY OUT_FOLDER\n");
        return 2;
    }
    using namespace orbica::report;
    const std::string out = argv[2];
    const std::string resources = orbica::FindResourceFolder();
    orbica::xml::SetXsltReadableFolder(resources);
    ReportResources texts;
    pugi::xml_document fields;
    if (LoadReportResources(resources, "en", &texts) || ParseFieldDocument(texts.fieldDocument, &fields))
        return 1;
    orbica::library::CLibraryFile library;
    bool readOnly = true, created = false;
    if (library.OpenLibrary(argv[1], &readOnly, &created))
        return 1;
    orbica::LibraryLock lock;
    CReportFieldTree tree(&fields);
    tree.level("category")->SetCheck(true);
    tree.level("file-structure")->SetCheck(true);
    tree.WriteChoices();
    // Kept in a variable because both the job and SaveReportHtml need it. It points at library and
    // lock, which must outlive it.
    const ReportLibrary reportLibrary{&library, &lock, "bench"};
    const ReportJob job = MakeReportJob(reportLibrary, fields, texts, "Bench", nullptr, {});
    // Built and sorted once, outside the timing; both formats start from the same sortedXml.
    const ReportOutput report = RunReport(job, nullptr);
    if (report.result != REPORT_DONE)
        return 1;
    DocforgeSession docforge;
    // Opened once ahead of the loop, so loading the library is not part of the RTF time.
    if (docforge.Open(ProgramFolder())) {
        std::fprintf(stderr, "bench_rtf: libDocforge.so could not be loaded\n");
        return 1;
    }

    // Starts far above any real time so that the first run replaces it; runs of 0.42, 0.38 and
    // 0.40 leave 0.38.
    double html = 1e9, rtf = 1e9;
    for (int run = 0; run < 3; ++run) {
        // The stylesheet is compiled anew in each run, so the HTML time holds compiling,
        // transforming and saving.
        Clock::time_point start = Clock::now();
        std::unique_ptr<orbica::xml::XsltStylesheet> display;
        std::string page;
        if (orbica::xml::XsltStylesheet::Compile(texts.displayStylesheet, texts.baseUri, &display) ||
            display->Transform(report.sortedXml, job.displayParameters, &page) ||
            SaveReportHtml(page, out + "/report.html", reportLibrary).error)
            return 1;
        html = std::min(html, Seconds(start));
        // Restarted after the HTML time is taken, so neither format pays for the other.
        start = Clock::now();
        // Gets the stylesheet as source text along with the same display parameters as the HTML,
        // so both show the same report.
        if (orbica::Error error = SaveReportRtf(report.sortedXml, texts.rtfStylesheet, texts.baseUri,
                                                job.displayParameters, out + "/report.rtf")) {
            std::fprintf(stderr, "bench_rtf: %s\n", error.describe().c_str());
            return 1;
        }
        rtf = std::min(rtf, Seconds(start));
    }
    // Reached only when all three runs have saved both files. Each run saves to the same two
    // paths, so the sizes are those of the last run, while the times may come from different ones.
    std::printf("html %.3f rtf %.3f bytes_html %ju bytes_rtf %ju\n", html, rtf,
                static_cast<uintmax_t>(std::filesystem::file_size(out + "/report.html")),
                static_cast<uintmax_t>(std::filesystem::file_size(out + "/report.rtf")));
    return 0;
}
