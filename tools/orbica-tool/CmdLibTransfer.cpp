// orbica-tool lib: library export, import and XML export, through the same
// workers as the program's commands.
//
//   lib export FILE POS OUT.cds          the category at POS into a new library
//   lib export-all FILE OUT.cds          the whole library (unsaved state as in memory)
//   lib import FILE OTHER.cds [--answers merge,merge-all,skip,skip-all,rename:NAME,stop,...]
//                                        [--policy ask|merge|skip]
//       Answers are given to the conflict questions in order (the policy is
//       then "ask"); each question is printed as "conflict category|entry NAME".
//       A question beyond the answers stops the import.
//   lib xml-export FILE OUT.xml [--covers DIR] [--masks "*.mp3;*.jpg"] [--pos POS] [--no-audio]
//
// Each prints the job's result text, or fails with its error text.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/LibraryPositionText.h"
#include "catalogue/transfer/CLibraryXmlExport.h"
#include "catalogue/transfer/LibraryTransfer.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <cstdio>
#include <string>
#include <vector>

namespace orbica::tool {
int RunLibTransferVerb(const Arguments& args);
} // namespace orbica::tool

namespace {

using namespace orbica;
using namespace orbica::transfer;
using orbica::tool::Arguments;
using orbica::tool::Fail;

// Answers conflict questions from a list and prints each question.
class ScriptedAnswers final : public TransferObserver {
public:
    explicit ScriptedAnswers(std::vector<std::string> answers) : m_answers(std::move(answers)) {}
    // Progress notices are dropped, since Report prints the outcome once the job has ended.
    void Notify() override {}
    // Each call uses up one answer. With "merge,skip" the first conflict is merged, the second
    // skipped, and a third stops the import. The question is printed before the answer is looked
    // up, so the one that stopped the import is shown too.
    ConflictAnswer Ask(MergeConflictInfo& info) override
    {
        std::printf("conflict %s %s\n", info.kind == MergeConflictInfo::CATEGORY ? "category" : "entry",
                    info.name.c_str());
        if (m_next >= m_answers.size())
            return ConflictAnswer::Stop;
        const std::string& answer = m_answers[m_next++];
        if (answer == "merge")
            return ConflictAnswer::Merge;
        if (answer == "merge-all")
            return ConflictAnswer::MergeAll;
        if (answer == "skip")
            return ConflictAnswer::Skip;
        if (answer == "skip-all")
            return ConflictAnswer::SkipAll;
        // rfind with start 0 can match only at the beginning, so this tests for the prefix. The
        // prefix has 7 characters, so "rename:Jazz" yields "Jazz", and the new name travels back
        // to the caller in info.name.
        if (answer.rfind("rename:", 0) == 0) {
            info.name = answer.substr(7);
            return ConflictAnswer::Rename;
        }
        // "stop" ends here, and so does any unknown word: a misspelt answer stops the import
        // instead of merging something.
        return ConflictAnswer::Stop;
    }

private:
    std::vector<std::string> m_answers;
    size_t m_next = 0;
};

// Cuts text at the separator, trims spaces around each part and drops parts that are then empty:
// "a, b,,c" gives a, b and c. Spaces inside a part are kept. A separator cannot be escaped, so a
// name in "rename:NAME" cannot contain a comma.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t first = part.find_first_not_of(' ');
        size_t last = part.find_last_not_of(' ');
        if (first != std::string::npos)
            parts.push_back(part.substr(first, last - first + 1));
        // Tested after the part is stored, so that the text behind the last separator is not lost.
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Does not report that a file is read-only, because the exports only read it. RunImport has to ask
// for that itself.
bool OpenLibrary(library::CLibraryFile& library, const std::string& path, std::string* message)
{
    bool readOnly = false;
    bool created = false;
    if (Error error = library.OpenLibrary(path, &readOnly, &created)) {
        *message = error.describe();
        return false;
    }
    return true;
}

// Must be called after the job has run. Any status other than Succeeded or Cancelled counts as a
// failure, and a general text is used if the job left no error text.
int Report(const LibraryTransferJob& job)
{
    TransferProgress end = job.Snapshot();
    if (end.status == TransferStatus::Succeeded) {
        std::printf("%s\n", end.resultText.c_str());
        return 0;
    }
    if (end.status == TransferStatus::Cancelled)
        return Fail("cancelled");
    return Fail(end.errorText.empty() ? std::string("the operation failed") : end.errorText);
}

// Serves both verbs. whole decides the number of arguments and whether a position is read at all.
int RunExport(const Arguments& args, bool whole)
{
    const char* usage = whole ? "lib export-all FILE OUT.cds" : "lib export FILE POS OUT.cds";
    if (args.size() != (whole ? 3u : 4u))
        return orbica::tool::UsageError(usage);
    LibraryTransferJob job;
    job.kind = TransferKind::Export;
    // The output file is the last argument in both forms: args[2] for export-all and args[3] for
    // export.
    job.libraryPath = args.back();
    // The path stays empty for export-all. An empty path, as "/" gives, is therefore refused for
    // "export", which must name a real category.
    if (!whole && (!library::ParseCategoryPosition(args[2], &job.categoryPath) || job.categoryPath.empty()))
        return Fail("not a category position: " + args[2]);
    library::CLibraryFile library;
    std::string message;
    if (!OpenLibrary(library, args[1], &message))
        return Fail(message);
    // The outcome is left in the job and not returned, so Report has to read it from there.
    ExportCategoryToLibrary(job, library);
    return Report(job);
}

int RunImport(const Arguments& args)
{
    const char* usage = "lib import FILE OTHER.cds [--answers A,B,...] [--policy ask|merge|skip]";
    if (args.size() < 3)
        return orbica::tool::UsageError(usage);
    LibraryTransferJob job;
    job.kind = TransferKind::Import;
    job.libraryPath = args[2];
    // Without options no conflict is asked about. Giving --answers switches to Ask, since a list
    // of answers is of use only if questions are put.
    job.conflictPolicy = ConflictPolicy::MergeAll;
    std::vector<std::string> answers;
    // Options apply from left to right and the last one wins: "--answers skip --policy merge" ends
    // with MergeAll, and the answer is never used.
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--answers" && i + 1 < args.size()) {
            answers = Split(args[++i], ',');
            job.conflictPolicy = ConflictPolicy::Ask;
        } else if (args[i] == "--policy" && i + 1 < args.size()) {
            const std::string& policy = args[++i];
            if (policy == "ask")
                job.conflictPolicy = ConflictPolicy::Ask;
            else if (policy == "merge")
                job.conflictPolicy = ConflictPolicy::MergeAll;
            else if (policy == "skip")
                job.conflictPolicy = ConflictPolicy::SkipAll;
            else
                return orbica::tool::UsageError(usage);
        } else {
            return orbica::tool::UsageError(usage);
        }
    }
    ScriptedAnswers observer(answers);
    // The job holds only a pointer, so the observer must stay alive until ImportLibraryFile has
    // returned.
    job.observer = &observer;
    library::CLibraryFile library;
    std::string message;
    if (!OpenLibrary(library, args[1], &message))
        return Fail(message);
    // Checked before the import, as this library is the one that receives the entries. The other
    // file is named only by its path in the job.
    if (library.IsReadOnly())
        return Fail(args[1] + ": the library file is read-only");
    ImportLibraryFile(job, library);
    return Report(job);
}

int RunXmlExport(const Arguments& args)
{
    const char* usage = "lib xml-export FILE OUT.xml [--covers DIR] [--masks \"*.mp3;*.jpg\"] [--pos POS] [--no-audio]";
    if (args.size() < 3)
        return orbica::tool::UsageError(usage);
    XmlExportOptions options;
    options.outputPath = args[2];
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--covers" && i + 1 < args.size())
            options.coverFolder = args[++i];
        else if (args[i] == "--masks" && i + 1 < args.size())
            options.masks = Split(args[++i], ';');
        else if (args[i] == "--pos" && i + 1 < args.size()) {
            // The index moves on inside the call, so args[i] in the message below is already the
            // position and not "--pos".
            if (!library::ParseCategoryPosition(args[++i], &options.categoryPath))
                return Fail("not a category position: " + args[i]);
        } else if (args[i] == "--no-audio")
            options.includeAudioCds = false;
        else
            return orbica::tool::UsageError(usage);
    }
    library::CLibraryFile library;
    std::string message;
    if (!OpenLibrary(library, args[1], &message))
        return Fail(message);
    options.libraryPath = args[1];
    CLibraryXmlExport exporter(library.GetCatalogDoc(), library.GetStorage(), options);
    // The counts and the list of unreadable streams are read after this call, because they
    // describe the finished export.
    if (Error error = exporter.Run())
        return Fail(error.describe());
    // The counts choose between singular and plural: 1 and 0 print "1 entry, 0 cover pictures
    // written to" and the path.
    const int entries = exporter.entriesWritten();
    const int covers = exporter.coversWritten();
    std::printf("%d %s, %d %s written to %s\n", entries, entries == 1 ? "entry" : "entries", covers,
                covers == 1 ? "cover picture" : "cover pictures", options.outputPath.c_str());
    // The output has been written and its line printed by now, but the command still fails, so
    // that a script notices that some content is incomplete.
    if (!exporter.unreadableStreams().empty()) {
        return Fail("streams that could not be read whole, and are cut short in the export: " +
                    JoinTexts(exporter.unreadableStreams(), ", "));
    }
    return 0;
}

// The options of these verbs, for the tool's option check.
orbica::tool::ToolUsageRegistrar exportUsage("lib", "lib export FILE POS OUT.cds");
// "export" and "export-all" share RunExport but are registered separately, since their arguments
// differ.
orbica::tool::ToolUsageRegistrar exportAllUsage("lib", "lib export-all FILE OUT.cds");
orbica::tool::ToolUsageRegistrar importUsage(
    "lib", "lib import FILE OTHER.cds [--answers merge,merge-all,skip,skip-all,rename:NAME,stop] [--policy ask|merge|skip]");
orbica::tool::ToolUsageRegistrar xmlExportUsage(
    "lib", "lib xml-export FILE OUT.xml [--covers DIR] [--masks \"*.mp3;*.jpg\"] [--pos POS] [--no-audio]");

} // namespace

// Called last by RunLibCommand, so a -1 from here leads to the usage text.
int orbica::tool::RunLibTransferVerb(const Arguments& args)
{
    if (args.empty())
        return -1;
    if (args[0] == "export")
        return RunExport(args, false);
    if (args[0] == "export-all")
        return RunExport(args, true);
    if (args[0] == "import")
        return RunImport(args);
    if (args[0] == "xml-export")
        return RunXmlExport(args);
    return -1;
}
