// Open, create, save and autosave of the open library, and the rules that
// keep the user's work when something fails.
#include "ui/CLibraryController.h"

#include "tests/shell/LibraryFixture.h"

#include "catalogue/library/CategoryOperations.h"
#include "platform/com/RunningObjectTable.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <thread>

using namespace orbica;
using namespace orbica::shell;

namespace {

class LibraryControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("orbica-controller-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        m_first = (m_folder / "first.cds").string();
        m_second = (m_folder / "second.cds").string();
        ASSERT_EQ(fixture::MakeFixtureLibrary(m_first), "");
        ASSERT_EQ(fixture::MakeFixtureLibrary(m_second), "");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void AddCategory(CLibraryController& controller, const std::string& name)
    {
        library::CategoryPath path;
        ASSERT_NE(library::AddCategory(controller.LockLibrary()->GetCatalogDoc(), name, "", &path), 0);
        controller.SetModified(true);
    }

    std::filesystem::path m_folder;
    std::string m_first;
    std::string m_second;
};

// Makes writes that grow files fail with EFBIG while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved {};
};

} // namespace

TEST_F(LibraryControllerTest, OpenSwitchesOnlyOnSuccess)
{
    CLibraryController controller;
    ASSERT_FALSE(controller.Open(m_first));
    EXPECT_EQ(controller.path(), m_first);
    std::string firstToken = controller.streamToken();
    EXPECT_TRUE(com::RunningObjectTable::Instance().Find(firstToken));

    std::string damaged = (m_folder / "damaged.cds").string();
    std::ofstream(damaged) << "not a compound file";
    EXPECT_TRUE(controller.Open(damaged));
    EXPECT_TRUE(controller.Open((m_folder / "missing.cds").string()));
    EXPECT_EQ(controller.path(), m_first); // still the first library, still usable
    AddCategory(controller, "Kept");
    EXPECT_FALSE(controller.Save());

    ASSERT_FALSE(controller.Open(m_second));
    EXPECT_NE(controller.streamToken(), firstToken);
    EXPECT_FALSE(com::RunningObjectTable::Instance().Find(firstToken)); // the old token is revoked
    ASSERT_FALSE(controller.Open(m_first));
    pugi::xml_node root = controller.LockLibrary()->GetCatalogDoc().GetRoot();
    EXPECT_EQ(std::distance(root.children("b").begin(), root.children("b").end()), 3);
}

// Categories at the top of the library held in bytes; -1 when it does not open.
int TopCategories(const std::string& bytes)
{
    auto io = std::make_unique<storage::MemoryFileIo>(std::make_shared<std::string>(bytes), false);
    library::CLibraryFile library;
    if (library.OpenLibraryFile(storage::CompoundFile::OpenOn(std::move(io), storage::OpenMode::ReadOnly), "copy.cds",
                                nullptr))
        return -1;
    pugi::xml_node root = library.GetCatalogDoc().GetRoot();
    return int(std::distance(root.children("b").begin(), root.children("b").end()));
}

TEST_F(LibraryControllerTest, AFailedSaveKeepsTheModifiedFlagAndTheFileAndCanBeRepeated)
{
    CLibraryController controller;
    ASSERT_FALSE(controller.Open(m_first));
    const std::string before = fixture::ReadWholeFile(m_first);
    AddCategory(controller, std::string(20000, 'x')); // the catalogue outgrows the file
    const std::string elsewhere = (m_folder / "elsewhere.cds").string();
    {
        FileSizeLimit limit(before.size()); // a full disk
        EXPECT_TRUE(controller.Save());
        EXPECT_TRUE(controller.isModified());
        EXPECT_EQ(controller.AutosaveTick(), CLibraryController::AutosaveResult::Failed);
        EXPECT_TRUE(controller.isModified());
        EXPECT_TRUE(controller.Close()); // nothing is dropped silently
        EXPECT_TRUE(controller.isOpen());
        EXPECT_TRUE(controller.SaveAs(elsewhere)); // the same disk: no room either
        EXPECT_FALSE(std::filesystem::exists(elsewhere));
        EXPECT_EQ(controller.path(), m_first);
        // The file still opens, with the catalogue of the last good save.
        EXPECT_EQ(TopCategories(fixture::ReadWholeFile(m_first)), 2);
    }
    // Once there is room the same library saves, without reopening.
    EXPECT_FALSE(controller.Save());
    EXPECT_FALSE(controller.isModified());
    EXPECT_EQ(TopCategories(fixture::ReadWholeFile(m_first)), 3);
    EXPECT_FALSE(controller.Close());
}

TEST_F(LibraryControllerTest, ALibraryReplacedUnderItIsNotSavedIntoButCanBeSavedAs)
{
    CLibraryController controller;
    ASSERT_FALSE(controller.Open(m_first));
    AddCategory(controller, "Added after the file was replaced");
    const std::string other = (m_folder / "other.cds").string();
    ASSERT_EQ(fixture::MakeFixtureLibrary(other, "other cover"), "");
    const std::string otherBytes = fixture::ReadWholeFile(other);
    std::filesystem::rename(other, m_first); // mv other.cds first.cds

    Error error = controller.Save();
    EXPECT_EQ(error.code, ErrorCode::Conflict) << error.describe();
    EXPECT_TRUE(controller.isModified());
    EXPECT_TRUE(controller.Close());
    EXPECT_EQ(fixture::ReadWholeFile(m_first), otherBytes);

    const std::string rescued = (m_folder / "rescued.cds").string();
    error = controller.SaveAs(rescued);
    ASSERT_FALSE(error) << error.describe();
    EXPECT_EQ(controller.path(), rescued);
    EXPECT_FALSE(controller.isModified());
    EXPECT_EQ(fixture::ReadWholeFile(m_first), otherBytes);
    AddCategory(controller, "Then saved as usual");
    EXPECT_FALSE(controller.Close());
    EXPECT_EQ(TopCategories(fixture::ReadWholeFile(rescued)), 4);
}

TEST_F(LibraryControllerTest, AutosaveSavesModifiedLibrariesAndSkipsWhileAWorkerRuns)
{
    CLibraryController controller;
    ASSERT_FALSE(controller.Open(m_first));
    EXPECT_EQ(controller.AutosaveTick(), CLibraryController::AutosaveResult::NothingToSave);
    const std::string unchanged = fixture::ReadWholeFile(m_first);
    EXPECT_EQ(fixture::ReadWholeFile(m_first), unchanged);

    AddCategory(controller, "New");
    {
        // The timer fires while a worker holds the library lock: it must not save.
        std::thread holder([&]() {
            std::lock_guard guard(controller.lock());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(controller.AutosaveTick(), CLibraryController::AutosaveResult::SkippedBusy);
        EXPECT_TRUE(controller.isModified());
        holder.join();
    }
    EXPECT_EQ(controller.AutosaveTick(), CLibraryController::AutosaveResult::Saved);
    EXPECT_FALSE(controller.isModified());
    EXPECT_NE(fixture::ReadWholeFile(m_first), unchanged);
}

// The user-interface thread's guard waits for a worker's change to end: it
// never sees the catalogue half changed.
TEST_F(LibraryControllerTest, TheLibraryGuardWaitsForAWorkerThatHoldsTheLock)
{
    CLibraryController controller;
    ASSERT_FALSE(controller.Open(m_first));
    std::atomic<bool> workerDone{false};
    bool sawWorkerDone = false;
    std::unique_lock worker(controller.lock());
    std::thread reader([&]() {
        LockedLibrary locked = controller.LockLibrary();
        sawWorkerDone = workerDone.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the reader reach the guard
    workerDone = true;
    worker.unlock();
    reader.join();
    EXPECT_TRUE(sawWorkerDone);
}

TEST_F(LibraryControllerTest, NewLibraryIsMarkedModifiedUntilSaved)
{
    CLibraryController controller;
    std::string created = (m_folder / "new.cds").string();
    ASSERT_FALSE(controller.CreateNew(created));
    EXPECT_TRUE(controller.isModified());
    EXPECT_FALSE(controller.isReadOnly());
    ASSERT_FALSE(controller.Save());
    EXPECT_FALSE(controller.isModified());
    ASSERT_FALSE(controller.Close());
    CLibraryController reader;
    EXPECT_FALSE(reader.Open(created));
    EXPECT_FALSE(reader.isModified());
}

TEST_F(LibraryControllerTest, WhatTheFilesPaneWroteIsCommittedByTheLibrarysSaveOrClose)
{
    // The pane writes its document into the library's storage only; the
    // library's save (here of a library not modified otherwise) commits it.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "save");
        const std::string name = byClose ? "pane-at-close" : "pane-at-save";
        CLibraryController controller;
        ASSERT_FALSE(controller.Open(m_first));
        controller.SetFilesPaneSaver([&] {
            std::unique_ptr<storage::StorageStream> stream =
                controller.LockLibrary()->GetStorage().createStream(name);
            return stream && !stream->write("names");
        });
        controller.SetFilesPaneModified(true);
        ASSERT_FALSE(controller.isModified());
        ASSERT_FALSE(byClose ? controller.Close() : controller.Save());
        EXPECT_FALSE(controller.isFilesPaneModified());
        EXPECT_FALSE(controller.isModified());
        ASSERT_FALSE(controller.Close());

        CLibraryController reader;
        ASSERT_FALSE(reader.Open(m_first));
        EXPECT_TRUE(reader.LockLibrary()->GetStorage().hasElement(name));
    }
}
