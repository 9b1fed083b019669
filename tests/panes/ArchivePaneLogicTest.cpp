// The archive pane's rules over listings made with the listing library:
// walking into folders and back, the comment, sort orders, and records
// that a damaged or hostile "arc" stream holds.
#include "panes/archive/ArchivePaneLogic.h"

#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/ListingDocument.h"
#include "platform/storage/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orbica::panes::ArchiveEntry;
using orbica::panes::ArchivePaneLogic;
using Kind = ArchivePaneLogic::RowKind;

// arch.zip:
//   B/          a folder named with one character
//     inner.txt
//   docs/
//   b.txt       20 bytes, packed 9, CRC 00000010
//   a.TXT       20 bytes, no packed size, CRC 000000FF, comment "second"
//   c           5 bytes, no extension
void Add(ListingDocument& document, const std::vector<std::string>& path, bool folder, int64_t size = 0,
         int64_t packed = -1, uint32_t crc = 0, const std::string& comment = {}, int64_t time = 1000)
{
    CExtractInfo info;
    info.name = path.back();
    info.directory = folder ? 1 : 0;
    info.size = size;
    info.packedSize = packed;
    info.crc = crc;
    info.comment = comment;
    info.time = time;
    ASSERT_TRUE(CExtract::CreateNode(&document, path, &info));
}

std::string ListingRecord(const std::string& comment)
{
    ListingDocument document;
    EXPECT_TRUE(document.EnsureRoot());
    CExtract::SetArchivefullPath(&document, "\\disc\\sub\\arch.zip");
    CExtract::SetArchiveComments(&document, comment);
    Add(document, {"B"}, true);
    Add(document, {"B", "inner.txt"}, false, 7);
    Add(document, {"docs"}, true, 0, -1, 0, {}, 500);
    Add(document, {"b.txt"}, false, 20, 9, 0x10);
    Add(document, {"a.TXT"}, false, 20, -1, 0xFF, "second");
    Add(document, {"c"}, false, 5, 4, 0, {}, 0);
    std::string record;
    EXPECT_FALSE(CExtract::BuildListingRecord(document, record));
    return record;
}

std::vector<std::string> Names(const ArchivePaneLogic& logic)
{
    std::vector<std::string> names;
    for (int row = 0; row < logic.RowCount(); ++row)
        names.push_back(logic.CellText(row, ArchivePaneLogic::COLUMN_NAME));
    return names;
}

// A record at an offset past other bytes, as in a stream of several listings.
orbica::storage::MemoryStream StreamWith(const std::string& record, uint64_t* offset)
{
    *offset = 3;
    return orbica::storage::MemoryStream("xyz" + record);
}

TEST(ArchivePaneLogicTest, WalksIntoFoldersAndBack)
{
    uint64_t offset = 0;
    orbica::storage::MemoryStream stream = StreamWith(ListingRecord("first\n\nsecond\r\n\r\n\r\nthird"), &offset);
    ArchivePaneLogic logic;
    ASSERT_FALSE(logic.Load(stream, offset));
    EXPECT_EQ(logic.title(), "arch.zip");
    EXPECT_EQ(logic.comment(), "first\nsecond\n\nthird"); // each run of blank lines loses one
    EXPECT_EQ(logic.LocationText(), "<<arch.zip>> - \\");
    EXPECT_EQ(Names(logic), (std::vector<std::string>{"B", "docs", "a.TXT", "b.txt", "c"}));
    EXPECT_EQ(logic.KindOfRow(0), Kind::Folder);
    EXPECT_EQ(logic.KindOfRow(2), Kind::File);
    EXPECT_EQ(logic.KindOfRow(5), Kind::None);

    ASSERT_TRUE(logic.ActivateRow(0)); // the one-character folder lists its own contents
    EXPECT_EQ(logic.folderPath(), "\\B");
    EXPECT_EQ(logic.LocationText(), "<<arch.zip>> - \\B");
    EXPECT_EQ(Names(logic), (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_EQ(logic.KindOfRow(0), Kind::Up);
    EXPECT_FALSE(logic.ActivateRow(1)); // a file row opens nothing
    EXPECT_EQ(logic.folderPath(), "\\B");
    ASSERT_TRUE(logic.ActivateRow(0));
    EXPECT_EQ(logic.folderPath(), "");
    EXPECT_EQ(logic.RowCount(), 5);

    EXPECT_TRUE(logic.ShowFolder(" \\ docs \\ "));
    EXPECT_EQ(logic.folderPath(), "\\docs");
    EXPECT_EQ(Names(logic), (std::vector<std::string>{".."}));
    EXPECT_FALSE(logic.ShowFolder("\\nowhere"));
    EXPECT_EQ(logic.RowCount(), 1); // only the way back up
    EXPECT_TRUE(logic.ShowFolder(""));
    EXPECT_EQ(logic.RowOfName("c"), 4);
    EXPECT_EQ(logic.RowOfName("C"), -1);
}

TEST(ArchivePaneLogicTest, CellsOfFoldersAndFiles)
{
    uint64_t offset = 0;
    orbica::storage::MemoryStream stream = StreamWith(ListingRecord({}), &offset);
    ArchivePaneLogic logic;
    ASSERT_FALSE(logic.Load(stream, offset));
    EXPECT_EQ(logic.comment(), "");
    // Rows: B, docs, a.TXT, b.txt, c.
    EXPECT_EQ(logic.CellText(0, ArchivePaneLogic::COLUMN_SIZE), "");
    EXPECT_EQ(logic.CellText(0, ArchivePaneLogic::COLUMN_PACKED_SIZE), "");
    EXPECT_EQ(logic.CellText(2, ArchivePaneLogic::COLUMN_SIZE), "20");
    EXPECT_EQ(logic.CellText(2, ArchivePaneLogic::COLUMN_PACKED_SIZE), ""); // none recorded
    EXPECT_EQ(logic.CellText(3, ArchivePaneLogic::COLUMN_PACKED_SIZE), "9");
    EXPECT_EQ(logic.CellText(2, ArchivePaneLogic::COLUMN_CRC), "000000FF");
    EXPECT_EQ(logic.CellText(2, ArchivePaneLogic::COLUMN_COMMENT), "second");
    EXPECT_EQ(logic.EntryAtRow(2)->type, ".TXT");
    EXPECT_EQ(logic.EntryAtRow(4)->type, "");
    EXPECT_EQ(logic.CellText(4, ArchivePaneLogic::COLUMN_MODIFIED), "");
    EXPECT_NE(logic.CellText(3, ArchivePaneLogic::COLUMN_MODIFIED), "");
    EXPECT_EQ(ArchivePaneLogic::GroupedNumber(0), "0");
    EXPECT_EQ(ArchivePaneLogic::GroupedNumber(999), "999");
    EXPECT_EQ(ArchivePaneLogic::GroupedNumber(1234567), "1,234,567");
    EXPECT_EQ(ArchivePaneLogic::GroupedNumber(5'000'000'000), "5,000,000,000"); // past 32 bits
}

TEST(ArchivePaneLogicTest, EveryColumnSortsBothWaysWithFoldersFirstAndStableTies)
{
    uint64_t offset = 0;
    orbica::storage::MemoryStream stream = StreamWith(ListingRecord({}), &offset);
    ArchivePaneLogic logic;
    ASSERT_FALSE(logic.Load(stream, offset));
    using Names_ = std::vector<std::string>;
    struct Case {
        int column;
        bool ascending;
        Names_ rows;
    };
    // Listing order: B, docs; b.txt, a.TXT, c. Equal keys keep it.
    const Case cases[] = {
        {ArchivePaneLogic::COLUMN_NAME, true, {"B", "docs", "a.TXT", "b.txt", "c"}},
        {ArchivePaneLogic::COLUMN_NAME, false, {"docs", "B", "c", "b.txt", "a.TXT"}},
        {ArchivePaneLogic::COLUMN_SIZE, true, {"B", "docs", "c", "b.txt", "a.TXT"}},
        {ArchivePaneLogic::COLUMN_SIZE, false, {"B", "docs", "b.txt", "a.TXT", "c"}},
        {ArchivePaneLogic::COLUMN_PACKED_SIZE, true, {"B", "docs", "a.TXT", "c", "b.txt"}},
        {ArchivePaneLogic::COLUMN_PACKED_SIZE, false, {"B", "docs", "b.txt", "c", "a.TXT"}},
        {ArchivePaneLogic::COLUMN_TYPE, true, {"B", "docs", "c", "b.txt", "a.TXT"}},
        {ArchivePaneLogic::COLUMN_TYPE, false, {"B", "docs", "b.txt", "a.TXT", "c"}},
        {ArchivePaneLogic::COLUMN_MODIFIED, true, {"docs", "B", "c", "b.txt", "a.TXT"}},
        {ArchivePaneLogic::COLUMN_MODIFIED, false, {"B", "docs", "b.txt", "a.TXT", "c"}},
        {ArchivePaneLogic::COLUMN_CRC, true, {"B", "docs", "c", "b.txt", "a.TXT"}},
        {ArchivePaneLogic::COLUMN_CRC, false, {"B", "docs", "a.TXT", "b.txt", "c"}},
        {ArchivePaneLogic::COLUMN_COMMENT, true, {"B", "docs", "b.txt", "c", "a.TXT"}},
        {ArchivePaneLogic::COLUMN_COMMENT, false, {"B", "docs", "a.TXT", "b.txt", "c"}},
    };
    for (const Case& c : cases) {
        logic.Sort(c.column, c.ascending);
        EXPECT_EQ(Names(logic), c.rows) << "column " << c.column << (c.ascending ? " ascending" : " descending");
    }
    // Inside a folder the ".." row stays first.
    logic.Sort(ArchivePaneLogic::COLUMN_NAME, false);
    ASSERT_TRUE(logic.ShowFolder("\\B"));
    EXPECT_EQ(Names(logic), (Names_{"..", "inner.txt"}));
}

TEST(ArchivePaneLogicTest, AFailedLoadLeavesNothingOfTheArchiveBefore)
{
    const std::string good = ListingRecord("kept?");
    auto le32 = [](uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string stream;
        uint64_t offset;
    };
    const Case cases[] = {
        {"offset past the end", good, good.size() + 10},
        {"length cut short", good.substr(0, 2), 0},
        {"record cut short", good.substr(0, good.size() - 1), 0},
        {"length beyond the cap", le32(ArchivePaneLogic::MAX_LISTING_BYTES + 1) + "<a/>", 0},
        {"length near 4 GiB", le32(0xFFFFFFF0u) + "<a/>", 0},
        {"not a listing", le32(5) + "hello", 0},
        {"empty record", le32(0), 0},
    };
    for (const Case& c : cases) {
        orbica::storage::MemoryStream before(good);
        ArchivePaneLogic logic;
        ASSERT_FALSE(logic.Load(before, 0));
        ASSERT_EQ(logic.comment(), "kept?");
        orbica::storage::MemoryStream bad(c.stream);
        EXPECT_TRUE(logic.Load(bad, c.offset)) << c.what;
        EXPECT_FALSE(logic.hasListing()) << c.what;
        EXPECT_EQ(logic.comment(), "") << c.what;
        EXPECT_EQ(logic.title(), "") << c.what;
        EXPECT_EQ(logic.RowCount(), 0) << c.what;
    }
}

} // namespace
