// The enrolment run: the entry element it writes, re-enrolment, cancel and
// the worker thread.
#include "EnrolTestSupport.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "enrol/StreamReplacement.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace orbica::enrol::test {
namespace {

using library::ContentStreamName;

// Raw format adds no indentation or line breaks, so two snapshots of the same node compare equal
// as plain strings exactly when their markup is the same.
std::string Serialized(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Every stream of the library with its bytes.
std::map<std::string, std::string> AllStreams(TestLibrary& library)
{
    // Takes a snapshot by listing the storage and reading each stream in full. The map is keyed by
    // name, so comparing two snapshots catches an added, a missing and a changed stream alike. It
    // includes the library's own streams, such as "categories".
    std::vector<storage::ElementInfo> elements;
    EXPECT_FALSE(library.file().GetStorage().list(elements));
    std::map<std::string, std::string> streams;
    for (const storage::ElementInfo& element : elements)
        streams[element.name] = library.Stream(element.name);
    return streams;
}

// Counts by the return value of the selection; the collected nodes are dropped.
int EntryCount(TestLibrary& library)
{
    std::vector<pugi::xml_node> entries;
    return library::SelectDiscsOfCategory(library.doc(), library.category(), &entries, true);
}

// Cancels the run (or throws out of it) once its new streams exist.
class CancelWhenWalking : public IEnrolmentObserver {
public:
    // Acts in OnWalkStarting, on the thread that calls it. By default it clears the flag that
    // m_cancel points to, which has to be set before the run starts; with m_throw set it throws
    // first and leaves the flag alone.
    explicit CancelWhenWalking(CEnrolmentRun* run = nullptr) : m_run(run) {}
    void OnWalkStarting() override
    {
        if (m_throw)
            throw std::runtime_error("stopped by the test");
        // The flag says "continue", not "cancel", so false is what stops the scan.
        m_cancel->store(false);
    }
    void OnScanDone(EnrolResult, const Error&) override {}
    std::atomic<bool>* m_cancel = nullptr;
    bool m_throw = false;
    CEnrolmentRun* m_run;
};

// Enrols the same small tree into three fresh libraries, so each entry shows only the settings of
// its own request. The request itself is carried on and changed from one library to the next.
TEST(RunTest, NewEntryCarriesTheFolderAndItsStatistics)
{
    TempFolder tree;
    tree.File("music/a.mp3", "x");
    tree.File("music/sub/b.txt", "yy");
    TestLibrary library;
    // The trailing slash and the spaces around the label are given on purpose: the entry must hold
    // the path without the slash, the last folder's name in "k" and the trimmed label in "h".
    EnrolRequest request = PlainRequest(tree.path() + "/music/");
    request.label = "  My music ";
    request.description = "Songs";
    request.mediaType = 16;
    uint16_t n = 0;
    ASSERT_EQ(library.Enrol(request, nullptr, nullptr, &n), EnrolResult::Done);
    EXPECT_EQ(n, 1);
    pugi::xml_node entry = library.Entry(n);
    EXPECT_STREQ(entry.child_value("h"), "My music");
    EXPECT_STREQ(entry.child_value("k"), "music");
    EXPECT_EQ(entry.child_value("i"), tree.path() + "/music");
    EXPECT_STREQ(entry.child_value("f"), "Songs");
    EXPECT_STREQ(entry.child_value("l"), "2");
    EXPECT_STREQ(entry.child_value("m"), "1") << "a folder under 1 MiB counts as 1";
    EXPECT_STREQ(entry.child_value("p"), "16");
    EXPECT_STREQ(entry.child_value("y"), "1");
    EXPECT_STREQ(entry.child_value("z"), "2");
    EXPECT_FALSE(entry.child("x"));
    EXPECT_FALSE(entry.child("w"));
    // Readings off: the stored bits differ from the default and are kept.
    EXPECT_STREQ(entry.child("a1").child_value("a2"), "40");

    TestLibrary defaults;
    request.boxes = {true, true, true, true, false, false};
    ASSERT_EQ(defaults.Enrol(request, nullptr, nullptr, &n), EnrolResult::Done);
    EXPECT_FALSE(defaults.Entry(n).child("a1")) << "default settings store nothing";
    TestLibrary noThumbnails;
    // One box differs from the default set just used, which is enough for the entry to get an "a1"
    // again.
    request.boxes.thumbnails = false;
    ASSERT_EQ(noThumbnails.Enrol(request, nullptr, nullptr, &n), EnrolResult::Done);
    EXPECT_STREQ(noThumbnails.Entry(n).child("a1").child_value("a2"), "78");
}

TEST(RunTest, LibraryFileReplacedDuringTheRunIsNotSavedInto)
{
    // Another file is moved over the library while the folder is walked: the
    // run fails (orbica-tool exits non-zero) and that file is left as it is.
    TempFolder tree;
    tree.File("root/a.txt", "x");
    TestLibrary library;
    // Saved up front, so the file moved over the library is the change that the run's own save
    // meets.
    ASSERT_FALSE(library.file().Save());
    const std::string intruder = library.path() + ".other";
    const std::string intruderBytes = "someone else's file";
    std::ofstream(intruder, std::ios::binary) << intruderBytes;
    struct ReplaceWhenWalking : IEnrolmentObserver {
        std::string from, to;
        // The rename puts the other file in the library's place under the same path, after the run
        // has begun and before it saves.
        void OnWalkStarting() override { std::filesystem::rename(from, to); }
        void OnScanDone(EnrolResult, const Error&) override {}
    } observer;
    observer.from = intruder;
    observer.to = library.path();
    EnrolRequest request = PlainRequest(tree.path() + "/root/");
    // The run has to write the library file itself here, since the conflict is one between that
    // write and the file now at the path.
    request.saveLibrary = true;
    Error error;
    EXPECT_EQ(library.Enrol(request, &error, &observer), EnrolResult::Failed);
    EXPECT_EQ(error.code, ErrorCode::Conflict) << error.describe();
    std::ifstream kept(library.path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), intruderBytes);
}

// A label of blanks only counts as missing. The refusal comes back from Start itself: no run is
// left going and the category stays empty.
TEST(RunTest, MissingLabelStartsNothing)
{
    TempFolder tree;
    TestLibrary library;
    CEnrolmentRun run(library.file(), library.lock());
    EnrolRequest request = PlainRequest(tree.path());
    request.label = "   ";
    Error error = run.Start(request, nullptr);
    EXPECT_EQ(error.message, MISSING_LABEL_MESSAGE);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(EntryCount(library), 0);
}

// The first run leaves a continuation part and one exception; the second has neither the large
// folder nor that exception. What the first scan produced must be replaced rather than added to,
// while the entry's number and its cover picture stay.
TEST(RunTest, ReEnrolmentReplacesStreamsPartsAndScanSettings)
{
    TempFolder tree;
    tree.Files("root/big", 1001);
    tree.File("root/keep.txt");
    TestLibrary library;
    EnrolRequest first = PlainRequest(tree.path() + "/root");
    first.exceptions.push_back({tree.path() + "/root/big", 0x7C});
    uint16_t n = 0;
    ASSERT_EQ(library.Enrol(first, nullptr, nullptr, &n), EnrolResult::Done);
    const library::CategoryPath& path = library.category();
    // Makes sure that 1001 files really gave a continuation part; without one, the later checks
    // that it is gone would prove nothing.
    ASSERT_STREQ(library.Entry(n).child_value("x"), "1");
    // A cover picture of the entry, which a re-enrolment keeps.
    ASSERT_TRUE(library.file().GetStorage().createStream(library::GetImageStreamName(path, n)));

    // Without the large folder the new scan needs no part, so both the "x" of the entry and the
    // part's stream have to disappear.
    std::filesystem::remove_all(tree.path() + "/root/big");
    tree.File("root/new.txt");
    EnrolRequest again = PlainRequest(tree.path() + "/root");
    again.reenrolEntry = n;
    // This folder does not exist on disk; its exception is stored all the same, relative to the
    // enrolled root: ".../root/other" becomes "/other".
    again.exceptions.push_back({tree.path() + "/root/other", 0x3C});
    uint16_t number = 0;
    ASSERT_EQ(library.Enrol(again, nullptr, nullptr, &number), EnrolResult::Done);
    EXPECT_EQ(number, n);
    pugi::xml_node entry = library.Entry(n);
    EXPECT_FALSE(entry.child("x"));
    // One "a1" with one "a3" shows that the old settings, with their exception for "/big", were
    // not kept beside the new ones.
    EXPECT_EQ(entry.select_nodes("a1").size(), 1u);
    EXPECT_EQ(entry.child("a1").select_nodes("a3").size(), 1u);
    EXPECT_STREQ(entry.child("a1").child("a3").child_value("a4"), "/other");
    EXPECT_TRUE(library.HasStream(library::GetImageStreamName(path, n)));
    EXPECT_FALSE(library.HasStream(library::GetContentPartStreamName(path, n, 1)));
    // Nothing may stay behind under the next entry number either.
    EXPECT_FALSE(library.HasStream(ContentStreamName(path, n + 1)));
    pugi::xml_document document;
    library.Parse(ContentStreamName(path, n), document);
    EXPECT_TRUE(ChildByName(document.document_element(), "b", "new.txt"));
    EXPECT_EQ(EntryCount(library), 1);
}

// The names given in the files pane live in the content streams; a new scan
// of the folder writes new streams, and each item still there keeps its name.
TEST(RunTest, ReEnrolmentKeepsTheNamesGivenToItemsThatAreStillThere)
{
    TempFolder tree;
    tree.Files("root/big", 1001); // moved to a continuation part
    tree.File("root/keep.txt");
    tree.File("root/gone.txt");
    tree.File("root/sub/inner.txt");
    TestLibrary library;
    uint16_t n = 0;
    ASSERT_EQ(library.Enrol(PlainRequest(tree.path() + "/root"), nullptr, nullptr, &n), EnrolResult::Done);
    const library::CategoryPath& path = library.category();
    ASSERT_STREQ(library.Entry(n).child_value("x"), "1");
    // Names as the files pane gives them: in the main stream and in the part.
    auto name = [&](const std::string& stream, auto&& locate, const char* own) {
        pugi::xml_document document;
        library.Parse(stream, document);
        pugi::xml_node item = locate(document.document_element());
        ASSERT_TRUE(item);
        item.append_child("e3").text().set(own);
        std::ostringstream out;
        document.save(out, "", pugi::format_raw);
        ASSERT_FALSE(library.file().GetStorage().createStream(stream)->write(out.str()));
    };
    // Both names stay valid after the second run, because re-enrolment keeps the entry number they
    // are built from.
    const std::string main = ContentStreamName(path, n);
    const std::string part = library::GetContentPartStreamName(path, n, 1);
    // The ampersand and angle brackets check that a name survives being escaped and parsed again
    // on its way through the new stream.
    name(main, [](pugi::xml_node root) { return ChildByName(root, "b", "keep.txt"); }, "Kept & <named>");
    name(main, [](pugi::xml_node root) { return ChildByName(root, "b", "gone.txt"); }, "Gone");
    name(main, [](pugi::xml_node root) { return ChildByName(root, "a", "sub"); }, "Sub folder");
    name(main, [](pugi::xml_node root) { return ChildByName(ChildByName(root, "a", "sub"), "b", "inner.txt"); }, "Inner");
    // The files of "big" are direct children of the part's root, so this one is looked up there
    // and not below a folder element.
    name(part, [](pugi::xml_node root) { return ChildByName(root, "b", "f0500"); }, "Five hundred");

    std::filesystem::remove(tree.path() + "/root/gone.txt");
    tree.Folder("root/gone.txt"); // a folder of the old file's name takes no file's name
    tree.File("root/new.txt");
    EnrolRequest again = PlainRequest(tree.path() + "/root");
    again.reenrolEntry = n;
    ASSERT_EQ(library.Enrol(again, nullptr, nullptr, &n), EnrolResult::Done);
    pugi::xml_document document, moved;
    library.Parse(main, document);
    // The folder still holds its 1001 files, so the second run writes part 1 again and the name
    // has to be carried over into it.
    library.Parse(part, moved);
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(ChildByName(root, "b", "keep.txt").child_value("e3"), "Kept & <named>");
    EXPECT_STREQ(ChildByName(root, "a", "sub").child_value("e3"), "Sub folder");
    EXPECT_STREQ(ChildByName(ChildByName(root, "a", "sub"), "b", "inner.txt").child_value("e3"), "Inner");
    EXPECT_FALSE(ChildByName(root, "b", "new.txt").child("e3"));
    EXPECT_FALSE(ChildByName(root, "b", "gone.txt"));
    EXPECT_FALSE(ChildByName(root, "a", "gone.txt").child("e3"));
    EXPECT_STREQ(ChildByName(moved.document_element(), "b", "f0500").child_value("e3"), "Five hundred");
    // The neighbour of the named file has no name, so names go to the matching item and not to the
    // folder's whole list.
    EXPECT_FALSE(ChildByName(moved.document_element(), "b", "f0501").child("e3"));
}

// Stops a run in four ways: by flag or by exception, each for a re-enrolment and for a new entry.
// All are compared with the same snapshots, so anything left by an earlier round would show in a
// later one too.
TEST(RunTest, CancelledRunsLeaveTheLibraryAsItWas)
{
    TempFolder tree;
    tree.File("root/old.txt");
    TestLibrary library;
    uint16_t n = 0;
    ASSERT_EQ(library.Enrol(PlainRequest(tree.path() + "/root"), nullptr, nullptr, &n), EnrolResult::Done);
    // Gives the folder something the stored entry lacks, so a scan that was kept by mistake would
    // change the content stream.
    tree.File("root/new.txt");
    const std::string entryBefore = Serialized(library.Entry(n));
    const std::string catalogueBefore = Serialized(library.doc().GetRoot());
    const auto streamsBefore = AllStreams(library);

    for (bool throws : {false, true})
    for (bool reenrol : {true, false}) {
        SCOPED_TRACE(testing::Message() << "reenrol=" << reenrol << " throws=" << throws);
        CEnrolmentRun run(library.file(), library.lock());
        CancelWhenWalking observer;
        // Progress() is read-only to callers, hence the cast. The flag belongs to this run, so it
        // is fetched anew in each round.
        std::atomic<bool>& flag = const_cast<ScanProgress&>(run.Progress()).continueScan;
        observer.m_cancel = &flag;
        observer.m_throw = throws;
        EnrolRequest request = PlainRequest(tree.path() + "/root");
        request.label = "Again";
        request.categoryPath = library.category();
        if (reenrol)
            request.reenrolEntry = n;
        Error error;
        // Run works on the calling thread, which is why the observer's exception can be caught
        // here; it must pass through after the run has cleaned up.
        if (throws)
            EXPECT_THROW(run.Run(request, &error, &observer), std::runtime_error);
        else
            EXPECT_EQ(run.Run(request, &error, &observer), EnrolResult::Cancelled) << error.describe();
        EXPECT_EQ(Serialized(library.Entry(n)), entryBefore);
        EXPECT_EQ(Serialized(library.doc().GetRoot()), catalogueBefore);
        EXPECT_EQ(AllStreams(library), streamsBefore) << "only the new streams are destroyed";
    }
}

// Each pair names a new stream and the old name it is to take. A failure at a later pair must also
// take back the pairs already swapped, so that all four streams hold their first bytes again.
TEST(RunTest, AFailedStreamReplacementKeepsTheOldStreams)
{
    TestLibrary library;
    storage::Storage storage = library.file().GetStorage();
    for (const char* name : {"old-a", "old-b", "new-a", "new-b"})
        ASSERT_FALSE(storage.createStream(name)->write(std::string("bytes of ") + name));
    const auto before = AllStreams(library);
    // The second pair's rename cannot succeed (its name is no UTF-8), after
    // the first pair was already swapped.
    Error error = ReplaceStreams(storage, {{"new-a", "old-a"}, {"new-b", "old-\xFF"}});
    EXPECT_TRUE(error);
    EXPECT_EQ(AllStreams(library), before) << "every step was undone";

    // Works on the same four streams, which the undo has left in place. Neither stream of the
    // third pair exists: that is no error, and no "old-c" appears.
    ASSERT_FALSE(ReplaceStreams(storage, {{"new-a", "old-a"}, {"new-b", "old-b"}, {"new-c", "old-c"}}));
    auto after = AllStreams(library);
    // The library's own stream is not part of the exchange, so it is taken out before the exact
    // comparison.
    after.erase("categories");
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"old-a", "bytes of new-a"}, {"old-b", "bytes of new-b"}}));
}

TEST(RunTest, WorkerPostsItsEndAndTheLibraryIsSaved)
{
    TempFolder tree;
    tree.File("root/a.txt");
    TestLibrary library;
    // The callbacks come from the worker thread while the test waits, so events are added under
    // the mutex. Declared before the run, the observer also outlives it.
    struct Observer : IEnrolmentObserver {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::string> events;
        void OnScanStarting() override { Add("starting"); }
        void OnWalkStarting() override { Add("walking"); }
        void OnScanDone(EnrolResult result, const Error&) override { Add("done " + std::to_string(int(result))); }
        void Add(std::string event)
        {
            std::lock_guard<std::mutex> guard(mutex);
            events.push_back(std::move(event));
            done.notify_all();
        }
    } observer;
    CEnrolmentRun run(library.file(), library.lock());
    EnrolRequest request = PlainRequest(tree.path() + "/root");
    request.label = "Worker";
    request.categoryPath = library.category();
    request.saveLibrary = true;
    ASSERT_FALSE(run.Start(request, &observer));
    {
        std::unique_lock<std::mutex> lock(observer.mutex);
        // The condition is checked before waiting, so events posted before this point are not
        // missed. It counts three events: starting, walking and done.
        ASSERT_TRUE(observer.done.wait_for(lock, std::chrono::seconds(30), [&] { return observer.events.size() == 3; }));
    }
    // After the join no worker can add events, so they are read below without the mutex.
    run.Join();
    EXPECT_EQ(observer.events, (std::vector<std::string>{"starting", "walking", "done 1"}));
    // A successful try_lock takes the lock, so it has to be given back before going on.
    EXPECT_TRUE(library.lock().try_lock()) << "the lock is free again";
    library.lock().unlock();

    library::CLibraryFile reopened;
    bool readOnly = false, created = false;
    // Closed first, so the entry found below can only come from the saved file and not from the
    // catalogue in memory.
    library.file().Close();
    ASSERT_FALSE(reopened.OpenLibrary(library.path(), &readOnly, &created));
    pugi::xml_node entry = library::FindDisc(reopened.GetCatalogDoc(), {1}, run.EntryNumber());
    EXPECT_STREQ(entry.child_value("h"), "Worker");
}

} // namespace
} // namespace orbica::enrol::test
