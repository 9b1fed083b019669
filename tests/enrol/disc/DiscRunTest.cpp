// The disc run: the entry and content document of each kind of disc, the
// tray lock on every way out, and updates that fail or are cancelled.
#include "DiscTestSupport.h"

#include "catalogue/library/NodeLookup.h"
#include "enrol/disc/FolderMountService.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orbica::enrol::test {
namespace {

// Runs whole enrolments against a fake drive and a folder that serves as its mount point, then
// reads back the entry, the content stream and the tray lock commands. A run needs the preview of
// the disc first and compares it with the disc in the drive before it goes on. Failure tests take
// a snapshot of the library before the run and demand the same snapshot after it. Observers called
// from inside the run let a test cancel it or take the disc away at a chosen step.
struct KindCase {
    const char* model;
    // Expected twice: in the entry's "p" and in attribute "i" of the content root.
    int kind;
    int tracks;           // "n"
    int audioTracks;      // "b" elements with "f" = "cda"
    bool files;           // the folder tree is walked
    // The label found on the disc, kept in "k" apart from the label of the request, which goes to
    // "h". A disc without one gets a fixed text.
    const char* labelAsRead;
};

class DiscKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(DiscKinds, EntryAndContentFollowTheDisc)
{
    const KindCase& c = GetParam();
    TestLibrary library;
    DiscRig rig(c.model);
    DiscEnrolRequest request;
    // The spaces around it must not reach the entry.
    request.label = "  Shelf 4  ";
    request.location = "Box 2";
    uint16_t n = 0;
    Error error;
    ASSERT_EQ(AddDisc(library, rig, request, &error, nullptr, &n), EnrolResult::Done) << error.describe();

    pugi::xml_node entry = library.Entry(n);
    ASSERT_TRUE(entry);
    EXPECT_STREQ(entry.child_value("p"), std::to_string(c.kind).c_str());
    EXPECT_STREQ(entry.child_value("n"), std::to_string(c.tracks).c_str());
    EXPECT_STREQ(entry.child_value("k"), c.labelAsRead);
    EXPECT_STREQ(entry.child_value("h"), "Shelf 4");
    EXPECT_STREQ(entry.child_value("i"), "Box 2");
    EXPECT_FALSE(entry.child("a1")) << "default options write no scan settings";
    EXPECT_EQ(bool(entry.child("o")), c.audioTracks > 0) << "a playing time only for audio";
    EXPECT_STREQ(entry.child_value("z"), c.files ? "3" : "0");
    EXPECT_STREQ(entry.child_value("y"), c.files ? "2" : "0");
    EXPECT_STREQ(entry.child_value("l"), c.files ? "3" : "1");

    pugi::xml_document content;
    library.Parse(library::ContentStreamName(library.category(), n), content);
    pugi::xml_node root = content.document_element();
    EXPECT_STREQ(root.attribute("i").value(), std::to_string(c.kind).c_str());
    int cda = 0;
    // Tracks and files are both "b" elements under the root, so on a CD-Extra only the "cda" value
    // tells them apart.
    for (pugi::xml_node file = root.child("b"); file; file = file.next_sibling("b"))
        cda += std::string(file.child_value("f")) == "cda";
    EXPECT_EQ(cda, c.audioTracks);
    EXPECT_EQ(bool(ChildByName(root, "b", "a.txt")), c.files);
    EXPECT_EQ(bool(ChildByName(root, "a", "docs")), c.files);

    // Exactly one lock followed by one unlock; a repeated command would fail here as well.
    EXPECT_EQ(TrayLockCommands(rig.drive), (std::vector<int> {1, 0}));
    EXPECT_FALSE(rig.drive.drive->TrayLocked());
}

INSTANTIATE_TEST_SUITE_P(Models, DiscKinds,
                         ::testing::Values(KindCase {"audio-isrc-from-3.json", 1, 4, 4, false, "AUDIO CD"},
                                           KindCase {"data.json", 2, 1, 0, true, "BACKUP 2004"},
                                           KindCase {"cd-extra.json", 3, 13, 12, true, "NO LABEL"},
                                           KindCase {"dvd-rom.json", 8, 1, 0, true, "NO LABEL"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // model name is cut at its first dash or dot. The index keeps the
                             // names unique: "cd-extra.json" at index 2 becomes "cd2".
                             std::string name = info.param.model;
                             return name.substr(0, name.find_first_of("-.")) + std::to_string(info.index);
                         });

TEST(DiscRun, AudioTracksCarryLengthsIsrcsAndEditedTitles)
{
    TestLibrary library;
    DiscRig rig("audio-isrc-from-3.json");
    DiscEnrolRequest request;
    // The preview is read first and then edited, the way a user changes rows in the dialog; the
    // run takes titles and performers from these rows.
    ASSERT_TRUE(ReadDiscPreview(rig.drive.manager, rig.drive.index, nullptr, &request.preview, nullptr));
    request.preview.tracks[1].title = "Second & last";
    request.preview.tracks[1].performer = " Someone ";
    request.categoryPath = library.category();
    request.artist = "Band";
    request.genre = "80s";
    CDiscEnrolmentRun run(library.file(), library.lock(), rig.drive.manager);
    Error error;
    ASSERT_EQ(run.Run(request, &error), EnrolResult::Done) << error.describe();
    pugi::xml_node entry = library.Entry(run.EntryNumber());
    EXPECT_STREQ(entry.child_value("q"), "Band");
    EXPECT_STREQ(entry.child_value("v"), "80s");
    EXPECT_STREQ(entry.child_value("o"), "960"); // the lead-out at 16:02 less the 2-second pre-gap
    // No album was given, so the element is left out instead of being written empty.
    EXPECT_FALSE(entry.child("r"));

    pugi::xml_document content;
    library.Parse(library::ContentStreamName(library.category(), run.EntryNumber()), content);
    std::vector<pugi::xml_node> tracks;
    for (pugi::xml_node track = content.document_element().child("b"); track; track = track.next_sibling("b"))
        tracks.push_back(track);
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_STREQ(tracks[0].child_value("c"), "Track 1");
    // A length in sectors: 18000 at 75 a second is 240 seconds, or 4:00.
    EXPECT_STREQ(tracks[0].child_value("e"), "18000");
    // A track without an ISRC gets no element for it.
    EXPECT_FALSE(tracks[0].child("g"));
    EXPECT_STREQ(tracks[1].child_value("c"), "Second & last");
    EXPECT_STREQ(tracks[1].child_value("j"), "Someone");
    EXPECT_STREQ(tracks[2].child_value("g"), "GBAYE0601498");
}

TEST(DiscRun, GenreCategoryIsMadeOnceAndRefusedWhenEmpty)
{
    TestLibrary library;
    DiscRig rig("audio-one-track.json");
    DiscEnrolRequest request;
    request.genreCategory = true;
    request.genre = "Rock";
    ASSERT_EQ(AddDisc(library, rig, request), EnrolResult::Done);
    // Must find the category made for "Rock": the genre is trimmed and compared without regard to
    // case.
    request.genre = " rock ";
    ASSERT_EQ(AddDisc(library, rig, request), EnrolResult::Done);
    pugi::xml_node folders = library::FindCategory(library.doc(), library.category());
    // One subcategory after two runs, and both entries sit in it.
    ASSERT_EQ(std::distance(folders.children("b").begin(), folders.children("b").end()), 1);
    EXPECT_EQ(std::distance(folders.child("b").children("e").begin(), folders.child("b").children("e").end()), 2);

    // Nothing is left of it after trimming, so there is no name for a category. The snapshot is
    // taken after the two good runs and shows that the refusal adds neither a category nor an
    // entry.
    request.genre = "  ";
    Error error;
    const auto before = Snapshot(library);
    EXPECT_EQ(AddDisc(library, rig, request, &error), EnrolResult::Failed);
    EXPECT_EQ(error.message, MISSING_GENRE_MESSAGE);
    EXPECT_EQ(Snapshot(library), before);
}

// Observers that end the run in its middle.
struct CancelAtStart : IEnrolmentObserver {
    // To be set once the run exists and before it starts, as the callback uses it without a check.
    CDiscEnrolmentRun* run = nullptr;
    // Cancels from within Run itself, on the same call stack, so the run has to notice it after
    // the callback returns.
    void OnScanStarting() override { run->Cancel(); }
    void OnScanDone(EnrolResult, const Error&) override {}
};

struct EjectDuringWalk : IEnrolmentObserver {
    scsi::FakeDriveTransport* drive = nullptr;
    // The disc goes missing only when the walk begins, after the run has compared it with the
    // preview. An earlier fault would test a different way out.
    void OnWalkStarting() override { drive->InjectFault(scsi::FakeFault::NoMedium, 1); }
    void OnScanDone(EnrolResult, const Error&) override {}
};

// Three ways to fail: by the user, by the drive, and by a disc that has no mount point to read
// files from.
enum class Ending { Cancel, Eject, NotMounted };

class FailedUpdate : public ::testing::TestWithParam<Ending> {};

// An update that does not complete leaves the old entry and every stream of
// the library byte for byte as they were, and the tray unlocked.
TEST_P(FailedUpdate, LeavesTheOldEntryUntouched)
{
    TestLibrary library;
    DiscRig first("cd-extra.json");
    DiscEnrolRequest request;
    request.optionBits = 0x78;
    uint16_t n = 0;
    ASSERT_EQ(AddDisc(library, first, request, nullptr, nullptr, &n), EnrolResult::Done);
    const auto before = Snapshot(library);

    DiscRig again("cd-extra.json", GetParam() != Ending::NotMounted);
    // A file the old entry does not know. Had the update gone through, even in part, the content
    // stream would differ and the snapshots with it.
    again.files.File("new.txt", "more");
    request.updateEntry = n;
    // Read from the same drive the run uses, so the run cannot be refused because of a changed
    // disc.
    ASSERT_TRUE(ReadDiscPreview(again.drive.manager, again.drive.index, nullptr, &request.preview, nullptr));
    request.categoryPath = library.category();
    CDiscEnrolmentRun run(library.file(), library.lock(), again.drive.manager);
    CancelAtStart cancel;
    cancel.run = &run;
    EjectDuringWalk eject;
    eject.drive = again.drive.drive;
    // The cast gives the whole expression the type of the base pointer; the two observer types
    // have no common type of their own. The unmounted case needs no observer, as it fails by
    // itself.
    IEnrolmentObserver* observer = GetParam() == Ending::Cancel ? static_cast<IEnrolmentObserver*>(&cancel)
                                   : GetParam() == Ending::Eject ? &eject
                                                                 : nullptr;
    Error error;
    const EnrolResult result = run.Run(request, &error, observer);
    EXPECT_EQ(result, GetParam() == Ending::Cancel ? EnrolResult::Cancelled : EnrolResult::Failed);
    if (GetParam() == Ending::Eject) {
        EXPECT_EQ(error.message, DISC_REMOVED_MESSAGE);
    }
    EXPECT_EQ(Snapshot(library), before);
    // Only the first and the last command matter here: locked at the start, unlocked at the end,
    // whatever comes between.
    std::vector<int> locks = TrayLockCommands(again.drive);
    ASSERT_GE(locks.size(), 2u);
    EXPECT_EQ(locks.front(), 1);
    EXPECT_EQ(locks.back(), 0) << "the tray is unlocked on this way out too";
}

INSTANTIATE_TEST_SUITE_P(Endings, FailedUpdate, ::testing::Values(Ending::Cancel, Ending::Eject, Ending::NotMounted));

TEST(DiscRun, EjectedNewDiscLeavesNoEntryAndNoStreams)
{
    TestLibrary library;
    DiscRig rig("data.json");
    const auto before = Snapshot(library);
    EjectDuringWalk eject;
    eject.drive = rig.drive.drive;
    Error error;
    EXPECT_EQ(AddDisc(library, rig, {}, &error, &eject), EnrolResult::Failed);
    EXPECT_EQ(error.message, DISC_REMOVED_MESSAGE);
    // The entry number and the content stream of the new disc must be gone again as well.
    EXPECT_EQ(Snapshot(library), before);
    EXPECT_EQ(TrayLockCommands(rig.drive).back(), 0);
}

TEST(DiscRun, UpdateReplacesStreamsAndScanSettingsInPlace)
{
    TestLibrary library;
    DiscRig rig("data.json");
    DiscEnrolRequest request;
    request.optionBits = 0x78;
    uint16_t n = 0;
    ASSERT_EQ(AddDisc(library, rig, request, nullptr, nullptr, &n), EnrolResult::Done);
    {
        // The name the user gave a folder in the files pane.
        const std::string stream = library::ContentStreamName(library.category(), n);
        pugi::xml_document content;
        library.Parse(stream, content);
        // Written straight into the stored document, since a scan of the disc does not produce
        // this element. It is what the update has to carry over.
        ChildByName(content.document_element(), "a", "docs").append_child("e3").text().set("My documents");
        std::ostringstream out;
        // Saved without indentation, so no extra white space gets into the stream.
        content.save(out, "", pugi::format_raw);
        ASSERT_FALSE(library.file().GetStorage().createStream(stream)->write(out.str()));
    }
    // Goes into the same folder that was given a name, so that folder's contents have to be
    // renewed while its name stays.
    rig.files.File("docs/added.txt", "new");
    request.updateEntry = n;
    request.optionBits = 0x58;
    uint16_t updated = 0;
    ASSERT_EQ(AddDisc(library, rig, request, nullptr, nullptr, &updated), EnrolResult::Done);
    EXPECT_EQ(updated, n);
    pugi::xml_node entry = library.Entry(n);
    // Replaced, not added beside the old one.
    EXPECT_EQ(std::distance(entry.children("a1").begin(), entry.children("a1").end()), 1);
    // The option bits are stored as hexadecimal digits without a prefix: 0x58 becomes "58".
    EXPECT_STREQ(entry.child("a1").child_value("a2"), "58");
    // It was 3 for this disc before the file was added.
    EXPECT_STREQ(entry.child_value("z"), "4");
    EXPECT_FALSE(library.Entry(n + 1)) << "an update adds no entry";
    pugi::xml_document content;
    library.Parse(library::ContentStreamName(library.category(), n), content);
    EXPECT_TRUE(ChildByName(ChildByName(content.document_element(), "a", "docs"), "b", "added.txt"));
    EXPECT_STREQ(ChildByName(content.document_element(), "a", "docs").child_value("e3"), "My documents");
    EXPECT_FALSE(library.HasStream(library::ContentStreamName(library.category(), n + 1)));

    // Going back to the default options removes the stored settings altogether. The request still
    // names entry n, so this is a second update.
    request.optionBits = DEFAULT_SCAN_OPTIONS;
    ASSERT_EQ(AddDisc(library, rig, request), EnrolResult::Done);
    EXPECT_FALSE(library.Entry(n).child("a1"));
}

// Reading a disc again replaces what the disc says, never what the user
// wrote about it: texts the update does not bring (the dialog offers no
// comment or price, CDDB may be off line) stay as they were.
TEST(DiscRun, UpdateKeepsTheTextsItDoesNotBring)
{
    TestLibrary library;
    DiscRig rig("audio-isrc-from-3.json");
    DiscEnrolRequest request;
    request.comment = "Signed copy";
    request.price = "12.50";
    request.catalogueNumber = "CAT-7";
    request.year = "1999";
    request.artist = "Band";
    request.album = "Songs";
    request.genre = "Rock";
    request.location = "Shelf 2";
    uint16_t n = 0;
    ASSERT_EQ(AddDisc(library, rig, request, nullptr, nullptr, &n), EnrolResult::Done);

    // A fresh request with only a label: the other texts are empty, which in an update means "not
    // given" and not "clear this".
    DiscEnrolRequest again;
    again.updateEntry = n;
    again.label = "Songs";
    Error error;
    ASSERT_EQ(AddDisc(library, rig, again, &error), EnrolResult::Done) << error.describe();
    const pugi::xml_node entry = library.Entry(n);
    const std::pair<const char*, const char*> kept[] = {{"f", "Signed copy"}, {"s", "12.50"}, {"t", "CAT-7"},
                                                        {"j", "1999"},        {"q", "Band"},  {"r", "Songs"},
                                                        {"v", "Rock"},        {"i", "Shelf 2"}};
    for (const auto& [element, value] : kept)
        EXPECT_STREQ(entry.child_value(element), value) << element;

    // The same request with one text more, so the other fields stay unbrought and only the comment
    // changes.
    again.comment = "Scratched";
    ASSERT_EQ(AddDisc(library, rig, again), EnrolResult::Done);
    EXPECT_STREQ(library.Entry(n).child_value("f"), "Scratched") << "a text given replaces the old one";
}

// The disc was changed after it was shown: the entry would carry the label,
// kind and tracks of one disc and the files of another. Refused, nothing
// written.
TEST(DiscRun, AnotherDiscThanTheOneShownIsRefused)
{
    // Each pair differs in one more subtle way: another kind of disc, the same kind with another
    // label, and the same tracks with one start moved by 30 seconds, which only the table of
    // contents reveals.
    struct Case {
        const char* shown;
        const char* inDrive;
        int moveTrack2By; // seconds the second track starts later on the disc in the drive
    } cases[] = {
        {"data.json", "dvd-rom.json", 0},
        {"data.json", "data-no-label.json", 0},
        {"audio-isrc-from-3.json", "audio-isrc-from-3.json", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " -> " + c.inDrive);
        TestLibrary library;
        DiscRig shown(c.shown);
        DiscEnrolRequest request;
        ASSERT_TRUE(ReadDiscPreview(shown.drive.manager, shown.drive.index, nullptr, &request.preview, nullptr));
        request.categoryPath = library.category();
        scsi::DiscModel model = drives::test::LoadModel(c.inDrive);
        // The table of contents counts from 0, so element 1 is the second track.
        if (c.moveTrack2By)
            model.toc.at(1).seconds += static_cast<uint8_t>(c.moveTrack2By);
        drives::test::FakeDriveRig inDrive(model);
        // The drive gets a readable folder as its mount point, so the refusal cannot come from a
        // missing mount.
        inDrive.manager.SetDesktopService(std::make_shared<FolderMountService>(shown.files.path()));
        const auto before = Snapshot(library);
        CDiscEnrolmentRun run(library.file(), library.lock(), inDrive.manager);
        Error error;
        EXPECT_EQ(run.Run(request, &error), EnrolResult::Failed);
        EXPECT_EQ(error.message, DISC_CHANGED_MESSAGE);
        EXPECT_EQ(Snapshot(library), before);
        EXPECT_FALSE(inDrive.drive->TrayLocked());
    }
    // The same disc read again is the disc shown.
    TestLibrary library;
    // The counterpart to the cases above: the comparison must not refuse an unchanged disc.
    DiscRig rig("audio-isrc-from-3.json");
    EXPECT_EQ(AddDisc(library, rig, {}), EnrolResult::Done);
}

TEST(DiscRun, NoDiscOrNoDriveIsRefusedBeforeAnythingChanges)
{
    TestLibrary library;
    DiscRig rig("empty.json");
    DiscPreview preview;
    Error error;
    EXPECT_FALSE(ReadDiscPreview(rig.drive.manager, rig.drive.index, nullptr, &preview, &error));
    // The rig has no drive with index 5, which gives its own message, unlike an empty drive.
    EXPECT_FALSE(ReadDiscPreview(rig.drive.manager, 5, nullptr, &preview, &error));
    EXPECT_EQ(error.message, NO_DRIVE_MESSAGE);
    DiscEnrolRequest request;
    request.categoryPath = library.category();
    request.driveIndex = 5;
    CDiscEnrolmentRun run(library.file(), library.lock(), rig.drive.manager);
    // The run checks the drive itself and does not depend on a failed preview having stopped the
    // caller.
    EXPECT_EQ(run.Run(request, &error), EnrolResult::Failed);
    EXPECT_EQ(error.message, NO_DRIVE_MESSAGE);
}

} // namespace
} // namespace orbica::enrol::test
