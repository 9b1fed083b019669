// orbica-tool report: makes a report of a library as the report window does
// (the same chooser model, report XML, stylesheets and saves):
//
//   report FILE [--title T] [--levels LIST] [--fields LEVEL=F1,F2...]
//          [--sort LEVEL=FIELD[:desc]...] [--xml OUT.xml] [--html OUT.html]
//          [--pdf OUT.pdf] [--rtf OUT.rtf]
//
// --levels ticks the named levels (comma list; default category,
// file-structure, audio-details, summary), which ticks all their fields;
// --fields keeps only the named fields of a level ticked; each --sort adds
// a sort key (or several: "--sort A=x B=y"), the first given sorting first. --xml writes the sorted
// report XML (without covers), --html the page with its pictures beside it,
// --pdf the printed form, --rtf the RTF document (through libDocforge.so
// beside the tool, as the report window writes it). Without an output the sorted XML goes to
// standard output.
#include "catalogue/ResourceFolder.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamSource.h"
#include "catalogue/settings/CUISettingXml.h"
#include "reports/report/CReportFieldTree.h"
#include "platform/com/RunningObjectTable.h"
#include "platform/core/ScopeExit.h"
#include "reports/report/ReportPipeline.h"
#include "reports/report/ReportRtfSave.h"
#include "reports/report/ReportSave.h"
#include "tools/orbica-tool/ReportPdfHelper.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unistd.h>


namespace {

using orbica::tool::Arguments;
using orbica::tool::Fail;
using namespace orbica::report;

constexpr const char* USAGE =
    "report FILE [--title T] [--levels LIST] [--fields LEVEL=F1,F2...] [--sort LEVEL=FIELD[:desc]...] "
    "[--xml OUT.xml] [--html OUT.html] [--pdf OUT.pdf] [--rtf OUT.rtf]";

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

// "LEVEL=VALUE" split at its first "=".
bool SplitAssignment(const std::string& text, std::string* level, std::string* value)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    *level = text.substr(0, equals);
    *value = text.substr(equals + 1);
    return true;
}

// The node of a level name: a top level, or a sub-level below its parent.
CReportFieldNode* FindLevel(const CReportFieldTree& tree, const std::string& name)
{
    if (CReportFieldNode* node = tree.level(name))
        return node;
    for (const auto& top : tree.levels())
        if (CReportFieldNode* child = top->child(name))
            return child;
    return nullptr;
}

// The folder of the running executable, where libDocforge.so and the PDF
// printing program lie.
std::string ProgramFolder()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    std::string text(path, static_cast<size_t>(length));
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : text.substr(0, slash);
}

// 0 when the report holds everything it was asked for; otherwise what it
// is written without is said and the status is 1.
int WrittenWhole(const ReportOutput& output)
{
    if (output.unreadableEntries.empty())
        return 0;
    return Fail("the contents of " + std::to_string(output.unreadableEntries.size()) +
                " entries could not be read and are left out of the report: " + JoinTexts(output.unreadableEntries, ", "));
}

int RunReportCommand(const Arguments& args)
{
    if (args.empty())
        return orbica::tool::UsageError(USAGE);
    std::string title, xmlPath, htmlPath, pdfPath, rtfPath;
    std::vector<std::string> levels = {"category", "file-structure", "audio-details", "summary"};
    std::vector<std::string> fieldOptions, sortOptions;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (i + 1 >= args.size())
            return orbica::tool::UsageError(USAGE);
        const std::string& value = args[++i];
        if (option == "--title") title = value;
        else if (option == "--levels") levels = SplitList(value);
        else if (option == "--fields" || option == "--sort") {
            // "--sort A=x B=y:desc" and "--sort A=x --sort B=y:desc" both give two keys.
            std::vector<std::string>& list = option == "--fields" ? fieldOptions : sortOptions;
            list.push_back(value);
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0 && args[i + 1].find('=') != std::string::npos)
                list.push_back(args[++i]);
        }
        else if (option == "--xml") xmlPath = value;
        else if (option == "--html") htmlPath = value;
        else if (option == "--pdf") pdfPath = value;
        else if (option == "--rtf") rtfPath = value;
        else return orbica::tool::UsageError(USAGE);
    }
#ifndef ORBICA_HAVE_REPORT_PDF
    if (!pdfPath.empty())
        return Fail("--pdf needs the report window's printing, which this build lacks");
#endif

    const std::string resources = orbica::FindResourceFolder();
    if (resources.empty())
        return Fail("the resource folder was not found");
    orbica::xml::SetXsltReadableFolder(resources);
    ReportResources resourceTexts;
    if (orbica::Error error = LoadReportResources(resources, "en", &resourceTexts))
        return Fail("report resources: " + error.describe());
    pugi::xml_document fieldDocument;
    if (orbica::Error error = ParseFieldDocument(resourceTexts.fieldDocument, &fieldDocument))
        return Fail("report-fields document: " + error.describe());

    CReportFieldTree tree(&fieldDocument);
    for (const std::string& name : levels) {
        CReportFieldNode* node = FindLevel(tree, name);
        if (!node) {
            if (name.find('/') == std::string::npos && LevelByName(name) != LEVEL_COUNT)
                return Fail("the level " + name + " must be ticked with its parent level");
            return Fail("no report level " + name);
        }
        node->SetCheck(true);
    }
    for (const std::string& option : fieldOptions) {
        std::string levelName, list;
        CReportFieldNode* level = SplitAssignment(option, &levelName, &list) ? FindLevel(tree, levelName) : nullptr;
        if (!level || !level->checked())
            return Fail("--fields " + option + ": no ticked level " + levelName);
        const std::vector<std::string> wanted = SplitList(list);
        for (const std::string& field : wanted)
            if (!level->child(field))
                return Fail("--fields " + option + ": the level has no field " + field);
        for (const auto& child : level->children())
            if (child->isField())
                child->SetCheck(std::find(wanted.begin(), wanted.end(), child->name()) != wanted.end());
    }
    for (const std::string& option : sortOptions) {
        std::string levelName, field;
        CReportFieldNode* level = SplitAssignment(option, &levelName, &field) ? FindLevel(tree, levelName) : nullptr;
        bool descending = false;
        if (field.size() > 5 && field.compare(field.size() - 5, 5, ":desc") == 0) {
            descending = true;
            field.resize(field.size() - 5);
        }
        CReportFieldNode* node = level ? level->child(field) : nullptr;
        if (!node || !node->isField() || !node->sortable())
            return Fail("--sort " + option + ": no sortable field " + field + " in a ticked level " + levelName);
        if (!node->checked())
            node->SetCheck(true); // a sort key needs its box ticked
        node->SetSortKey(true, descending);
    }
    tree.WriteChoices();

    orbica::library::CLibraryFile library;
    bool readOnly = true, created = false;
    if (orbica::Error error = library.OpenLibrary(args[0], &readOnly, &created))
        return Fail(args[0] + ": " + error.describe());
    orbica::LibraryLock lock;
    std::vector<std::string> mediaTypes;
    orbica::CUISettingXml().GetTextList("//MediaTypes/n", &mediaTypes);
    // Covers reach the RTF writer only through a registered token.
    const std::string token = orbica::com::RunningObjectTable::Instance().Register(
        std::make_shared<orbica::library::LibraryStreamSource>(library, lock));
    const orbica::ScopeExit revoke([&token] { orbica::com::RunningObjectTable::Instance().Revoke(token); });
    const ReportLibrary reportLibrary{&library, &lock, token};
    const ReportJob job = MakeReportJob(reportLibrary, fieldDocument, resourceTexts, title, nullptr, mediaTypes);
    const ReportOutput output = RunReport(job, nullptr);
    switch (output.result) {
    case REPORT_DONE: break;
    case REPORT_NO_LEVEL: return Fail("no report level is chosen");
    case REPORT_NO_LIBRARY: return Fail("no library is open");
    default: return Fail("the report failed: " + output.error.describe());
    }
    if (xmlPath.empty() && htmlPath.empty() && pdfPath.empty() && rtfPath.empty()) {
        std::string stripped;
        if (orbica::Error error = StripCovers(output.sortedXml, &stripped))
            return Fail(error.describe());
        std::fwrite(stripped.data(), 1, stripped.size(), stdout);
        return WrittenWhole(output);
    }
    if (!xmlPath.empty())
        if (orbica::Error error = SaveReportXml(output.sortedXml, xmlPath))
            return Fail(xmlPath + ": " + error.describe());
    if (!htmlPath.empty()) {
        const HtmlSaveResult saved = SaveReportHtml(output.html, htmlPath, reportLibrary);
        if (saved.error)
            return Fail(htmlPath + ": " + saved.error.describe());
        if (!saved.failedPictures.empty())
            return Fail(htmlPath + ": " + std::to_string(saved.failedPictures.size()) + " pictures could not be written");
    }
    if (!rtfPath.empty()) {
        DocforgeSession docforge;
        if (orbica::Error error = docforge.Open(ProgramFolder()))
            return Fail(std::string(RTF_COMPONENT_MISSING) + " " + error.describe());
        if (orbica::Error error = SaveReportRtf(output.sortedXml, resourceTexts.rtfStylesheet, resourceTexts.baseUri,
                                                job.displayParameters, rtfPath))
            return Fail(rtfPath + ": " + error.describe());
    }
    if (!pdfPath.empty())
        if (orbica::Error error = orbica::tool::PrintReportPdf(output.html, pdfPath, reportLibrary, ProgramFolder()))
            return Fail(pdfPath + ": " + error.describe());
    return WrittenWhole(output);
}

const orbica::tool::ToolCommandRegistrar registrar("report", USAGE, RunReportCommand);

} // namespace
