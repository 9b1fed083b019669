// orbica-tool picture and the enrolment verbs of orbica-tool lib:
//
//   picture FILE                 width, height, bits per pixel and the EXIF
//                                texts as "name: value" lines
//   lib add-folder FILE CATEGORY FOLDER --label TEXT [--depth N] [--thumbs]
//       [--audio] [--docs] [--archives] [--masks "*.mp3;*.jpg" [--exclude]]
//       [--description TEXT] [--media N]
//                                enrols FOLDER into category CATEGORY and
//                                prints the new entry's position
//   lib content FILE POS [--part N]
//                                the entry's content document (or part N)
#include "tools/orbica-tool/ToolCommand.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace orbica::tool {
// Verbs of "lib" that live here; -1 for a verb that is not one of them.
int RunLibExtensionVerb(const Arguments& args);
// RunLibExtensionVerb calls this last, after its own two verbs, and passes the result on
// unchanged, so -1 from here still means that no verb matched.
int RunLibDiscVerb(const Arguments& args);
} // namespace orbica::tool

#ifdef ORBICA_HAVE_ENROL

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "enrol/CEnrolmentRun.h"
#include "enrol/LeftOutNotice.h"
#include "enrol/picture/CImageCodec.h"

namespace {

using namespace orbica;
using orbica::tool::Arguments;
using orbica::tool::Fail;

constexpr const char* PICTURE_USAGE = "picture FILE";
constexpr const char* ADD_FOLDER_USAGE =
    "lib add-folder FILE CATEGORY FOLDER --label TEXT [--depth N] [--thumbs] [--audio] [--docs] [--archives] "
    "[--masks \"*.mp3;*.jpg\" [--exclude]] [--description TEXT] [--media N]";
constexpr const char* CONTENT_USAGE = "lib content FILE POS [--part N]";
// 1 << 30 is 1,073,741,824 bytes (1 GiB). RunContent gives it to readToEnd as the limit because
// the whole stream is held in one string before it is printed.
constexpr uint64_t MAX_PRINTED_STREAM_BYTES = 1ull << 30;

// Accepts text only if it is a decimal number from end to end and lies within min and max, both
// included. "12" gives 12, while "12x" is refused because strtol stops at the x. *out is written
// only on success, so the caller's default survives a refusal.
bool ParseNumber(const std::string& text, long min, long max, long* out)
{
    // strtol turns an empty text into 0 with end at the terminator, which would pass as a real 0
    // wherever min is 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // A number too big for long comes back from strtol as LONG_MAX or LONG_MIN. Both lie outside
    // the ranges used here (0 to 255 and 1 to 65535), so overflow is refused without a look at
    // errno.
    if (*end != '\0' || value < min || value > max)
        return false;
    *out = value;
    return true;
}

int RunPicture(const Arguments& args)
{
    if (args.size() != 1)
        return orbica::tool::UsageError(PICTURE_USAGE);
    if (int status = orbica::tool::CheckReadableFile(args[0]))
        return status;
    enrol::CImageCodec codec;
    enrol::ExifInfo exif;
    int width = 0, height = 0, bits = 0;
    // This one call fills the sizes and the EXIF texts, so nothing is printed until it has
    // succeeded.
    if (!codec.LoadFileWithInfo(args[0], 0, 0, &width, &height, &bits, &exif, true, nullptr))
        return Fail(args[0] + ": not a picture that can be read");
    std::printf("width: %d\nheight: %d\nbits per pixel: %d\n", width, height, bits);
    // An empty text prints no line at all, so a reader of the output must expect any of the EXIF
    // lines to be absent.
    auto line = [](const char* name, const std::string& value) {
        if (!value.empty())
            std::printf("%s: %s\n", name, value.c_str());
    };
    line("comment", exif.comment);
    line("date taken", exif.dateTaken);
    line("camera maker", exif.make);
    line("camera model", exif.model);
    line("exposure time", exif.exposureTime);
    line("F-number", exif.fNumber);
    // In EXIF, 0 means that the program is not defined, so it is treated like an empty text.
    if (exif.exposureProgram != 0)
        std::printf("exposure program: %d\n", exif.exposureProgram);
    return 0;
}

// args[0] is the verb itself, so FILE, CATEGORY and FOLDER are args[1] to args[3] and the options
// start at args[4]. All of them are checked before the library is opened, so a wrong option never
// touches the file.
int RunAddFolder(const Arguments& args)
{
    if (args.size() < 4)
        return orbica::tool::UsageError(ADD_FOLDER_USAGE);
    enrol::EnrolRequest request;
    // Every box starts switched off, and the options below can only switch boxes on.
    request.boxes = {false, false, false, false, false, false};
    // The entry records where its files are; a folder named relative to the
    // tool's working folder is recorded as the absolute path it stands for,
    // as the dialog always gives it, so that the entry's files can be found
    // again from anywhere.
    std::error_code absoluteError;
    // This overload reports failure through the error code instead of throwing, and the text is
    // then used as typed. With /data as the working folder, "./music/../docs" becomes
    // "/data/docs". The normalising works on the text alone and does not follow symbolic links.
    const std::filesystem::path root = std::filesystem::absolute(args[3], absoluteError);
    request.rootPath = absoluteError ? args[3] : root.lexically_normal().string();
    if (!library::ParseCategoryPosition(args[2], &request.categoryPath))
        return Fail("not a category position: \"" + args[2] + "\"");
    // An option that lacks its value or has a number out of range matches no branch and ends in
    // the usage error: "--depth 300" fails in ParseNumber and falls through to the last else. The
    // numeric branches look at args[i + 1] first and advance i only once the value is accepted.
    for (size_t i = 4; i < args.size(); ++i) {
        const std::string& option = args[i];
        bool hasValue = i + 1 < args.size();
        long number = 0;
        if (option == "--label" && hasValue)
            request.label = args[++i];
        else if (option == "--description" && hasValue)
            request.description = args[++i];
        else if (option == "--depth" && hasValue && ParseNumber(args[i + 1], 0, 255, &number))
            request.depthIndex = static_cast<int>(number), ++i;
        else if (option == "--media" && hasValue && ParseNumber(args[i + 1], 0, 255, &number))
            request.mediaType = static_cast<uint8_t>(number), ++i;
        else if (option == "--thumbs")
            request.boxes.thumbnails = true;
        else if (option == "--audio")
            request.boxes.audio = true;
        else if (option == "--docs")
            request.boxes.documents = true;
        else if (option == "--archives")
            request.boxes.archives = true;
        else if (option == "--masks" && hasValue)
            request.typeFilterText = args[++i], request.boxes.filterOn = true;
        else if (option == "--exclude")
            request.boxes.exclude = true;
        else
            return orbica::tool::UsageError(ADD_FOLDER_USAGE);
    }
    // Tested after the loop so that --exclude may stand before --masks on the command line.
    if (request.boxes.exclude && !request.boxes.filterOn)
        return orbica::tool::UsageError(ADD_FOLDER_USAGE);

    library::CLibraryFile file;
    bool readOnly = false, created = false;
    if (Error error = file.OpenLibrary(args[1], &readOnly, &created))
        return Fail(error.describe());
    // OpenLibrary reports a read-only file through the flag and not as an error, so it has to be
    // refused separately before the run starts.
    if (readOnly)
        return Fail(args[1] + ": the library file is read-only");
    // Declared before the run that refers to it, so that it is destroyed after the run. The same
    // holds for file.
    LibraryLock lock;
    enrol::CEnrolmentRun run(file, lock);
    Error error;
    enrol::EnrolResult result = run.Run(request, &error);
    // A run may end without Done and without setting error. That case is reported as a cancelled
    // enrolment.
    if (result != enrol::EnrolResult::Done)
        return Fail(error ? error.describe() : std::string("the enrolment was cancelled"));
    std::printf("%s\n", library::FormatEntryPosition(run.CategoryPath(), run.EntryNumber()).c_str());
    // The notices go to stderr, so that stdout holds just the position for a calling script. They
    // do not change the exit status, which stays 0.
    for (const std::string& sentence : enrol::DescribeLeftOutFolders(run.Progress()))
        std::fprintf(stderr, "orbica-tool: %s\n", sentence.c_str());
    return 0;
}

int RunContent(const Arguments& args)
{
    if (args.size() != 3 && args.size() != 5)
        return orbica::tool::UsageError(CONTENT_USAGE);
    // 0 stands for "no part asked for". The accepted range starts at 1, so a typed 0 cannot be
    // mistaken for it.
    long part = 0;
    if (args.size() == 5 && (args[3] != "--part" || !ParseNumber(args[4], 1, 65535, &part)))
        return orbica::tool::UsageError(CONTENT_USAGE);
    library::CategoryPath path;
    uint16_t n = 0;
    if (!library::ParseEntryPosition(args[2], &path, &n))
        return Fail("not an entry position: \"" + args[2] + "\"");
    library::CLibraryFile file;
    bool readOnly = false, created = false;
    if (Error error = file.OpenLibrary(args[1], &readOnly, &created))
        return Fail(error.describe());
    // Checked before the stream is opened, so that a missing entry gets its own message and is not
    // reported as a missing stream.
    if (!library::FindDisc(file.GetCatalogDoc(), path, n))
        return Fail("entry " + args[2] + " does not exist");
    std::string name = part == 0 ? library::ContentStreamName(path, n)
                                 : library::GetContentPartStreamName(path, n, static_cast<uint32_t>(part));
    storage::Storage root = file.GetStorage();
    Error error;
    // A name that does not fit is never passed to openStream. The stream is then null while error
    // stays empty, which is how the message below tells "name too long" from a storage error.
    std::unique_ptr<storage::StorageStream> stream =
        library::FitsStreamName(name) ? root.openStream(name, storage::OpenMode::ReadOnly, &error) : nullptr;
    if (!stream)
        return Fail("stream " + name + ": " + (error ? error.describe() : std::string("name too long")));
    std::string bytes;
    if (Error read = stream->readToEnd(bytes, MAX_PRINTED_STREAM_BYTES))
        return Fail(read.describe());
    // fwrite takes the length from the string, so zero bytes in the stream are written too. The
    // newline after it is not part of the stream.
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::printf("\n");
    return 0;
}

// The registrars are namespace-scope objects whose constructors do the registering at program
// start, so no other code needs to call this file for "picture" to be known.
orbica::tool::ToolCommandRegistrar registrar("picture", PICTURE_USAGE, RunPicture);
orbica::tool::ToolUsageRegistrar addFolderUsage("lib", ADD_FOLDER_USAGE);
orbica::tool::ToolUsageRegistrar contentUsage("lib", CONTENT_USAGE);

} // namespace

// A result of -1 lets RunLibCommand go on to the transfer verbs, while 0 or more is taken as the
// final exit status.
int orbica::tool::RunLibExtensionVerb(const Arguments& args)
{
    if (args.empty())
        return -1;
    if (args[0] == "add-folder")
        return RunAddFolder(args);
    if (args[0] == "content")
        return RunContent(args);
    return RunLibDiscVerb(args);
}

#else

// Without enrolment support every verb is declined here, the disc verbs included, so "add-folder"
// and "content" end in the usage text of lib. "picture" is then not registered at all.
int orbica::tool::RunLibExtensionVerb(const Arguments&) { return -1; }

#endif
