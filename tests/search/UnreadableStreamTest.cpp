// Streams a search cannot read: a damaged content document, listings whose
// record runs past the stream, a continuation part that is missing and a job
// that throws are each reported, and every other hit is still found.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "reports/search/OpenLibraryForSearch.h"
#include "tests/search/SearchFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace orbica::library;

// Builds a small library with three damaged spots, saves it to disk and checks what a search of it
// finds and what it reports. SetUp writes a fresh copy for each test. Search opens that copy, runs
// a CCatalogSearch with a ThrowingNotifier as its listener, waits for the end signal and only then
// copies the hits and the unreadable streams into a plain Result. The last test runs the command
// line tool on the same file and looks at its output and exit status.
search_test::ContentItem File(const std::string& name)
{
    search_test::ContentItem item;
    item.name = name;
    return item;
}

// The ASSERT macros return only from this helper, so a failed write is recorded as a test failure
// while the caller carries on. The storage call returns an error value that tests true on failure,
// hence ASSERT_FALSE.
void Put(CLibraryFile& library, const std::string& name, const std::string& bytes)
{
    auto stream = library.GetStorage().createStream(name);
    ASSERT_TRUE(stream);
    ASSERT_FALSE(stream->write(bytes.data(), bytes.size()));
}

// Entry 1 is whole; entry 2's document breaks off after its first file and
// its listings record claims more bytes than the stream holds; entry 3
// names a continuation part that does not exist.
bool BuildDamagedLibrary(const std::string& path)
{
    CLibraryFile library;
    // Library calls here give an error that tests true on failure; this function turns that round
    // and returns true when the library was built and saved.
    if (library.CreateLibrary(path))
        return false;
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    for (const char* label : {"Entry 1", "Entry 2", "Entry 3"})
        AddDisc(doc, {}, label);
    Put(library, ContentStreamName({}, 1), search_test::ContentDocumentXml({File("match-1.txt")}));
    const std::string whole = search_test::ContentDocumentXml({File("match-2a.txt"), File("match-2b.txt")});
    // The cut falls right before the second file's name, so "match-2a.txt" is complete and must be
    // found, while the XML after it never closes.
    Put(library, ContentStreamName({}, 2), whole.substr(0, whole.find("match-2b")));
    const std::string record = search_test::ListingRecord("x.zip", {File("match-arc.txt")});
    // Only the tail is dropped, so any length at the front of the record still describes the full
    // record. "match-arc.txt" is in none of the expected hits.
    Put(library, GetArchiveStreamName({}, 2), record.substr(0, record.size() - 5));
    Put(library, ContentStreamName({}, 3), search_test::ContentDocumentXml({File("match-3.txt")}));
    // Only the catalogue node is changed. No stream is put for part 1 of entry 3, which is what
    // makes that part missing.
    FindDisc(doc, {}, 3).append_child("x").text().set("1");
    return !library.Save();
}

// Throws out of the progress report of one entry's job; waits for the end.
class ThrowingNotifier final : public SearchNotifier {
public:
    explicit ThrowingNotifier(std::string entry) : m_entry(std::move(entry)) {}
    void WorkerProgress(int, const std::string& displayText) override
    {
        // The entry is recognised by the end of the progress text. The default "no such entry"
        // ends no label used here, so by default nothing is thrown.
        if (displayText.ends_with(m_entry))
            throw std::runtime_error("a job failed");
    }
    void SearchEnded(size_t, bool) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The count is raised and the waiter notified under the mutex, so Wait cannot return, and
        // the notifier cannot be destroyed, while notify_all is still running.
        ++m_ended;
        m_condition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers a search that ends before Wait is called: m_ended is then already
        // above 0 and Wait returns at once. There is no timeout.
        m_condition.wait(lock, [this] { return m_ended > 0; });
    }
    // A count and not a flag, so that a test can tell one end report from two.
    int m_ended = 0;

private:
    std::string m_entry;
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

class UnreadableStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep runs side by side out of each other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("orbica-unreadable-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "damaged.cds").string();
        ASSERT_TRUE(BuildDamagedLibrary(m_path));
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Holds copies as strings, so the results stay valid after the search and the library are
    // gone.
    struct Result {
        std::vector<std::string> hits;
        std::vector<std::string> unreadable; // stream: reason
        int ended = 0;
    };
    // prechecked: opened as orbica-tool search opens it (OpenLibraryForSearch.h).
    Result Search(const std::string& throwingEntry = "no such entry", bool prechecked = false)
    {
        // The library, lock, notifier and precheck are declared outside the inner block, so they
        // outlive the search, which is handed pointers to them.
        Result result;
        CLibraryFile library;
        bool readOnly = false, created = false;
        orbica::LibraryLock lock;
        ThrowingNotifier notifier(throwingEntry);
        SearchCriteria criteria;
        criteria.text = FormCriteriaText("match", false);
        std::unique_ptr<StreamPrecheck> precheck;
        if (prechecked) {
            EXPECT_FALSE(OpenLibraryForSearch(m_path, criteria, &library, &precheck));
        } else {
            EXPECT_FALSE(library.OpenLibrary(m_path, &readOnly, &created));
        }
        {
            CCatalogSearch search(criteria, &notifier, SearchLibrary{&library, &lock});
            // Without the precheck the pointer is null, and the search runs with none.
            search.SetPrecheck(precheck.get());
            search.Start();
            notifier.Wait();
            // The results are read only after the end was signalled and the controller thread
            // detached.
            search.DetachControllerThread();
            for (const SearchHit& hit : search.GetHits())
                result.hits.push_back(hit.text);
            for (const UnreadableStream& stream : search.GetUnreadableStreams())
                result.unreadable.push_back(stream.streamName + ": " + stream.reason);
        }
        result.ended = notifier.m_ended;
        return result;
    }

    std::filesystem::path m_folder;
    std::string m_path;
};

TEST_F(UnreadableStreamTest, EachStreamThatCannotBeReadIsReportedInLibraryOrder)
{
    Result result = Search();
    EXPECT_EQ(result.hits, (std::vector<std::string>{"match-1.txt", "match-2a.txt", "match-3.txt"}))
        << "the hits before a fault are kept";
    // ASSERT, because the lines below index the vector.
    ASSERT_EQ(result.unreadable.size(), 3u);
    // For the two damaged streams of entry 2 only the stream name is fixed and the reason may be
    // worded freely; the missing part is compared in full.
    EXPECT_TRUE(result.unreadable[0].starts_with(ContentStreamName({}, 2) + ": ")) << result.unreadable[0];
    EXPECT_TRUE(result.unreadable[1].starts_with(GetArchiveStreamName({}, 2) + ": ")) << result.unreadable[1];
    EXPECT_EQ(result.unreadable[2], GetContentPartStreamName({}, 3, 1) + ": the stream is missing");

    // The tool's way of opening the library must give the same hits and the same reports, in the
    // same order.
    const Result prechecked = Search("no such entry", true);
    EXPECT_EQ(prechecked.hits, result.hits);
    EXPECT_EQ(prechecked.unreadable, result.unreadable);
}

TEST_F(UnreadableStreamTest, AJobThatThrowsIsReportedAndTheOthersGoOn)
{
    Result result = Search("Entry 1");
    EXPECT_EQ(result.hits, (std::vector<std::string>{"match-2a.txt", "match-3.txt"}));
    // The three damaged streams are still reported, and the failed job of entry 1 comes before
    // them: 1 + 3 = 4.
    ASSERT_EQ(result.unreadable.size(), 4u);
    EXPECT_EQ(result.unreadable[0], ContentStreamName({}, 1) + ": the search of it failed: a job failed");
    EXPECT_EQ(result.ended, 1);
}

TEST_F(UnreadableStreamTest, ToolNamesTheStreamsOnStandardErrorAndFails)
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    const std::string tool = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
    const std::string errors = (m_folder / "stderr.txt").string();
    // The quotes keep the shell from splitting the paths. Standard error goes to a file, so the
    // pipe carries only the printed hits.
    const std::string command = "'" + tool + "' search '" + m_path + "' match 2>'" + errors + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buffer[4096];
    size_t read = 0;
    // The pipe is drained before pclose, which waits for the tool; a tool blocked on a full pipe
    // would never end.
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, read);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("match-3.txt"), std::string::npos) << "the hits that could be read are printed";
    std::ifstream file(errors);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Entry 2 (" + ContentStreamName({}, 2) + "): "), std::string::npos) << text;
    EXPECT_NE(text.find(GetContentPartStreamName({}, 3, 1)), std::string::npos) << text;
}

} // namespace
