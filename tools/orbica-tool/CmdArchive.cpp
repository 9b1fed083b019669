// orbica-tool archive: the listing of an archive as the scanner stores it.
//
//   orbica-tool archive FILE [--type N] [--levels N] [--record OUT]
//
// Prints the listing XML (or, with --record, writes the length-prefixed
// record to OUT). The type is chosen from the extension as the scanner
// chooses it (every type in turn for other extensions) unless --type gives
// it. Exit 1 when FILE is not an archive of that type.
#include "tools/orbica-tool/ToolCommand.h"

#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/DecompOutput.h"
#include "OrbicaDecomp/ListingXml.h"
#include "platform/core/AtomicFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads the directory tree of one archive into a listing document and delivers it as XML on
// standard output or as a record file. The command settles the archive type, lets CExtract fill
// the document, then sets the archive path in it, and only after that builds either output.
// Messages from the extraction code go to standard error through a hook, which keeps them out of
// the XML.
constexpr const char* USAGE = "archive FILE [--type N] [--levels N] [--record OUT]";

// value is overwritten even when the result is false, so a caller must give up on false, as the
// callers here do.
bool ParseInt(const std::string& text, long minimum, long maximum, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && value >= minimum && value <= maximum;
}

uint8_t TypeFromExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "/a.b/file" has no extension, while
    // "/a.b/file.ZIP" gives "zip".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return ARCHIVE::TYPE_UNKNOWN;
    std::string extension = path.substr(dot + 1);
    // Taking the character as unsigned char keeps bytes above 127 within the range tolower
    // accepts.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    uint8_t type = ARCHIVE::TYPE_UNKNOWN;
    if (!ARCHIVE::ArchiveTypeForExtension(extension.c_str(), type))
        return ARCHIVE::TYPE_UNKNOWN;
    return type;
}

void ToStandardError(std::string_view text, void*) { std::fwrite(text.data(), 1, text.size(), stderr); }

int RunArchiveCommand(const orbica::tool::Arguments& args)
{
    std::string path, recordPath;
    // -1 marks a type that was not given, because 0 is a value --type accepts.
    long type = -1, levels = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasValue = i + 1 < args.size();
        if (word == "--type" && hasValue) {
            if (!ParseInt(args[++i], 0, 255, type))
                return orbica::tool::UsageError(USAGE);
        } else if (word == "--levels" && hasValue) {
            if (!ParseInt(args[++i], -1000000, 1000000, levels))
                return orbica::tool::UsageError(USAGE);
        } else if (word == "--record" && hasValue) {
            recordPath = args[++i];
        } else if (path.empty() && word.rfind("--", 0) != 0) {
            path = word;
        } else {
            return orbica::tool::UsageError(USAGE);
        }
    }
    if (path.empty())
        return orbica::tool::UsageError(USAGE);
    const uint8_t archiveType = type >= 0 ? static_cast<uint8_t>(type) : TypeFromExtension(path);

    // Installed before the archive is read, so that messages from the reading itself are caught.
    ARCHIVE::SetDecompOutputHook(ToStandardError, nullptr);
    ListingDocument document;
    ListContext context;
    if (!CExtract::GetDirTree(path, "", archiveType, &document, &context))
        return orbica::tool::Fail(path + ": " + context.error.describe());
    // Only the path stored in the document is cut; path stays whole for error messages.
    CExtract::SetArchivefullPath(&document, CExtract::CutPathToLevels(path, static_cast<int>(levels)));

    // With --record the command ends inside this block and standard output stays empty.
    if (!recordPath.empty()) {
        std::string record;
        if (orbica::Error error = CExtract::BuildListingRecord(document, record))
            return orbica::tool::Fail(error.describe());
        if (orbica::Error error = orbica::AtomicFileWriter::WriteFile(recordPath, record))
            return orbica::tool::Fail(recordPath + ": " + error.describe());
        return 0;
    }
    std::string xml;
    if (orbica::Error error = WriteListingXml(document, xml))
        return orbica::tool::Fail(error.describe());
    xml += '\n';
    // Output is buffered, so a full disk may show only at the flush; checking both calls keeps
    // exit status 0 for a listing that was handed over completely.
    if (std::fwrite(xml.data(), 1, xml.size(), stdout) != xml.size() || std::fflush(stdout) != 0)
        return orbica::tool::Fail("cannot write the listing to standard output");
    return 0;
}

orbica::tool::ToolCommandRegistrar registrar("archive", USAGE, RunArchiveCommand);

} // namespace
