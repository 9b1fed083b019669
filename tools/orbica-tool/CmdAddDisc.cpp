// The disc verbs of orbica-tool lib:
//
//   lib add-disc FILE CATEGORY --fake DISC.json [--mount DIR] [--label L] [--cddb URL]
//       [--options BITS] [--update N] [--depth N] [--artist T] [--album T] [--genre T]
//       [--genre-category] [--year T] [--location T] [--comment T] [--catalog T] [--price T] [--log]
//                                adds the disc of a fake drive (a data disc's files
//                                are the folder DIR) through the add-disc run and
//                                prints the entry's position; the album texts
//                                default to the disc's CD-Text or CDDB texts
//                                BITS: hexadecimal scan bits (default 7C)
//                                --log: the drive's commands on standard error
//   lib disc-contents FILE POS   the entry's single-disc contents document
#include "tools/orbica-tool/ToolCommand.h"

#include <cstdio>
#include <string>

namespace orbica::tool {
// Enrols the disc of a simulated drive into a library file, and prints the stored contents
// document of a single disc entry. The first argument picks the verb, and -1 comes back for an
// empty list or an unknown word, which keeps "not handled here" apart from an exit status. Adding
// goes in a fixed order: the options are parsed, the disc model becomes a drive owned by the
// manager, the library is opened, the disc is previewed, and the enrolment run works on its own
// thread while the caller waits. Without ORBICA_HAVE_ENROL_DISC the function remains but handles
// no verb.
int RunLibDiscVerb(const Arguments& args);
} // namespace orbica::tool

#ifdef ORBICA_HAVE_ENROL_DISC

#include "catalogue/library/CDiscContentsWriter.h"
#include "catalogue/library/LibraryPositionText.h"
#include "catalogue/settings/CUISettingXml.h"
#include "enrol/disc/CDiscEnrolmentRun.h"
#include "enrol/disc/FolderMountService.h"
#include "platform/scsi/FakeDriveTransport.h"
#include "platform/scsi/ScsiTypes.h"

namespace {

using namespace orbica;
using orbica::tool::Arguments;
using orbica::tool::Fail;

constexpr const char* ADD_DISC_USAGE =
    "lib add-disc FILE CATEGORY --fake DISC.json [--mount DIR] [--label L] [--cddb URL] [--options BITS] "
    "[--update N] [--depth N] [--artist T] [--album T] [--genre T] [--genre-category] [--year T] "
    "[--location T] [--comment T] [--catalog T] [--price T] [--log]";
constexpr const char* DISC_CONTENTS_USAGE = "lib disc-contents FILE POS";

// Succeeds only if strtol consumes the whole text and the value lies within min to max; *out keeps
// its old value otherwise. In base 16 with a maximum of 0xFF, "7C" gives 124, while "100" (256)
// and "7G" are refused.
bool ParseLong(const std::string& text, int base, long min, long max, long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, base);
    // A number too large for long is clamped by strtol to the limits of long, which lie outside
    // the ranges asked for here, so the range test refuses it as well.
    if (*end != '\0' || value < min || value > max)
        return false;
    *out = value;
    return true;
}

void PrintLog(const scsi::FakeDriveTransport& drive)
{
    for (const scsi::FakeCommandRecord& entry : drive.Log())
        std::fprintf(stderr, "%s -> %02x\n", scsi::HexBytes(entry.cdb.data(), entry.cdb.size()).c_str(), entry.status);
}

int RunAddDisc(const Arguments& args)
{
    if (args.size() < 3)
        return orbica::tool::UsageError(ADD_DISC_USAGE);
    enrol::DiscEnrolRequest request;
    if (!library::ParseCategoryPosition(args[2], &request.categoryPath))
        return Fail("not a category position: \"" + args[2] + "\"");
    std::string fake, mount;
    drives::CddbClientSettings cddb;
    bool useCddb = false, log = false;
    // An unset optional means the option was not given, and the preview's text is used. An empty
    // text given on the command line counts as set, so --artist "" stores no artist instead of the
    // disc's own.
    std::optional<std::string> artist, album, genre, year;
    // The order of the tests matters. The two flags come before the hasValue test so that they may
    // be the last word; every option after that test can read args[i + 1] within bounds. The
    // numeric options parse inside their condition and advance i only on success, so a bad number
    // falls through to the final else and ends in the usage error.
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& option = args[i];
        const bool hasValue = i + 1 < args.size();
        long number = 0;
        if (option == "--genre-category")
            request.genreCategory = true;
        else if (option == "--log")
            log = true;
        else if (!hasValue)
            return orbica::tool::UsageError(ADD_DISC_USAGE);
        else if (option == "--fake")
            fake = args[++i];
        else if (option == "--mount")
            mount = args[++i];
        else if (option == "--label")
            request.label = args[++i];
        else if (option == "--cddb")
            cddb.server = args[++i], useCddb = true;
        else if (option == "--options" && ParseLong(args[i + 1], 16, 0, 0xFF, &number))
            request.optionBits = static_cast<uint32_t>(number), ++i;
        else if (option == "--update" && ParseLong(args[i + 1], 10, 1, 65535, &number))
            request.updateEntry = static_cast<uint16_t>(number), ++i;
        else if (option == "--depth" && ParseLong(args[i + 1], 10, 0, 255, &number))
            request.depthIndex = static_cast<int>(number), ++i;
        else if (option == "--artist")
            artist = args[++i];
        else if (option == "--album")
            album = args[++i];
        else if (option == "--genre")
            genre = args[++i];
        else if (option == "--year")
            year = args[++i];
        else if (option == "--location")
            request.location = args[++i];
        else if (option == "--comment")
            request.comment = args[++i];
        else if (option == "--catalog")
            request.catalogueNumber = args[++i];
        else if (option == "--price")
            request.price = args[++i];
        else
            return orbica::tool::UsageError(ADD_DISC_USAGE);
    }
    if (fake.empty())
        return orbica::tool::UsageError(ADD_DISC_USAGE);

    scsi::DiscModel model;
    Error error;
    if (!scsi::LoadDiscModel(fake, &model, &error))
        return Fail(error.describe());
    auto owned = std::make_unique<scsi::FakeDriveTransport>(model, fake);
    // Taken before ownership moves to the manager, because the label query and the final log still
    // need the drive. It stays usable as long as the manager keeps the drive.
    scsi::FakeDriveTransport* drive = owned.get();
    drives::CCDDriveManager manager;
    // Answers from the model instead of a real volume: there is no label if the model has none,
    // holds no disc, or the tray is open. The drive argument is ignored since this manager has a
    // single drive.
    manager.SetLabelQuery([drive](const drives::CDDriveInfo&, std::string* label) {
        if (!drive->Model().label || !drive->Model().hasDisc() || drive->TrayOpen())
            return false;
        *label = *drive->Model().label;
        return true;
    });
    manager.SetDesktopService(std::make_shared<enrol::FolderMountService>(mount));
    // Anything but 0 counts as failure, and the preview below asks for drive 0.
    if (manager.AddDrive(std::move(owned), false) != 0)
        return Fail("the drive could not be added");

    library::CLibraryFile file;
    bool readOnly = false, created = false;
    // Opened only after the options and the disc model have proved usable, so a mistake in either
    // ends the verb before the library file is touched.
    if (Error opened = file.OpenLibrary(args[1], &readOnly, &created))
        return Fail(opened.describe());
    if (readOnly)
        return Fail(args[1] + ": the library file is read-only");

    // From here on a failure sets status instead of returning, so that --log prints the drive's
    // commands for a failed attempt too.
    int status = 0;
    if (!enrol::ReadDiscPreview(manager, 0, useCddb ? &cddb : nullptr, &request.preview, &error)) {
        status = Fail(error.describe());
    } else {
        // A CDDB problem is only a warning: the disc is still added, with whatever texts the
        // preview holds.
        if (!request.preview.cddbProblem.empty())
            std::fprintf(stderr, "orbica-tool: CDDB: %s\n", request.preview.cddbProblem.c_str());
        request.artist = artist.value_or(request.preview.artist);
        request.album = album.value_or(request.preview.album);
        // Applied after the choice, so a genre typed by the user and one read from the disc get
        // the same capitalisation.
        request.genre = enrol::CapitaliseGenre(genre.value_or(request.preview.genre));
        request.year = year.value_or(request.preview.year);
        LibraryLock lock;
        enrol::CDiscEnrolmentRun run(file, lock, manager);
        // The run's own thread, as the dialog starts it.
        struct Waiter : enrol::IEnrolmentObserver {
            // Starts as Failed so that only a reported Done counts as success.
            enrol::EnrolResult result = enrol::EnrolResult::Failed;
            Error error;
            void OnScanDone(enrol::EnrolResult r, const Error& e) override { result = r, error = e; }
        } waiter;
        // The run reports to waiter, which lives on this stack frame, so once Start succeeds this
        // block must not be left before Join returns.
        if (Error started = run.Start(request, &waiter))
            status = Fail(started.describe());
        else {
            // The result and error are written by OnScanDone during the run; they may be read only
            // after this wait.
            run.Join();
            // A result other than Done that carries no error is reported as a cancellation.
            if (waiter.result != enrol::EnrolResult::Done)
                status = Fail(waiter.error ? waiter.error.describe() : std::string("adding the disc was cancelled"));
            else
                std::printf("%s\n", library::FormatEntryPosition(run.CategoryPath(), run.EntryNumber()).c_str());
        }
    }
    if (log)
        PrintLog(*drive);
    return status;
}

int RunDiscContents(const Arguments& args)
{
    if (args.size() != 3)
        return orbica::tool::UsageError(DISC_CONTENTS_USAGE);
    library::CategoryPath path;
    uint16_t n = 0;
    if (!library::ParseEntryPosition(args[2], &path, &n))
        return Fail("not an entry position: \"" + args[2] + "\"");
    library::CLibraryFile file;
    bool readOnly = false, created = false;
    if (Error error = file.OpenLibrary(args[1], &readOnly, &created))
        return Fail(error.describe());
    std::vector<std::string> mediaTypes;
    // The writer needs the media type names from the settings, so they are fetched before it is
    // constructed.
    CUISettingXml().GetTextList("//MediaTypes/n", &mediaTypes);
    library::CDiscContentsWriter writer(mediaTypes);
    std::string result;
    // On failure result holds the message to show; on success the document is taken from
    // writer.Output().
    if (!writer.Write(file.GetCatalogDoc(), file.GetStorage(), path, n, &result))
        return Fail(result);
    std::fwrite(writer.Output().data(), 1, writer.Output().size(), stdout);
    std::printf("\n");
    return 0;
}

// These two objects only add usage lines under "lib"; the verbs themselves are reached through
// RunLibDiscVerb.
orbica::tool::ToolUsageRegistrar addDiscUsage("lib", ADD_DISC_USAGE);
orbica::tool::ToolUsageRegistrar discContentsUsage("lib", DISC_CONTENTS_USAGE);

} // namespace

int orbica::tool::RunLibDiscVerb(const Arguments& args)
{
    if (args.empty())
        return -1;
    if (args[0] == "add-disc")
        return RunAddDisc(args);
    if (args[0] == "disc-contents")
        return RunDiscContents(args);
    return -1;
}

#else

int orbica::tool::RunLibDiscVerb(const Arguments&) { return -1; }

#endif
