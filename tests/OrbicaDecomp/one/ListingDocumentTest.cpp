// The listing document, node creation, the record in a stream and the
// splitting helper.
#include "DecompTestSupport.h"

#include "OrbicaDecomp/ListingXml.h"

#include "platform/core/ByteCursor.h"
#include "platform/storage/ByteStream.h"

#include <cstring>

using namespace decomptest;
using orbica::Error;
using orbica::ErrorCode;
using Kind = ListingDocument::NodeKind;

namespace {

// An in-memory stream that can be told to refuse writes.
class TestStream final : public orbica::storage::ByteStream {
public:
    bool refuseWrites = false;
    std::string bytes;
    uint64_t position = 0;

    Error read(void* buffer, size_t count, size_t* bytesRead) override
    {
        const size_t n = position < bytes.size() ? std::min<size_t>(count, bytes.size() - position) : 0;
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (bytesRead)
            *bytesRead = n;
        return Error();
    }
    Error write(const void* data, size_t count) override
    {
        if (refuseWrites)
            return Error(ErrorCode::IoError, "disk full");
        if (bytes.size() < position + count)
            bytes.resize(position + count);
        std::memcpy(bytes.data() + position, data, count);
        position += count;
        return Error();
    }
    Error seek(int64_t offset, orbica::storage::SeekOrigin origin, uint64_t* newPosition) override
    {
        const int64_t base = origin == orbica::storage::SeekOrigin::Begin     ? 0
                             : origin == orbica::storage::SeekOrigin::Current ? static_cast<int64_t>(position)
                                                                              : static_cast<int64_t>(bytes.size());
        if (base + offset < 0)
            return Error(ErrorCode::InvalidArgument, "before start");
        position = static_cast<uint64_t>(base + offset);
        if (newPosition)
            *newPosition = position;
        return Error();
    }
    uint64_t tell() const override { return position; }
    uint64_t size() const override { return bytes.size(); }
    Error setSize(uint64_t size) override
    {
        bytes.resize(size);
        return Error();
    }
};

CExtractInfo FileInfo(int64_t size, int64_t time, uint32_t crc = 0x1234ABCD, std::string comment = "c1")
{
    CExtractInfo info;
    info.size = size;
    info.packedSize = size / 2;
    info.time = time;
    info.crc = crc;
    info.comment = std::move(comment);
    return info;
}

std::string Xml(const ListingDocument& document)
{
    std::string xml;
    EXPECT_TRUE(WriteListingXml(document, xml).ok());
    return xml;
}

// The record's XML text after checking its length field.
std::string RecordXml(const std::string& bytes, size_t at)
{
    EXPECT_GE(bytes.size(), at + 4);
    const uint32_t length = orbica::LoadU32LE(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    EXPECT_LE(at + 4 + length, bytes.size());
    return bytes.substr(at + 4, length);
}

} // namespace

TEST(ListBySeparator, SplitsTrimsAndDropsEmptyPieces)
{
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a;b", ";", {"a", "b"}},
        {"x", ";", {"x"}},
        {" a ;; b ;", ";", {"a", "b"}},
        {"", ";", {}},
        {"C:\\dir\\f", "\\", {"C:", "dir", "f"}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"docs/", "/", {"docs"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = {"stale"};
        EXPECT_TRUE(CExtract::GetListBySeperator(c.text, c.separator, &list)) << c.text;
        EXPECT_EQ(list, c.expected) << c.text;
    }
    EXPECT_FALSE(CExtract::GetListBySeperator("a", ";", nullptr));
}

TEST(CreateNode, BuildsEachFolderOnceFromTheFirstEntryAndItsOwnEntryLater)
{
    ListingDocument document;
    ASSERT_TRUE(document.EnsureRoot());
    const CExtractInfo info = FileInfo(100, 0x5000, 0xBEEF, "note");
    EXPECT_TRUE(CExtract::CreateNode(&document, {"a", "b", "c.txt"}, &info));
    EXPECT_TRUE(CExtract::CreateNode(&document, {"a", "b", "c.txt"}, &info));

    auto entries = Flatten(document);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "a/");
    EXPECT_EQ(entries[1].path, "a/b/");
    EXPECT_EQ(entries[2].path, "a/b/c.txt");
    // Made-up folders take the member's time, none of its own values.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i].size, 0);
        EXPECT_EQ(entries[i].time, 0x5000);
        EXPECT_EQ(entries[i].packedSize, 0);
        EXPECT_EQ(entries[i].crc, 0u);
        EXPECT_EQ(entries[i].comment, "");
    }
    EXPECT_EQ(entries[2].size, 100);
    EXPECT_EQ(Xml(document), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<a><d><f>a</f><h>0</h><i>0</i><g>5000</g>"
                             "<d><f>b</f><h>0</h><i>0</i><g>5000</g>"
                             "<e><f>c.txt</f><h>100</h><i>50</i><g>5000</g><j>note</j><k>BEEF</k></e></d></d></a>");

    // The folder's own entry, after its members, gives it its values, once.
    CExtractInfo folder = FileInfo(0, 0x6000, 0, "folder note");
    folder.directory = 1;
    EXPECT_TRUE(CExtract::CreateNode(&document, {"a", "b"}, &folder));
    CExtractInfo again = FileInfo(0, 0x7000);
    again.directory = 1;
    EXPECT_TRUE(CExtract::CreateNode(&document, {"a", "b"}, &again));
    entries = Flatten(document);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].time, 0x6000);
    EXPECT_EQ(entries[1].comment, "folder note");
    EXPECT_EQ(entries[0].time, 0x5000);
}

TEST(CreateNode, FolderAndFileOfOneNameStandSideBySideAndOddNamesAreData)
{
    ListingDocument document;
    document.EnsureRoot();
    CExtractInfo file = FileInfo(1, 1);
    CExtractInfo folder = file;
    folder.directory = 1;
    EXPECT_TRUE(CExtract::CreateNode(&document, {"x"}, &file));
    EXPECT_TRUE(CExtract::CreateNode(&document, {"x"}, &folder));
    // Quotes, brackets and XPath syntax are plain data.
    const std::vector<std::string> odd = {"it's \"q\"", "[1]", "a' or '1'='1"};
    EXPECT_TRUE(CExtract::CreateNode(&document, odd, &file));
    EXPECT_TRUE(CExtract::CreateNode(&document, odd, &file));

    const auto entries = Flatten(document);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].path, "x");
    EXPECT_EQ(entries[1].path, "x/");
    EXPECT_EQ(entries[4].path, "it's \"q\"/[1]/a' or '1'='1");
    EXPECT_FALSE(CExtract::CreateNode(&document, {}, &file));
    EXPECT_FALSE(CExtract::CreateNode(nullptr, {"x"}, &file));
}

TEST(CreateNode, DeepPathsKeepTheirFirstFoldersAndJoinTheRest)
{
    ListingDocument document;
    document.EnsureRoot();
    std::vector<std::string> components(ListingDocument::MAX_DEPTH + 3, "d");
    components.back() = "leaf";
    const CExtractInfo info = FileInfo(7, 7);
    EXPECT_TRUE(CExtract::CreateNode(&document, components, &info));
    EXPECT_TRUE(CExtract::CreateNode(&document, components, &info));
    EXPECT_EQ(document.EntryCount(), ListingDocument::MAX_DEPTH);
    std::string xml = Xml(document);
    EXPECT_NE(xml.find("<f>d/d/d/leaf</f>"), std::string::npos);
    ListingDocument reread;
    EXPECT_TRUE(ReadListingXml(xml, reread).ok());
    EXPECT_EQ(Xml(reread), xml);
}

TEST(ListingXml, TextsFollowTheCdataRuleAndInvalidCharactersAreReplaced)
{
    ListingDocument document;
    document.EnsureRoot();
    CExtract::SetArchiveComments(&document, "x & y");
    CExtractInfo info;
    info.comment = "x & y";
    info.time = -1;
    CExtract::CreateNode(&document, {"a<b>.txt"}, &info);
    CExtractInfo plain;
    CExtract::CreateNode(&document, {std::string("ctl\x01\x1f" "end\xff", 9)}, &plain);
    CExtract::SetArchivefullPath(&document, "/p/q.zip");

    const std::string xml = Xml(document);
    EXPECT_NE(xml.find("<c><![CDATA[x & y]]></c>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<e><f><![CDATA[a<b>.txt]]></f><h>0</h><i>-1</i><g>FFFFFFFF</g><j><![CDATA[x & y]]></j></e>"),
              std::string::npos)
        << xml;
    // Packed size unknown, CRC 0 and an empty comment: "-1", no "k", no "j".
    EXPECT_NE(xml.find("<e><f>ctl\xEF\xBF\xBD\xEF\xBF\xBD" "end\xEF\xBF\xBD</f><h>0</h><i>-1</i><g>0</g></e>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<b>/p/q.zip</b></a>"), std::string::npos) << xml;

    ListingDocument reread;
    ASSERT_TRUE(ReadListingXml(xml, reread).ok());
    std::string text;
    EXPECT_TRUE(CExtract::GetArchiveComments(&reread, text));
    EXPECT_EQ(text, "x & y");
    EXPECT_TRUE(CExtract::GetArchivefullPath(&reread, text));
    EXPECT_EQ(text, "/p/q.zip");
    EXPECT_EQ(Xml(reread), xml);
}

// A text with "&" or "<" goes into CDATA, which a carriage return or "]]>"
// splits into several pieces: all of them must come back, as a multi-line
// archive comment would otherwise show only its first line; so must texts of
// blanks alone.
TEST(ListingXml, TextsSplitIntoSeveralCdataSectionsReadBackWhole)
{
    const std::string comment = "Tom & Jerry\r\nsee <http://example.org>\r\nend";
    const std::string name = "a]]>b & c\rd.txt";
    ListingDocument document;
    document.EnsureRoot();
    CExtract::SetArchiveComments(&document, comment);
    CExtractInfo info;
    info.comment = comment;
    CExtract::CreateNode(&document, {name}, &info);

    const std::string xml = Xml(document);
    ListingDocument reread;
    ASSERT_TRUE(ReadListingXml(xml, reread).ok());
    std::string text;
    EXPECT_TRUE(CExtract::GetArchiveComments(&reread, text));
    EXPECT_EQ(text, comment);
    const auto entries = Flatten(reread);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, name);
    EXPECT_EQ(Xml(reread), xml);

    // Blanks alone are a text too: a name of spaces, a comment of line ends.
    ListingDocument blank;
    blank.EnsureRoot();
    CExtract::SetArchiveComments(&blank, "\r\n\r\n");
    CExtractInfo plain;
    CExtract::CreateNode(&blank, {"  "}, &plain);
    ListingDocument blankRead;
    ASSERT_TRUE(ReadListingXml(Xml(blank), blankRead).ok());
    EXPECT_TRUE(CExtract::GetArchiveComments(&blankRead, text));
    EXPECT_EQ(text, "\r\n\r\n");
    ASSERT_EQ(Flatten(blankRead).size(), 1u);
    EXPECT_EQ(Flatten(blankRead)[0].path, "  ");
}

TEST(ListingXml, GettersOnMissingElementsGiveFalseAndEmptyText)
{
    ListingDocument document;
    std::string text = "stale";
    EXPECT_FALSE(CExtract::GetArchivefullPath(&document, text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(CExtract::SetArchiveComments(&document, "x")); // no root
    document.EnsureRoot();
    EXPECT_TRUE(CExtract::SetArchiveComments(&document, "")); // nothing appended
    EXPECT_FALSE(CExtract::GetArchiveComments(&document, text));
    EXPECT_FALSE(CExtract::GetArchiveComments(nullptr, text));
    EXPECT_FALSE(ReadListingXml("<a><d>", document).ok());
    EXPECT_FALSE(document.HasRoot());
}

TEST(ArchivePath, IsCutToItsLastComponents)
{
    struct Case {
        int levels;
        const char* expected;
    };
    const char* path = "D:\\Work\\src\\a.zip";
    const Case cases[] = {{0, "D:\\Work\\src\\a.zip"}, {1, "\\a.zip"}, {2, "\\src\\a.zip"},
                          {3, "\\Work\\src\\a.zip"},   {4, "D:\\Work\\src\\a.zip"}, {-3, "D:\\Work\\src\\a.zip"}};
    for (const Case& c : cases)
        EXPECT_EQ(CExtract::CutPathToLevels(path, c.levels), c.expected) << c.levels;
    EXPECT_EQ(CExtract::CutPathToLevels("/srv/disc/b.tgz", 2), "/disc/b.tgz");
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram("zip"))
            GTEST_SKIP() << "zip is not installed";
        ASSERT_EQ(RunShell(dir.path(), "echo one > one.txt && echo two > two.txt && zip -q first.zip one.txt && "
                                  "zip -q second.zip two.txt"),
                  0);
    }
    ScratchDir dir;
};

TEST_F(RecordTest, EachCallWritesOneIndependentRecordAtTheStreamsPosition)
{
    CExtract extract;
    TestStream stream;
    stream.bytes = "HEAD";
    stream.position = 4;
    uint64_t first = 0, second = 0;
    ASSERT_TRUE(extract.WriteDecompressedArchive2Stream(dir.file("first.zip"), "zip", 1, ARCHIVE::TYPE_ZIP, stream,
                                                        &first));
    ASSERT_TRUE(extract.WriteDecompressedArchive2Stream(dir.file("second.zip"), "zip", 0, ARCHIVE::TYPE_UNKNOWN,
                                                        stream, &second));
    EXPECT_EQ(first, 4u);
    const std::string firstXml = RecordXml(stream.bytes, first);
    EXPECT_EQ(second, first + 4 + firstXml.size());
    const std::string secondXml = RecordXml(stream.bytes, second);
    EXPECT_EQ(second + 4 + secondXml.size(), stream.bytes.size());

    ListingDocument one, two;
    ASSERT_TRUE(ReadListingXml(firstXml, one).ok());
    ASSERT_TRUE(ReadListingXml(secondXml, two).ok());
    ASSERT_EQ(Flatten(one).size(), 1u);
    EXPECT_EQ(Flatten(one)[0].path, "one.txt");
    ASSERT_EQ(Flatten(two).size(), 1u);
    EXPECT_EQ(Flatten(two)[0].path, "two.txt");
    std::string path;
    EXPECT_TRUE(CExtract::GetArchivefullPath(&one, path));
    EXPECT_EQ(path, "/first.zip");
    EXPECT_TRUE(CExtract::GetArchivefullPath(&two, path));
    EXPECT_EQ(path, dir.file("second.zip"));
}

TEST_F(RecordTest, FailuresWriteNothingOrAreReported)
{
    CExtract extract;
    TestStream stream;
    uint64_t start = 99;
    Error error;
    // Not an archive of any type, and an unknown type code: nothing written.
    WriteFile(dir.file("plain.txt"), "no archive here\n");
    EXPECT_FALSE(extract.WriteDecompressedArchive2Stream(dir.file("plain.txt"), "", 0, ARCHIVE::TYPE_UNKNOWN, stream,
                                                         &start, nullptr, nullptr, &error));
    EXPECT_EQ(error.code, ErrorCode::NotThisFormat);
    EXPECT_FALSE(extract.WriteDecompressedArchive2Stream(dir.file("first.zip"), "", 0, 7, stream, &start));
    EXPECT_TRUE(stream.bytes.empty());
    EXPECT_EQ(start, 99u);

    // A stream that refuses the bytes is a failure, not a success.
    stream.refuseWrites = true;
    EXPECT_FALSE(extract.WriteDecompressedArchive2Stream(dir.file("first.zip"), "", 0, ARCHIVE::TYPE_ZIP, stream,
                                                         &start, nullptr, nullptr, &error));
    EXPECT_EQ(error.code, ErrorCode::IoError);
}

TEST(ArchiveType, ExtensionsMapAsTheScannerMapsThem)
{
    const std::pair<const char*, int> cases[] = {{"zip", 1}, {"jar", 1}, {"z", 1},    {"tgz", 3}, {"tar", 3},
                                                 {"gz", 3},  {"cab", 0}, {"rar", 2},  {"arj", 4}, {"ace", 5},
                                                 {"lzh", 6}, {"sfx", -1}, {"ZIP", -1}, {"", -1}};
    for (const auto& [extension, expected] : cases) {
        uint8_t type = 200;
        const bool known = ARCHIVE::ArchiveTypeForExtension(extension, type);
        EXPECT_EQ(known ? type : -1, expected) << extension;
    }
}

TEST(ExtractHelpers, RegExpGroupsAndDateTexts)
{
    std::vector<std::string> groups = {"kept"};
    EXPECT_TRUE(CExtract::GetRegExpList("version 12.5 build 7", "{\\z}\\.{\\z} build{ \\z}", &groups));
    EXPECT_EQ(groups, (std::vector<std::string>{"kept", "12", "5", "7"}));
    EXPECT_FALSE(CExtract::GetRegExpList("no digits", "{\\z}", &groups));
    EXPECT_FALSE(CExtract::GetRegExpList("x", "{unclosed", &groups));
    EXPECT_FALSE(CExtract::GetRegExpList("x", "x", nullptr));

    const CExtract::SystemTime time{2003, 12, 5, 14, 7, 9};
    std::string text;
    EXPECT_TRUE(CExtract::getDateTimeStrFormat(&time, false, text));
    EXPECT_EQ(text, "2003-12-05T14:07:09");
    EXPECT_TRUE(CExtract::getDateTimeStrFormat(&time, true, text, "d'.'M'.'yy", "h:mm tt"));
    EXPECT_EQ(text, "5.12.03 2:07 PM");
}
