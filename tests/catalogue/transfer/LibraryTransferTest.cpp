// Library export and import: what lands in the new file, each answer to a
// name conflict, and that a failed, stopped or refused transfer leaves the
// open library exactly as it was.
#include "tests/catalogue/transfer/TransferFixture.h"

#include "catalogue/library/CatalogueDepth.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/transfer/LibraryTransfer.h"
#include "platform/storage/MemoryFileIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace orbica;
using namespace orbica::library;
using namespace orbica::transfer;
using namespace orbica::transfer_test;

namespace {

// Answers from a list; a question beyond it stops.
class Answers final : public TransferObserver {
public:
    explicit Answers(std::vector<std::string> answers) : m_answers(std::move(answers)) {}
    void Notify() override {}
    ConflictAnswer Ask(MergeConflictInfo& info) override
    {
        asked.push_back(info.name);
        if (info.kind == MergeConflictInfo::CATEGORY)
            counts[info.name] = info.incomingSummary + " / " + info.existingSummary;
        if (m_next >= m_answers.size())
            return ConflictAnswer::Stop;
        std::string answer = m_answers[m_next++];
        if (answer.rfind("rename:", 0) == 0) {
            info.name = answer.substr(7);
            return ConflictAnswer::Rename;
        }
        static const std::map<std::string, ConflictAnswer> codes = {
            {"merge", ConflictAnswer::Merge}, {"merge-all", ConflictAnswer::MergeAll},
            {"skip", ConflictAnswer::Skip},   {"skip-all", ConflictAnswer::SkipAll}};
        auto it = codes.find(answer);
        return it == codes.end() ? ConflictAnswer::Stop : it->second;
    }
    std::vector<std::string> asked;
    std::map<std::string, std::string> counts; // a category's entries: incoming / existing

private:
    std::vector<std::string> m_answers;
    size_t m_next = 0;
};

class LibraryTransferTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string openPath = folder.Path("open.cds");
    std::string otherPath = folder.Path("other.cds");
    CLibraryFile open;

    // open.cds: Music (1) with Alpha (parts, cover) and Beta, Music/Rock with
    // Gamma, Films (2) with Delta. other.cds: Music with Alpha (new content)
    // and Omega, Series with Epsilon.
    void SetUp() override
    {
        {
            CLibraryFile lib;
            ASSERT_FALSE(lib.CreateLibrary(openPath));
            CCatalogXmlDoc& doc = lib.GetCatalogDoc();
            CategoryPath music, films, rock;
            AddCategory(doc, "Music", "", &music);
            AddCategory(doc, "Films", "", &films);
            rock = music;
            AddCategory(doc, "Rock", "", &rock);
            uint16_t alpha = AddEntry(lib, music, "Alpha", ContentXml(2, 1), "\xFF\xD8\xFFold-cover", "<x>1</x>");
            ASSERT_FALSE(lib.GetStorage().createStream(GetContentPartStreamName(music, alpha, 1))->write("old part"));
            AddEntry(lib, music, "Beta", ContentXml(1, 0));
            AddEntry(lib, rock, "Gamma", ContentXml(3, 3));
            AddEntry(lib, films, "Delta", ContentXml(1, 1));
            ASSERT_FALSE(lib.Save());
        }
        {
            CLibraryFile lib;
            ASSERT_FALSE(lib.CreateLibrary(otherPath));
            CCatalogXmlDoc& doc = lib.GetCatalogDoc();
            CategoryPath music, series;
            AddCategory(doc, "Music", "", &music);
            AddCategory(doc, "Series", "", &series);
            AddEntry(lib, music, "Alpha", ContentXml(5, 5), "\x89PNG\r\n\x1A\nnew-cover");
            AddEntry(lib, music, "Omega", ContentXml(1, 0));
            AddEntry(lib, series, "Epsilon", ContentXml(0, 2));
            ASSERT_FALSE(lib.Save());
        }
        bool readOnly = false, created = false;
        ASSERT_FALSE(open.OpenLibrary(openPath, &readOnly, &created));
    }

    TransferStatus Import(Answers* answers, ConflictPolicy policy = ConflictPolicy::Ask, const TransferHooks& hooks = {})
    {
        LibraryTransferJob job;
        job.kind = TransferKind::Import;
        job.libraryPath = otherPath;
        job.conflictPolicy = policy;
        job.observer = answers;
        ImportLibraryFile(job, open, nullptr, hooks);
        lastError = job.errorText();
        lastResult = job.Snapshot().resultText;
        return job.status();
    }

    // "label:content-stream-bytes-size" of the entries of a category, in order.
    std::string Entries(const CategoryPath& path)
    {
        std::vector<pugi::xml_node> entries;
        SelectDiscsOfCategory(open.GetCatalogDoc(), path, &entries, true);
        std::string out;
        for (const pugi::xml_node& entry : entries) {
            std::string label;
            CCatalogXmlDoc::GetChildText(entry, &label, 7, nullptr);
            uint16_t n = 0;
            CCatalogXmlDoc::GetAttributeU16(entry, "g", &n);
            auto streams = StreamContents(open);
            out += label + "#" + std::to_string(n) + ":" + std::to_string(streams[ContentStreamName(path, n)].size()) + " ";
        }
        return out;
    }

    std::string lastError;
    std::string lastResult;
};

TEST_F(LibraryTransferTest, ExportedCategoryReadsBackWithRenamedStreamsAndSameBytes)
{
    const std::string out = folder.Path("music.cds");
    LibraryTransferJob job;
    job.libraryPath = out;
    job.categoryPath = {1};
    ASSERT_TRUE(ExportCategoryToLibrary(job, open));
    EXPECT_EQ(job.status(), TransferStatus::Succeeded);
    EXPECT_EQ(job.Snapshot().resultText, "The category \"Music\" was exported to " + out);

    CLibraryFile exported;
    bool readOnly = false, created = false;
    ASSERT_FALSE(exported.OpenLibrary(out, &readOnly, &created));
    pugi::xml_node music = FindCategory(exported.GetCatalogDoc(), {1});
    ASSERT_TRUE(music);
    EXPECT_STREQ(music.child("c").text().get(), "Music");
    EXPECT_TRUE(FindCategory(exported.GetCatalogDoc(), {1, 1})); // Rock keeps its number
    EXPECT_FALSE(FindCategory(exported.GetCatalogDoc(), {2}));   // only the exported category

    // Music was category 1 in the open library too, so every stream keeps its
    // name; Rock's Gamma sits at 1-1 in both.
    std::map<std::string, std::string> source = StreamContents(open);
    std::map<std::string, std::string> copied = StreamContents(exported);
    std::vector<std::string> expected = {"col1-1-1.xml", "col1-2.xml", "col1-2-1", "img1-2", "col1-3.xml"};
    for (const std::string& name : expected) {
        ASSERT_TRUE(copied.count(name)) << name;
        EXPECT_EQ(copied[name], source[name]) << name;
    }
    EXPECT_FALSE(copied.count("col2-1.xml")); // Films stays behind
    exported.Close();

    // An independent reader sees the same streams and bytes.
    std::string listing;
    std::string script = "import olefile,sys,hashlib\nf=olefile.OleFileIO(sys.argv[1])\n"
                         "for e in sorted('/'.join(p) for p in f.listdir()):\n"
                         "    print(e, hashlib.md5(f.openstream(e).read()).hexdigest())\n";
    std::ofstream(folder.Path("list.py")) << script;
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + folder.Path("list.py") + " " + out, &listing), 0) << listing;
    for (const std::string& name : expected)
        EXPECT_NE(listing.find(name + " "), std::string::npos) << name << "\n" << listing;
    EXPECT_NE(listing.find("categories "), std::string::npos);
}

TEST_F(LibraryTransferTest, ANestedCategoryBecomesTheNewFilesFirstCategoryWithRenamedStreams)
{
    const std::string out = folder.Path("rock.cds");
    LibraryTransferJob job;
    job.libraryPath = out;
    job.categoryPath = {1, 1}; // Music/Rock
    ASSERT_TRUE(ExportCategoryToLibrary(job, open)) << job.errorText();
    CLibraryFile exported;
    bool readOnly = false, created = false;
    ASSERT_FALSE(exported.OpenLibrary(out, &readOnly, &created));
    EXPECT_STREQ(FindCategory(exported.GetCatalogDoc(), {1}).child("c").text().get(), "Rock");
    EXPECT_TRUE(FindDisc(exported.GetCatalogDoc(), {1}, 1));
    std::map<std::string, std::string> copied = StreamContents(exported);
    EXPECT_EQ(copied["col1-1.xml"], StreamContents(open)["col1-1-1.xml"]);
    EXPECT_EQ(copied.size(), 2u); // Gamma's content and the catalogue
}

TEST_F(LibraryTransferTest, WholeLibraryExportWritesTheCatalogueAsItIsInMemory)
{
    CategoryPath unsaved;
    AddCategory(open.GetCatalogDoc(), "Not saved yet", "", &unsaved);
    storage::Storage storage = open.GetStorage();
    ASSERT_TRUE(MoveDisc(open.GetCatalogDoc(), 1, {2}, {1}, storage));
    const std::string onDisk = ReadFile(openPath);
    const std::string out = folder.Path("all.cds");
    LibraryTransferJob job;
    job.libraryPath = out;
    ASSERT_TRUE(ExportCategoryToLibrary(job, open));

    CLibraryFile exported;
    bool readOnly = false, created = false;
    ASSERT_FALSE(exported.OpenLibrary(out, &readOnly, &created));
    EXPECT_EQ(CatalogueXml(exported), CatalogueXml(open));
    std::map<std::string, std::string> copied = StreamContents(exported);
    std::map<std::string, std::string> source = StreamContents(open);
    copied.erase("categories");
    source.erase("categories");
    EXPECT_EQ(copied, source); // the moved entry's streams under their new names
    EXPECT_EQ(ReadFile(openPath), onDisk);
}

struct AnswerCase {
    const char* name;
    std::vector<std::string> answers;
    TransferStatus status;
    const char* music; // entries of Music afterwards: A old Alpha, N new Alpha, B Beta, O Omega, R "Alpha 2"
    size_t questions;
};

class ConflictAnswerTest : public LibraryTransferTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConflictAnswerTest, EachAnswerDoesWhatItSays)
{
    const AnswerCase& c = GetParam();
    const std::string before = CatalogueXml(open);
    Answers answers(c.answers);
    EXPECT_EQ(Import(&answers), c.status) << lastError;
    EXPECT_EQ(answers.asked.size(), c.questions);

    // Numbers: Rock is 1 in Music, Alpha 2, Beta 3; what is added takes the
    // next free number, a merged entry the number of the one it replaces.
    const std::string oldAlpha = std::to_string(ContentXml(2, 1).size());
    const std::string newAlpha = std::to_string(ContentXml(5, 5).size());
    const std::string small = std::to_string(ContentXml(1, 0).size());
    std::string expected;
    int next = 4;
    for (char token : std::string(c.music)) {
        switch (token) {
        case 'A': expected += "Alpha#2:" + oldAlpha + " "; break;
        case 'N': expected += "Alpha#2:" + newAlpha + " "; break;
        case 'B': expected += "Beta#3:" + small + " "; break;
        case 'O': expected += "Omega#" + std::to_string(next++) + ":" + small + " "; break;
        case 'R': expected += "Alpha 2#" + std::to_string(next++) + ":" + newAlpha + " "; break;
        }
    }
    EXPECT_EQ(Entries({1}), expected);
    if (c.status == TransferStatus::Cancelled) {
        EXPECT_EQ(CatalogueXml(open), before);
        return;
    }
    // Series had no conflict: copied whole as the next category.
    EXPECT_EQ(Entries({3}), "Epsilon#1:" + std::to_string(ContentXml(0, 2).size()) + " ");
    // A merged Alpha brings its own cover; a kept one keeps the old.
    const std::string cover = StreamContents(open)["img1-2"];
    EXPECT_EQ(cover.substr(3, 3) == "old", std::string(c.music).find('N') == std::string::npos);
    EXPECT_EQ(StreamContents(open).count("col1-2-1"), std::string(c.music).find('N') == std::string::npos ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConflictAnswerTest,
    ::testing::Values(
        AnswerCase{"MergeOverEntry", {"merge", "merge"}, TransferStatus::Succeeded, "BNO", 2},
        AnswerCase{"SkipEntry", {"merge", "skip"}, TransferStatus::Succeeded, "ABO", 2},
        AnswerCase{"SkipCategory", {"skip"}, TransferStatus::Succeeded, "AB", 1},
        AnswerCase{"RenameEntry", {"merge", "rename:Alpha 2"}, TransferStatus::Succeeded, "ABRO", 2},
        AnswerCase{"RenameToTakenNameIsAskedAgain", {"merge", "rename:Beta", "rename:Alpha 2"}, TransferStatus::Succeeded, "ABRO", 3},
        AnswerCase{"MergeAllAsksOnce", {"merge-all"}, TransferStatus::Succeeded, "BNO", 1},
        AnswerCase{"SkipAllAsksOnce", {"skip-all"}, TransferStatus::Succeeded, "AB", 1},
        AnswerCase{"StopAtEntry", {"merge", "stop"}, TransferStatus::Cancelled, "AB", 2}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryTransferTest, FailingOrStoppingAtAnyStreamCopyChangesNothing)
{
    // How many copies a whole import makes, on a copy of the library.
    const std::string scratch = folder.Path("scratch.cds");
    std::filesystem::copy_file(openPath, scratch);
    int copies = 0;
    {
        CLibraryFile lib;
        bool readOnly = false, created = false;
        ASSERT_FALSE(lib.OpenLibrary(scratch, &readOnly, &created));
        LibraryTransferJob job;
        job.kind = TransferKind::Import;
        job.libraryPath = otherPath;
        TransferHooks count;
        count.beforeCopy = [&copies] { ++copies; return Error(); };
        ASSERT_TRUE(ImportLibraryFile(job, lib, nullptr, count));
    }
    ASSERT_EQ(copies, 4); // Alpha with its cover, Omega, Epsilon

    const std::string catalogue = CatalogueXml(open);
    const auto streams = StreamContents(open);
    for (bool stop : {false, true}) {
        for (int at = 1; at <= copies; ++at) {
            SCOPED_TRACE((stop ? "stopped at copy " : "failed at copy ") + std::to_string(at));
            LibraryTransferJob job;
            job.kind = TransferKind::Import;
            job.libraryPath = otherPath;
            int seen = 0;
            TransferHooks hooks;
            hooks.beforeCopy = [&] {
                if (++seen != at)
                    return Error();
                if (stop) {
                    job.RequestCancel();
                    return Error(ErrorCode::Cancelled, "stopped");
                }
                return Error(ErrorCode::IoError, "disk full");
            };
            EXPECT_EQ(ImportLibraryFile(job, open, nullptr, hooks), stop);
            EXPECT_EQ(job.status(), stop ? TransferStatus::Cancelled : TransferStatus::Failed);
            if (!stop) {
                EXPECT_NE(job.errorText().find("disk full"), std::string::npos);
            }
            EXPECT_EQ(CatalogueXml(open), catalogue);
            EXPECT_EQ(StreamContents(open), streams);
        }
    }
    // The file itself still holds the library as last saved.
    open.Close();
    bool readOnly = false, created = false;
    ASSERT_FALSE(open.OpenLibrary(openPath, &readOnly, &created));
    EXPECT_EQ(CatalogueXml(open), catalogue);
    EXPECT_EQ(StreamContents(open), streams);
}

TEST_F(LibraryTransferTest, ACancelTheWorkerHasNotSeenIsACancel)
{
    const std::string catalogue = CatalogueXml(open);
    LibraryTransferJob job;
    job.kind = TransferKind::Import;
    job.libraryPath = otherPath;
    ASSERT_TRUE(job.RequestCancel());
    EXPECT_TRUE(ImportLibraryFile(job, open));
    EXPECT_EQ(job.status(), TransferStatus::Cancelled);
    EXPECT_EQ(CatalogueXml(open), catalogue);

    LibraryTransferJob exporting;
    exporting.libraryPath = folder.Path("never.cds");
    exporting.categoryPath = {1};
    ASSERT_TRUE(exporting.RequestCancel());
    ExportCategoryToLibrary(exporting, open);
    EXPECT_EQ(exporting.status(), TransferStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(exporting.libraryPath));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("")), {}), 2); // no partial file left
}

TEST_F(LibraryTransferTest, AFailedExportLeavesNoFileAndAnOldFileAsItWas)
{
    const std::string out = folder.Path("old.cds");
    std::ofstream(out) << "keep me";
    for (bool whole : {false, true}) {
        LibraryTransferJob job;
        job.libraryPath = out;
        if (!whole)
            job.categoryPath = {1};
        TransferHooks hooks;
        int copies = 0;
        hooks.beforeCopy = [&copies] { return ++copies == 2 ? Error(ErrorCode::IoError, "disk full") : Error(); };
        EXPECT_FALSE(ExportCategoryToLibrary(job, open, nullptr, hooks));
        EXPECT_EQ(job.status(), TransferStatus::Failed);
        EXPECT_NE(job.errorText().find("disk full"), std::string::npos) << job.errorText();
        EXPECT_EQ(ReadFile(out), "keep me");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("")), {}), 3); // no partial file
    }
}

TEST_F(LibraryTransferTest, LongNamesAreComparedWhole)
{
    const std::string longName(60, 'L');
    const std::string samePrefix = std::string(49, 'L') + std::string(11, 'M');
    open.Close();
    auto addCategories = [](const std::string& path, std::vector<std::string> names) {
        CLibraryFile lib;
        bool readOnly = false, created = false;
        ASSERT_FALSE(lib.OpenLibrary(path, &readOnly, &created));
        for (const std::string& name : names) {
            CategoryPath added;
            AddCategory(lib.GetCatalogDoc(), name, "", &added);
        }
        ASSERT_FALSE(lib.Save());
    };
    addCategories(openPath, {longName});
    addCategories(otherPath, {longName, samePrefix});
    bool readOnly = false, created = false;
    ASSERT_FALSE(open.OpenLibrary(openPath, &readOnly, &created));
    Answers answers({"merge", "skip", "skip"});
    EXPECT_EQ(Import(&answers), TransferStatus::Succeeded) << lastError;
    // Music and its Alpha, then the long name, equal in all its 60
    // characters; the one that shares only its first 49 is no conflict.
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"Music", "Alpha", longName}));
    EXPECT_TRUE(FindCategory(open.GetCatalogDoc(), {5})); // samePrefix added after Music, Films, the long name, Series
}

TEST_F(LibraryTransferTest, ACategoryWithNoFreeNumberFailsTheImportAndChangesNothing)
{
    // Music's last child carries the largest number: Omega has none left.
    CCatalogXmlDoc::SetAttribute(FindDisc(open.GetCatalogDoc(), {1}, 3), "g", int64_t{65535});
    const std::string catalogue = CatalogueXml(open);
    const auto streams = StreamContents(open);
    EXPECT_EQ(Import(nullptr, ConflictPolicy::MergeAll), TransferStatus::Failed);
    EXPECT_NE(lastError.find("The library tree could not be changed."), std::string::npos) << lastError;
    EXPECT_EQ(CatalogueXml(open), catalogue);
    EXPECT_EQ(StreamContents(open), streams);
}

TEST_F(LibraryTransferTest, AnImportWhoseSaveFailsLeavesTheLibraryInMemoryAsItWas)
{
    // The library on a disk that refuses writes at the import's save; the
    // same library in memory is then saved again once the disk has room.
    const auto bytes = std::make_shared<std::string>(ReadFile(openPath));
    auto io = std::make_unique<storage::MemoryFileIo>(bytes);
    storage::MemoryFileIo* disk = io.get();
    Error error;
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::OpenOn(std::move(io), storage::OpenMode::ReadWrite, &error);
    ASSERT_TRUE(file) << error.describe();
    CLibraryFile lib;
    bool created = false;
    ASSERT_FALSE(lib.OpenLibraryFile(std::move(file), folder.Path("memory.cds"), &created));
    const std::string catalogue = CatalogueXml(lib);
    const auto streams = StreamContents(lib);

    LibraryTransferJob job;
    job.kind = TransferKind::Import;
    job.libraryPath = otherPath;
    job.conflictPolicy = ConflictPolicy::MergeAll; // Alpha's streams are replaced
    disk->failAfterWrites(0);
    EXPECT_FALSE(ImportLibraryFile(job, lib));
    EXPECT_EQ(job.status(), TransferStatus::Failed);
    EXPECT_EQ(job.errorText().rfind(job.texts.currentNotSaved, 0), 0u) << job.errorText();
    EXPECT_EQ(CatalogueXml(lib), catalogue);
    EXPECT_EQ(StreamContents(lib), streams);

    disk->failAfterWrites(-1);
    ASSERT_FALSE(lib.Save());
    lib.Close();
    ASSERT_TRUE(file = storage::CompoundFile::OpenOn(std::make_unique<storage::MemoryFileIo>(bytes),
                                                     storage::OpenMode::ReadOnly, &error));
    ASSERT_FALSE(lib.OpenLibraryFile(std::move(file), folder.Path("memory.cds"), &created));
    EXPECT_EQ(CatalogueXml(lib), catalogue);
    EXPECT_EQ(StreamContents(lib), streams);
}

TEST_F(LibraryTransferTest, AnImportLeavesNoStreamsAsideAndReplacesTheMergedOnes)
{
    const auto before = StreamContents(open);
    EXPECT_EQ(Import(nullptr, ConflictPolicy::MergeAll), TransferStatus::Succeeded) << lastError;
    const auto after = StreamContents(open);
    for (const auto& [name, bytes] : after)
        EXPECT_NE(name.rfind("~", 0), 0u) << name << " left behind";
    // Alpha (1, 2) took the incoming content and cover; its old part went.
    EXPECT_EQ(after.at(GetImageStreamName({1}, 2)), "\x89PNG\r\n\x1A\nnew-cover");
    EXPECT_EQ(after.count(GetContentPartStreamName({1}, 2, 1)), 0u);
    EXPECT_NE(after.at(ContentStreamName({1}, 2)), before.at(ContentStreamName({1}, 2)));
    // The file holds what the library in memory holds.
    open.Close();
    bool readOnly = false, created = false;
    ASSERT_FALSE(open.OpenLibrary(openPath, &readOnly, &created));
    EXPECT_EQ(StreamContents(open), after);
}

TEST_F(LibraryTransferTest, StreamsAnImportCutOffBeforeItsCleanUpLeftAsideGoWithTheNextImport)
{
    // The import saves the merged library, then removes the streams it moved
    // aside in a commit of its own. A crash between the two leaves those
    // streams in the file under staging names, which no entry owns.
    const std::string original = ReadFile(openPath);
    auto OpenOnBytes = [&](const std::shared_ptr<std::string>& bytes, storage::MemoryFileIo** disk, CLibraryFile& lib) {
        auto io = std::make_unique<storage::MemoryFileIo>(bytes);
        if (disk)
            *disk = io.get();
        Error error;
        auto file = storage::CompoundFile::OpenOn(std::move(io), storage::OpenMode::ReadWrite, &error);
        bool created = false;
        return file && !lib.OpenLibraryFile(std::move(file), folder.Path("memory.cds"), &created);
    };
    auto Leftovers = [](const std::map<std::string, std::string>& streams) {
        return std::count_if(streams.begin(), streams.end(), [](const auto& s) { return s.first.rfind("~", 0) == 0; });
    };
    auto ImportInto = [&](CLibraryFile& lib) {
        LibraryTransferJob job;
        job.kind = TransferKind::Import;
        job.libraryPath = otherPath;
        job.conflictPolicy = ConflictPolicy::MergeAll; // Alpha's streams are moved aside
        ImportLibraryFile(job, lib);
        return job.status();
    };
    std::shared_ptr<std::string> cutOff;
    for (int64_t writes = 0; !cutOff && writes < 200; ++writes) {
        auto bytes = std::make_shared<std::string>(original);
        storage::MemoryFileIo* disk = nullptr;
        CLibraryFile lib;
        ASSERT_TRUE(OpenOnBytes(bytes, &disk, lib));
        disk->failAfterWrites(writes);
        ImportInto(lib);
        lib.Close();
        CLibraryFile reopened;
        ASSERT_TRUE(OpenOnBytes(bytes, nullptr, reopened)) << "cut after " << writes << " writes";
        if (Leftovers(StreamContents(reopened)) > 0)
            cutOff = bytes;
    }
    ASSERT_TRUE(cutOff) << "no cut fell between the save and the clean-up";

    CLibraryFile lib;
    ASSERT_TRUE(OpenOnBytes(cutOff, nullptr, lib));
    const auto before = StreamContents(lib);
    EXPECT_EQ(ImportInto(lib), TransferStatus::Succeeded);
    lib.Close();
    ASSERT_TRUE(OpenOnBytes(cutOff, nullptr, lib));
    const auto after = StreamContents(lib);
    EXPECT_EQ(Leftovers(after), 0);
    for (const auto& [name, bytes] : before) { // every entry's stream is still there
        if (name.rfind("~", 0) != 0) {
            EXPECT_EQ(after.count(name), 1u) << name;
        }
    }
}

TEST_F(LibraryTransferTest, TheOpenLibraryIsRecognisedThroughASymlink)
{
    const std::string link = folder.Path("link.cds");
    std::filesystem::create_symlink(openPath, link);
    const std::string file = ReadFile(openPath);
    LibraryTransferJob exporting;
    exporting.libraryPath = link;
    EXPECT_FALSE(ExportCategoryToLibrary(exporting, open));
    EXPECT_EQ(exporting.errorText(), exporting.texts.sameFile);
    LibraryTransferJob importing;
    importing.kind = TransferKind::Import;
    importing.libraryPath = folder.Path("./link.cds");
    EXPECT_FALSE(ImportLibraryFile(importing, open));
    EXPECT_EQ(importing.errorText(), importing.texts.sameFile);
    EXPECT_EQ(ReadFile(openPath), file);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(LibraryTransferTest, EqualLabelsOfOneSourceAndUnlabelledEntriesAreAllAdded)
{
    {
        CLibraryFile other;
        bool readOnly = false, created = false;
        ASSERT_FALSE(other.OpenLibrary(otherPath, &readOnly, &created));
        AddEntry(other, {1}, "Alpha", ContentXml(7, 0));
        uint16_t n = AddEntry(other, {1}, "", ContentXml(0, 1));
        FindDisc(other.GetCatalogDoc(), {1}, n).remove_child("h");
        ASSERT_FALSE(other.Save());
    }
    EXPECT_EQ(Import(nullptr, ConflictPolicy::MergeAll), TransferStatus::Succeeded) << lastError;
    // The first incoming Alpha replaces the old one; the second does not
    // overwrite it but is added; the entry without a label is added too.
    std::string music = Entries({1});
    EXPECT_EQ(music, "Beta#3:" + std::to_string(ContentXml(1, 0).size()) + " Alpha#2:" +
                         std::to_string(ContentXml(5, 5).size()) + " Omega#4:" + std::to_string(ContentXml(1, 0).size()) +
                         " Alpha#5:" + std::to_string(ContentXml(7, 0).size()) + " #6:" +
                         std::to_string(ContentXml(0, 1).size()) + " ");
    EXPECT_NE(lastResult.find("1 entry without a label was added"), std::string::npos) << lastResult;
}

TEST_F(LibraryTransferTest, AConflictCountsTheEntriesOfBothCategories)
{
    {
        CLibraryFile other;
        bool readOnly = false, created = false;
        ASSERT_FALSE(other.OpenLibrary(otherPath, &readOnly, &created));
        CategoryPath films;
        AddCategory(other.GetCatalogDoc(), "Films", "", &films);
        AddEntry(other, films, "Zeta", ContentXml(1, 0));
        AddEntry(other, films, "Eta", ContentXml(1, 0));
        ASSERT_FALSE(other.Save());
    }
    Answers answers({"skip", "skip", "skip", "skip"});
    EXPECT_EQ(Import(&answers), TransferStatus::Succeeded) << lastError;
    EXPECT_EQ(answers.counts["Music"], "2 entries / 2 entries");
    EXPECT_EQ(answers.counts["Films"], "2 entries / 1 entry");
}

TEST_F(LibraryTransferTest, ADamagedFileToImportIsRefusedWithItsName)
{
    std::ofstream(otherPath, std::ios::binary | std::ios::trunc) << "not a compound file at all";
    EXPECT_EQ(Import(nullptr), TransferStatus::Failed);
    EXPECT_NE(lastError.find("There has an error in import library file '" + otherPath + "'.File might have been corrupt."), std::string::npos);
    // A catalogue that declares entities is refused before anything of it is read.
    {
        CLibraryFile hostile;
        ASSERT_FALSE(hostile.CreateLibrary(otherPath));
        ASSERT_FALSE(hostile.GetStorage().createStream("categories")->write(
            "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a><b g=\"1\"><c>&x;</c></b></a>"));
        ASSERT_FALSE(hostile.GetCompoundFile()->commit());
    }
    const std::string catalogue = CatalogueXml(open);
    EXPECT_EQ(Import(nullptr), TransferStatus::Failed);
    EXPECT_NE(lastError.find("There has an error in import library file"), std::string::npos) << lastError;
    EXPECT_EQ(CatalogueXml(open), catalogue);
    // Items without a number of their own: their streams would go to, and
    // later deletes and moves hit, another item's.
    const auto streams = StreamContents(open);
    std::string deep = "<a>";
    for (int level = 0; level <= MAX_CATEGORY_DEPTH; ++level)
        deep += "<b g=\"1\"><c>Deep</c>";
    for (int level = 0; level <= MAX_CATEGORY_DEPTH; ++level)
        deep += "</b>";
    deep += "</a>";
    const std::pair<const char*, const char*> damaged[] = {
        {deep.c_str(), "nests more than 256 levels deep"}, // the open library would not open again
        {"<a><b g=\"1\"><c>Series</c><e g=\"1\"><h>One</h></e><e g=\"1\"><h>Two</h></e></b></a>",
         "the entry \"Two\" bears the number 1 of a sibling"},
        {"<a><b g=\"4\"><c>Series</c><b g=\"2\"><c>Sub</c></b><e g=\"2\"><h>Two</h></e></b></a>",
         "the entry \"Two\" bears the number 2 of a sibling"},
        {"<a><b g=\"1\"><c>Series</c><b g=\"1\"><c>Deep</c><e><h>Bare</h></e></b></b></a>",
         "the entry \"Bare\" has no valid number"},
        {"<a><b g=\"0\"><c>Zero</c></b></a>", "the category \"Zero\" has no valid number"},
        {"<a><e g=\"70000\"><h>Big</h></e></a>", "the entry \"Big\" has no valid number"},
        {"<a><b g=\"9\"><c>Series</c><e g=\"1\"><h>Box</h><e g=\"2\"><h>In</h></e></e></b></a>",
         "the entry \"Box\" holds categories or entries"},
    };
    for (const auto& [xml, fault] : damaged) {
        SCOPED_TRACE(fault);
        {
            CLibraryFile bad;
            ASSERT_FALSE(bad.CreateLibrary(otherPath));
            ASSERT_FALSE(bad.GetStorage().createStream("categories")->write(xml));
            ASSERT_FALSE(bad.GetStorage().createStream("col1-1.xml")->write("<a1 xmlns=\"urn:CDs\"/>"));
            ASSERT_FALSE(bad.GetCompoundFile()->commit());
        }
        EXPECT_EQ(Import(nullptr, ConflictPolicy::MergeAll), TransferStatus::Failed);
        EXPECT_NE(lastError.find("There has an error in import library file"), std::string::npos) << lastError;
        EXPECT_NE(lastError.find(fault), std::string::npos) << lastError;
        EXPECT_EQ(CatalogueXml(open), catalogue);
        EXPECT_EQ(StreamContents(open), streams);
    }
    std::filesystem::remove(otherPath);
    EXPECT_EQ(Import(nullptr), TransferStatus::Failed);
    EXPECT_EQ(lastError, "Import library file '" + otherPath + "' doesn't exist.");
}

TEST(LibraryTransferTool, ImportAnswersComeFromTheCommandLine)
{
    TempFolder folder;
    std::string out;
    ASSERT_EQ(RunTool("lib new " + folder.Path("a.cds"), &out), 0) << out;
    ASSERT_EQ(RunTool("lib addcat " + folder.Path("a.cds") + " / Music", &out), 0) << out;
    ASSERT_EQ(RunTool("lib addentry " + folder.Path("a.cds") + " 1 One --streams", &out), 0) << out;
    ASSERT_EQ(RunTool("lib export " + folder.Path("a.cds") + " 1 " + folder.Path("b.cds"), &out), 0) << out;
    ASSERT_EQ(RunTool("lib import " + folder.Path("a.cds") + " " + folder.Path("b.cds") + " --answers merge,rename:Two", &out), 0) << out;
    EXPECT_NE(out.find("conflict category Music\nconflict entry One\n"), std::string::npos) << out;
    ASSERT_EQ(RunTool("lib tree " + folder.Path("a.cds"), &out), 0);
    EXPECT_EQ(out, "1\tcategory\tMusic\n1:1\tentry\tOne\n1:2\tentry\tTwo\n");
    EXPECT_EQ(RunTool("lib export-all " + folder.Path("a.cds") + " " + folder.Path("a.cds"), &out), 1);
    EXPECT_NE(out.find("cannot be exported or imported into itself"), std::string::npos) << out;
    ASSERT_EQ(RunTool("lib xml-export " + folder.Path("b.cds") + " " + folder.Path("b.xml"), &out), 0) << out;
    EXPECT_EQ(out, "1 entry, 0 cover pictures written to " + folder.Path("b.xml") + "\n");
}

} // namespace
