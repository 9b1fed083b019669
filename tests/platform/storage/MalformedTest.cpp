// Damaged compound files, made by corrupting a good one, are refused with
// the right kind of error; no damage crashes or hangs the reader, and what
// it does accept can be read through and changed.
#include "platform/core/ByteCursor.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

// The FAT value that ends a chain of sectors.
constexpr uint32_t END = 0xFFFFFFFE;

// A small good file of one version and the places in it that the damage
// goes to.
struct GoodFile {
    // Stays undamaged: each case changes a copy, while the offsets are still looked up here, where
    // the chains are whole.
    std::string bytes;
    size_t sectorSize; // 512 (version 3) or 4096 (version 4)

    // Builds the file in memory with streams on both sides of the 4096-byte limit: "a" and "inner"
    // are mini streams, "big" and "big2" have their own sectors. With 10000 bytes "big" takes 20
    // sectors in version 3 and 3 in version 4, so its second sector has links on both sides to
    // break. An Error is true when something failed, hence EXPECT_FALSE.
    explicit GoodFile(int version) : sectorSize(version == 4 ? 4096 : 512)
    {
        auto shared = std::make_shared<std::string>();
        auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(shared), nullptr, version);
        Storage root = file->root();
        EXPECT_FALSE(root.createStream("a")->write(PatternBytes(100, 1)));
        EXPECT_FALSE(root.createStream("big")->write(PatternBytes(10000, 2)));
        EXPECT_FALSE(root.createStream("big2")->write(PatternBytes(5000, 3)));
        EXPECT_FALSE(root.createStorage("sub").createStream("inner")->write(PatternBytes(200, 4)));
        EXPECT_FALSE(file->commit());
        bytes = *shared;
    }

    // Does no bounds check; the offset must leave four bytes in the file.
    uint32_t u32(size_t offset) const { return LoadU32LE(reinterpret_cast<const uint8_t*>(&bytes[offset])); }
    // Static, because the setters write to the damaged copy and not to this object's bytes.
    static void set32(std::string& b, size_t offset, uint32_t v) { StoreU32LE(reinterpret_cast<uint8_t*>(&b[offset]), v); }
    static void set16(std::string& b, size_t offset, uint16_t v) { StoreU16LE(reinterpret_cast<uint8_t*>(&b[offset]), v); }
    // The header fills one whole sector, so sector 0 comes right after it: in version 3 sector 3
    // starts at byte 2048.
    size_t sectorOffset(uint32_t sector) const { return (size_t(sector) + 1) * sectorSize; }
    // The header lists the FAT sectors from byte 76 on. In version 3 sector 130 belongs to the
    // second of them (130 / 128 = 1), named at byte 80, and its entry is 8 bytes in. DIFAT sectors
    // are not followed, which is enough for a file this small.
    size_t fatEntry(uint32_t sector) const
    {
        const size_t perSector = sectorSize / 4;
        return sectorOffset(u32(76 + 4 * uint32_t(sector / perSector))) + 4 * (sector % perSector);
    }
    uint32_t next(uint32_t sector) const { return u32(fatEntry(sector)); }
    // Follows the directory chain from the sector named at byte 48. Entries have 128 bytes, 4 to a
    // sector in version 3 and 32 in version 4, so in version 3 entry 6 is one link along and 256
    // bytes in.
    size_t entryOffset(uint32_t id) const
    {
        const uint32_t perSector = uint32_t(sectorSize / 128);
        uint32_t sector = u32(48);
        for (uint32_t i = 0; i < id / perSector; ++i)
            sector = next(sector);
        return sectorOffset(sector) + (id % perSector) * 128;
    }
    // Looks through the entries in the order they are stored and ignores the tree, so an element
    // inside "sub" is found as well. The name must exist in the file.
    uint32_t entryId(const std::u16string& name) const
    {
        for (uint32_t id = 0; id < 64; ++id) {
            const size_t at = entryOffset(id);
            std::u16string stored;
            // The stored length counts bytes and includes the closing zero: "big" has 8, four
            // units, of which three are read. A length of 0 gives an empty name.
            for (size_t i = 0; i + 1 < size_t(LoadU16LE(reinterpret_cast<const uint8_t*>(&bytes[at + 64]))) / 2; ++i)
                stored.push_back(char16_t(LoadU16LE(reinterpret_cast<const uint8_t*>(&bytes[at + 2 * i]))));
            if (stored == name)
                return id;
        }
        ADD_FAILURE() << "entry not found";
        return 0;
    }
    // For a stream below 4096 bytes this is a number in the mini stream, not a sector of the file.
    uint32_t start(const std::u16string& name) const { return u32(entryOffset(entryId(name)) + 116); }
};

// Reads everything an opened file offers and tries a change on a copy;
// only checks that nothing crashes or hangs.
void Exercise(const std::string& bytes)
{
    auto file = OpenBytes(bytes);
    if (!file)
        return;
    DumpTree(file->root());
    auto writable = OpenBytes(bytes, OpenMode::ReadWrite);
    if (!writable)
        return;
    // The 5000 bytes are past the mini stream limit, so the new stream asks for regular sectors
    // while the tables may be damaged.
    Storage root = writable->root();
    // On a damaged file any of these may fail; only a crash would be wrong.
    if (auto stream = root.createStream("new"))
        (void)stream->write(PatternBytes(5000, 9));
    std::vector<ElementInfo> elements;
    (void)root.list(elements);
    if (!elements.empty())
        (void)root.destroyElement(elements.front().name);
    (void)writable->commit();
}

} // namespace

// The parameter is the format version, 3 or 4.
class Malformed : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Versions, Malformed, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "v" + std::to_string(info.param); });

TEST_P(Malformed, DamagedFilesAreRefusedWithTheReason)
{
    const GoodFile good(GetParam());
    const bool v4 = GetParam() == 4;
    // If the undamaged file did not open, the refusals below would prove nothing.
    ASSERT_TRUE(OpenBytes(good.bytes));
    using Damage = std::function<void(std::string&)>;
    struct Case {
        const char* name;
        Damage damage;
        ErrorCode code;
    };
    // The chain cases change the entry of sector big + 1, so they count on "big" lying in
    // consecutive sectors.
    const uint32_t big = good.start(u"big");
    const uint32_t miniFat = good.u32(60);
    // Each case makes one kind of damage and names the error it must give. The codes draw a line:
    // without the signature it is not this format, with the signature but a header cut short it is
    // truncated, an unknown version is unsupported, and a contradiction inside the file is
    // corrupt.
    const Case cases[] = {
        {"empty file", [](std::string& b) { b.clear(); }, ErrorCode::NotThisFormat},
        {"signature only", [](std::string& b) { b.resize(8); }, ErrorCode::Truncated},
        {"bad signature", [](std::string& b) { b[0] ^= 1; }, ErrorCode::NotThisFormat},
        {"header sector only", [&](std::string& b) { b.resize(good.sectorSize); }, ErrorCode::Corrupt},
        {"cut in the middle", [](std::string& b) { b.resize(b.size() / 2); }, ErrorCode::Corrupt},
        {"version 5", [](std::string& b) { GoodFile::set16(b, 26, 5); }, ErrorCode::Unsupported},
        {"sector size that does not fit the version", [&](std::string& b) { GoodFile::set16(b, 30, v4 ? 9 : 12); },
         ErrorCode::Corrupt},
        {"sector shift 31", [](std::string& b) { GoodFile::set16(b, 30, 31); }, ErrorCode::Corrupt},
        {"bad byte order", [](std::string& b) { GoodFile::set16(b, 28, 0xFEFF); }, ErrorCode::Corrupt},
        {"more FAT sectors than the file has", [](std::string& b) { GoodFile::set32(b, 44, 100000); }, ErrorCode::Corrupt},
        {"no FAT sector", [](std::string& b) { GoodFile::set32(b, 44, 0); }, ErrorCode::Corrupt},
        {"FAT location outside", [](std::string& b) { GoodFile::set32(b, 76, 5000); }, ErrorCode::Corrupt},
        {"chain loops", [&](std::string& b) { GoodFile::set32(b, good.fatEntry(big + 1), big); }, ErrorCode::Corrupt},
        {"chain leaves the file", [&](std::string& b) { GoodFile::set32(b, good.fatEntry(big + 1), 1000000); }, ErrorCode::Corrupt},
        {"chain ends early", [&](std::string& b) { GoodFile::set32(b, good.fatEntry(big + 1), END); }, ErrorCode::Corrupt},
        {"two streams share sectors",
         [&](std::string& b) { GoodFile::set32(b, good.entryOffset(good.entryId(u"big2")) + 116, big); }, ErrorCode::Corrupt},
        {"directory chain loops", [&](std::string& b) { GoodFile::set32(b, good.fatEntry(good.u32(48)), good.u32(48)); }, ErrorCode::Corrupt},
        {"directory tree loops",
         [&](std::string& b) {
             // Makes the root's child its own left sibling, so a walk that did not notice would
             // never end.
             const uint32_t child = good.u32(good.entryOffset(0) + 76);
             GoodFile::set32(b, good.entryOffset(child) + 68, child);
         }, ErrorCode::Corrupt},
        {"tree points past the directory", [&](std::string& b) { GoodFile::set32(b, good.entryOffset(0) + 76, 5000); }, ErrorCode::Corrupt},
        {"first entry is not the root", [&](std::string& b) { b[good.entryOffset(0) + 66] = 1; }, ErrorCode::Corrupt},
        {"name length too long", [&](std::string& b) { GoodFile::set16(b, good.entryOffset(good.entryId(u"big")) + 64, 70); }, ErrorCode::Corrupt},
        {"stream larger than the file", [&](std::string& b) { GoodFile::set32(b, good.entryOffset(good.entryId(u"big")) + 120, 0xFFFFFF00); }, ErrorCode::Corrupt},
        {"mini stream larger than the file", [&](std::string& b) { GoodFile::set32(b, good.entryOffset(0) + 120, 0xFFFFFF00); }, ErrorCode::Corrupt},
        {"mini chain loops",
         [&](std::string& b) {
             // "a" has 100 bytes and so needs two mini sectors of 64; the reader has to follow
             // this link, which now leads back to the first.
             const uint32_t first = good.start(u"a");
             GoodFile::set32(b, good.sectorOffset(miniFat) + 4 * first, first);
         }, ErrorCode::Corrupt},
        {"mini chain leaves the mini stream",
         [&](std::string& b) { GoodFile::set32(b, good.entryOffset(good.entryId(u"a")) + 116, 100000); }, ErrorCode::Corrupt},
        {"two elements of one name",
         [&](std::string& b) {
             // Names are stored as 16-bit units, so byte 6 is the fourth letter; a length of 8 is
             // three letters and the closing zero.
             const size_t at = good.entryOffset(good.entryId(u"big2"));
             GoodFile::set16(b, at + 6, 0);  // "big2" becomes "big"
             GoodFile::set16(b, at + 64, 8);
         }, ErrorCode::Corrupt},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (v4) {
        // The header sector is 4096 bytes long, and sizes have 64 bits.
        all.push_back({"cut inside the header sector", [](std::string& b) { b.resize(2000); }, ErrorCode::Truncated});
        // Byte 124 is the upper half of the size, so 10000 becomes 4294977296.
        all.push_back({"stream size past 4 GiB, larger than the file",
                       [&](std::string& b) { GoodFile::set32(b, good.entryOffset(good.entryId(u"big")) + 124, 1); },
                       ErrorCode::Corrupt});
        all.push_back({"mini stream size past 4 GiB",
                       [&](std::string& b) { GoodFile::set32(b, good.entryOffset(0) + 124, 0xFFFFFFFF); },
                       ErrorCode::Corrupt});
    }
    for (const Case& c : all) {
        std::string bytes = good.bytes;
        c.damage(bytes);
        Error error;
        auto file = OpenBytes(bytes, OpenMode::ReadOnly, &error);
        EXPECT_FALSE(file) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name << ": " << error.describe();
        EXPECT_FALSE(error.message.empty()) << c.name;
        // Ends at once as long as the file is refused; if a damaged file were accepted, it would
        // also be read and changed.
        Exercise(bytes);
    }
}

TEST_P(Malformed, NoSingleDamageCrashesOrHangs)
{
    // Every 32-bit field of the header, the FAT, the directory and the mini
    // FAT set to values that break chains and lengths (of a version 4 file,
    // the header and the used part of each table sector).
    const GoodFile good(GetParam());
    // Twelve sectors are 6144 bytes in version 3: 1536 fields with six values each, so 9216
    // damaged files.
    const size_t tablesEnd = std::min<size_t>(good.bytes.size(), good.sectorSize * 12);
    const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFA, END, 0xFFFFFFFF};
    for (size_t offset = 0; offset + 4 <= tablesEnd; offset += 4) {
        // The first 1024 bytes of a version 4 sector hold 256 FAT entries or 8 directory entries,
        // and this file has 6 elements including the root. Sectors of 512 bytes are gone through
        // whole.
        if (good.sectorSize > 512 && offset % good.sectorSize >= 1024)
            continue; // the rest of a small file's table sectors is free entries and unused directory entries
        for (uint32_t value : values) {
            std::string bytes = good.bytes;
            GoodFile::set32(bytes, offset, value);
            ASSERT_NO_FATAL_FAILURE(Exercise(bytes)) << "offset " << offset;
        }
    }
}
