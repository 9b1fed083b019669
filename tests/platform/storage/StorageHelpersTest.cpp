// The storage helpers of the library file: their results, what they show
// the user, and the edge cases the library file relies on.
#include "catalogue/FileHelpers.h"
#include "catalogue/StorageHelpers.h"
#include "platform/storage/MemoryStream.h"
#include "platform/xml/XmlDocument.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

std::vector<std::string> g_messages;

void CollectMessage(std::string_view caption, std::string_view text)
{
    g_messages.push_back(std::string(caption) + "|" + std::string(text));
}

class StorageHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        SetMessageSink(CollectMessage);
    }
    void TearDown() override { SetMessageSink(nullptr); }
    ScratchFolder folder;
};

// A stream whose end cannot be found.
class UnseekableStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    Error seek(int64_t, SeekOrigin, uint64_t*) override { return Error(ErrorCode::IoError, "no seeking"); }
};

} // namespace

TEST_F(StorageHelpers, CreateSaveAndReopen)
{
    const std::string path = folder.file("library.cds");
    std::unique_ptr<CompoundFile> file;
    ASSERT_TRUE(CreateStorageFile(path, &file));
    pugi::xml_document document;
    ASSERT_TRUE(xml::ParseXml(document, "<a><b g=\"1\"><c>Music &amp; more</c></b></a>").ok());
    EXPECT_FALSE(SaveXmlToStorageStream(document, "", file.get()));
    ASSERT_TRUE(SaveXmlToStorageStream(document, "categories", file.get()));
    Storage root = file->root();
    EXPECT_TRUE(StorageHasElement(&root, "categories"));
    EXPECT_FALSE(StorageHasElement(&root, "Categories")); // exact names only
    EXPECT_FALSE(StorageHasElement(nullptr, "categories"));
    file.reset();

    bool readOnly = true;
    ASSERT_TRUE(OpenStorageFile(path, &file, &readOnly, true));
    EXPECT_FALSE(readOnly);
    root = file->root();
    std::vector<ElementInfo> elements;
    ASSERT_TRUE(root.list(elements).ok());
    EXPECT_EQ(elements.size(), 1u); // the empty name created nothing
    std::unique_ptr<StorageStream> stream;
    ASSERT_TRUE(OpenStorageStream("categories", &root, &stream, true));
    std::string saved;
    ASSERT_TRUE(stream->readToEnd(saved, 1 << 20).ok());
    pugi::xml_document again;
    ASSERT_TRUE(xml::ParseXml(again, saved).ok()) << saved;
    EXPECT_EQ(xml::TextOf(again.document_element().child("b").child("c")), "Music & more");
    EXPECT_TRUE(g_messages.empty());
}

// A document that cannot be written leaves the stream it was to replace as
// it was: the next commit (an autosave) must not store an empty stream.
TEST_F(StorageHelpers, FailedSaveKeepsTheOldStream)
{
    std::unique_ptr<CompoundFile> file;
    ASSERT_TRUE(CreateStorageFile(folder.file("library.cds"), &file));
    pugi::xml_document good;
    ASSERT_TRUE(xml::ParseXml(good, "<a1 xmlns=\"urn:CDs\"><b><c>Track</c></b></a1>").ok());
    ASSERT_TRUE(SaveXmlToStorageStream(good, "col1-1.xml", file.get()));
    Storage root = file->root();
    std::string before;
    {
        std::unique_ptr<StorageStream> stream;
        ASSERT_TRUE(OpenStorageStream("col1-1.xml", &root, &stream, true));
        ASSERT_TRUE(stream->readToEnd(before, 1 << 20).ok());
    }

    pugi::xml_document bad;
    bad.append_child("a1").append_child("no name"); // a name XML cannot carry
    EXPECT_FALSE(SaveXmlToStorageStream(bad, "col1-1.xml", file.get()));
    EXPECT_EQ(g_messages.size(), 1u);
    ASSERT_TRUE(file->commit().ok());

    std::unique_ptr<StorageStream> stream;
    ASSERT_TRUE(OpenStorageStream("col1-1.xml", &root, &stream, true));
    std::string after;
    ASSERT_TRUE(stream->readToEnd(after, 1 << 20).ok());
    EXPECT_EQ(after, before);
}

TEST_F(StorageHelpers, OpeningReportsAsTheCallerAsks)
{
    const std::string path = folder.file("ro.cds");
    {
        std::unique_ptr<CompoundFile> file;
        ASSERT_TRUE(CreateStorageFile(path, &file));
    }
    ::chmod(path.c_str(), 0444);
    std::unique_ptr<CompoundFile> file;
    bool readOnly = false;
    ASSERT_TRUE(OpenStorageFile(path, &file, &readOnly, true));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(file->readOnly());
    Storage root = file->root();
    std::unique_ptr<StorageStream> stream;
    EXPECT_FALSE(OpenStorageStream("missing", &root, &stream, true));
    EXPECT_TRUE(g_messages.empty()) << "a missing stream is not reported";
    EXPECT_FALSE(CreateStorageStream("new", &root, &stream)); // read-only file
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].rfind("Orbica|0x80030005: ", 0), 0u) << g_messages[0];

    g_messages.clear();
    const std::string missing = folder.file("missing.cds");
    readOnly = false;
    EXPECT_FALSE(OpenStorageFile(missing, &file, &readOnly, false));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_FALSE(OpenStorageFile(missing, &file, &readOnly, true));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("0x80030002"), std::string::npos) << g_messages[0];
}

TEST_F(StorageHelpers, CopiesBetweenFilesAndStreams)
{
    const std::string empty = folder.file("empty.bin");
    WriteWholeFile(empty, "");
    MemoryStream sink;
    EXPECT_FALSE(CopyFileToStream(empty, &sink));
    EXPECT_EQ(sink.size(), 0u);
    EXPECT_FALSE(CopyFileToStream(folder.file("none"), &sink));

    const std::string picture = folder.file("cover.jpg");
    WriteWholeFile(picture, PatternBytes(3'000'000, 4));
    ASSERT_TRUE(CopyFileToStream(picture, &sink));
    EXPECT_EQ(sink.bytes(), PatternBytes(3'000'000, 4));

    ASSERT_TRUE(sink.seek(100, SeekOrigin::Begin).ok()); // copies from the start whatever the position
    const std::string out = folder.file("out.jpg");
    ASSERT_TRUE(CopyStreamToFile(&sink, out));
    EXPECT_EQ(ReadWholeFile(out), sink.bytes());

    MemoryStream nothing;
    const std::string emptyOut = folder.file("empty-out.bin");
    ASSERT_TRUE(CopyStreamToFile(&nothing, emptyOut));
    EXPECT_TRUE(std::filesystem::exists(emptyOut));
    EXPECT_EQ(std::filesystem::file_size(emptyOut), 0u);

    // A stream whose size cannot be found is a failure, not an empty file,
    // and the file already there stays.
    UnseekableStream broken(std::string("data"));
    EXPECT_FALSE(CopyStreamToFile(&broken, out));
    EXPECT_EQ(ReadWholeFile(out), sink.bytes());
    EXPECT_FALSE(CopyStreamToFile(nullptr, out));

    EXPECT_FALSE(CopyStreamToFile(&sink, folder.file("no/such/folder/x")));
    EXPECT_EQ(g_messages.size(), 1u); // the file that could not be created
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 4);
}
