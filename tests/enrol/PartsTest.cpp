// The small pieces of enrolment: option bits and their settings, the
// extension table, content document values, thumbnail records, the drive
// kind of a folder.
#include "EnrolTestSupport.h"

#include "catalogue/TextHelpers.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/settings/CSettingsStore.h"
#include "enrol/CExtensionTable.h"
#include "enrol/ContentDocument.h"
#include "enrol/EnrolOptions.h"
#include "enrol/EnrolSettings.h"
#include "enrol/FolderMediaType.h"
#include "platform/storage/MemoryStream.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace orbica::enrol::test {
namespace {

TEST(OptionBitsTest, EncodeDecodeAndSettingsRoundTrip)
{
    struct Case {
        EnrolOptionBoxes boxes;
        uint32_t stored;
    };
    const Case cases[] = {
        {{true, true, true, true, false, false}, 0x7C},
        {{true, false, true, true, false, false}, 0x78},
        {{true, true, true, true, false, true}, 0xFC},
        {{false, false, false, false, true, true}, 0x80},
        {{true, true, true, true, true, false}, 0x3C},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeOptionBits(c.boxes), c.stored);
        EXPECT_EQ(DecodeOptionBits(c.stored), c.boxes) << std::hex << c.stored;
    }
    EXPECT_EQ(ScanBitsFromBoxes({false, true, false, true, false, true}), 0x54u);

    TempFolder folder;
    std::string file = folder.path() + "/orbica.cfg";
    {
        CSettingsStore settings(file, "tester");
        ASSERT_TRUE(settings.Open());
        EXPECT_EQ(LoadStoredOptionBits(settings), DEFAULT_STORED_OPTIONS);
        ASSERT_TRUE(SaveStoredOptionBits(settings, 0x78));
        ASSERT_TRUE(settings.Save());
    }
    CSettingsStore settings(file, "tester");
    ASSERT_TRUE(settings.Open());
    EXPECT_EQ(LoadStoredOptionBits(settings), 0x78u);
    EXPECT_EQ(DecodeOptionBits(LoadStoredOptionBits(settings)), (EnrolOptionBoxes{true, false, true, true, false, false}));
}

TEST(EnrolSettingsTest, StoredEntryGivesItsSettingsBack)
{
    TempFolder tree;
    tree.File("root/a/b/f.txt");
    TestLibrary library;
    EnrolRequest request = PlainRequest(tree.path() + "/root");
    request.typeFilterText = "*.txt";
    request.boxes = {true, false, true, true, false, true};
    request.exceptions.push_back({tree.path() + "/root/a/b", 0x3C});
    uint16_t n = 0;
    ASSERT_EQ(library.Enrol(request, nullptr, nullptr, &n), EnrolResult::Done);
    EnrolSettings settings;
    ASSERT_TRUE(ReadEnrolSettings(library.doc(), library.category(), n, &settings));
    EXPECT_TRUE(settings.hasSettings);
    EXPECT_EQ(settings.optionBits, 0xF8u);
    EXPECT_EQ(settings.typeFilter, "*.txt");
    EXPECT_EQ(settings.folderPath, tree.path() + "/root/");
    ASSERT_EQ(settings.exceptions.size(), 1u);
    EXPECT_EQ(settings.exceptions[0], (SubFolderException{tree.path() + "/root/a/b", 0x3C}));
    EXPECT_FALSE(ReadEnrolSettings(library.doc(), library.category(), 99, &settings));

    // A comment kept as CDATA holding "]]>" is saved as two CDATA sections;
    // both are read back.
    pugi::xml_node entry = library::FindDisc(library.doc(), library.category(), n);
    pugi::xml_node comment = entry.child("f") ? entry.child("f") : entry.append_child("f");
    ASSERT_TRUE(xml::SetText(comment, "x ]]> y & z", true));
    std::string saved;
    ASSERT_FALSE(library.doc().SaveXml(saved));
    CCatalogXmlDoc reloaded;
    ASSERT_FALSE(reloaded.LoadXml(saved));
    ASSERT_TRUE(ReadEnrolSettings(reloaded, library.category(), n, &settings));
    EXPECT_EQ(settings.comment, "x ]]> y & z");
}

TEST(ExtensionTableTest, LookupByLowerCaseExtension)
{
    CExtensionTable table;
    EXPECT_EQ(table.RowCount(), 116u);
    struct Case {
        const char* name;
        bool found;
        FileClass fileClass;
        uint8_t subType;
    };
    const Case cases[] = {
        {"PHOTO.JPG", true, FileClass::Picture, 0}, {"a.tar.gz", true, FileClass::Archive, 3},
        {"x.Z", true, FileClass::Archive, 1},        {"setup.exe", true, FileClass::Executable, 255},
        {"page.phtml", true, FileClass::Document, 1}, {"song.ogm", true, FileClass::Audio, 1},
        {"archive", false, {}, 0},                    {"a.zi", false, {}, 0},
        {"a.1zip", false, {}, 0},                     {"a.", false, {}, 0},
    };
    for (const Case& c : cases) {
        std::string extension;
        GetFileExtensionLower(c.name, extension);
        FileClass fileClass{};
        uint8_t subType = 0;
        ASSERT_EQ(table.Lookup(extension, &fileClass, &subType), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(fileClass, c.fileClass) << c.name;
            EXPECT_EQ(subType, c.subType) << c.name;
        }
    }
    EXPECT_TRUE(IsPictureExtension("png"));
    EXPECT_FALSE(IsPictureExtension("raw"));
    EXPECT_FALSE(IsPictureExtension("rdi"));
    EXPECT_FALSE(IsPictureExtension(""));
}

TEST(ContentDocumentTest, ValueTexts)
{
    EXPECT_EQ(FormatContentTime(0), "0");
    EXPECT_EQ(FormatContentTime(-5), "0");
    EXPECT_EQ(FormatContentTime(0x5E0BE100), "5E0BE100");
    EXPECT_EQ(FormatContentTime(0x1'0000'0001), "100000001") << "no wrap after 2106";
    EXPECT_EQ(FormatHex(0x1'2345'6789ABull), "123456789AB") << "stream offsets beyond 4 GiB";
    EXPECT_EQ(FormatDimension(1600, 1200), "4B00640");
    EXPECT_EQ(FormatDimension(0x12345, 2), "22345");
}

TEST(ContentDocumentTest, ThumbnailRecordsRoundTripAndRefuseDamage)
{
    storage::MemoryStream stream;
    uint64_t first = 99, second = 99;
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
    ASSERT_FALSE(AppendThumbnailRecord(stream, png, &first));
    ASSERT_FALSE(AppendThumbnailRecord(stream, "\xFF\xD8\xFF\xE0jpeg", &second));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 4 + png.size());
    std::string out;
    ASSERT_FALSE(ReadThumbnailRecord(stream, first, out));
    EXPECT_EQ(DetectThumbnailKind(out), ThumbnailKind::Png);
    ASSERT_FALSE(ReadThumbnailRecord(stream, second, out));
    EXPECT_EQ(DetectThumbnailKind(out), ThumbnailKind::Jpeg);
    EXPECT_EQ(DetectThumbnailKind("GIF89a"), ThumbnailKind::Unknown);

    EXPECT_EQ(ReadThumbnailRecord(stream, stream.size() - 2, out).code, ErrorCode::Truncated);
    EXPECT_EQ(ReadThumbnailRecord(stream, stream.size() + 100, out).code, ErrorCode::Truncated);
    storage::MemoryStream damaged;
    ASSERT_FALSE(damaged.write(std::string("\xFF\xFF\xFF\x7F", 4)));
    EXPECT_EQ(ReadThumbnailRecord(damaged, 0, out).code, ErrorCode::Corrupt);
    storage::MemoryStream shortRecord;
    ASSERT_FALSE(shortRecord.write(std::string("\x10\0\0\0abc", 7)));
    EXPECT_EQ(ReadThumbnailRecord(shortRecord, 0, out).code, ErrorCode::Truncated);
}

// A /sys tree in a temporary folder: the device numbers' links lead into
// folders of disks and partitions as the kernel lays them out.
class FolderMediaTypeTest : public ::testing::Test {
protected:
    void Disk(const std::string& numbers, const std::string& disk, const std::string& partition, bool removable)
    {
        std::string diskFolder = m_sys.Folder("devices/x/block/" + disk);
        m_sys.File("devices/x/block/" + disk + "/removable", removable ? "1\n" : "0\n");
        std::string target = diskFolder;
        if (!partition.empty()) {
            target = m_sys.Folder("devices/x/block/" + disk + "/" + partition);
            m_sys.File("devices/x/block/" + disk + "/" + partition + "/partition", "1\n");
        }
        m_sys.Folder("dev/block");
        ASSERT_EQ(symlink(target.c_str(), (m_sys.path() + "/dev/block/" + numbers).c_str()), 0);
    }
    TempFolder m_sys;
};

TEST_F(FolderMediaTypeTest, MountsAreClassifiedByFileSystemAndDevice)
{
    Disk("8:1", "sda", "sda1", false);
    Disk("8:17", "sdb", "sdb1", true);
    Disk("11:0", "sr0", "", true);
    Disk("2:0", "fd0", "", true);
    const std::string mountinfo =
        "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "22 21 0:5 / /proc rw - proc proc rw\n"
        "23 21 0:30 / /tmp rw - tmpfs tmpfs rw\n"
        "24 21 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
        "25 21 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
        "26 21 0:40 / /net/share rw - nfs4 server:/export rw\n"
        "27 21 2:0 / /media/floppy rw - vfat /dev/fd0 rw\n"
        "28 21 0:41 / /srv rw - btrfs /dev/sdc rw\n"
        "garbage line\n"
        "29 21 0:31 / /tmp rw shared:9 master:3 - ramfs none rw\n";
    std::vector<MountEntry> mounts = ParseMountInfo(mountinfo);
    ASSERT_EQ(mounts.size(), 9u);
    EXPECT_EQ(mounts[3].mountPoint, "/media/usb stick");
    struct Case {
        const char* path;
        uint8_t code;
    };
    const Case cases[] = {
        {"/home/user", MEDIA_FIXED_DISK},   {"/proc/1", MEDIA_UNKNOWN},      {"/tmp/x", MEDIA_RAM_DISK},
        {"/media/usb stick/a", MEDIA_REMOVABLE}, {"/media/usb", MEDIA_FIXED_DISK}, {"/media/cd", MEDIA_CDROM},
        {"/net/share/data", MEDIA_NETWORK}, {"/media/floppy", MEDIA_FLOPPY}, {"/srv/data", MEDIA_FIXED_DISK},
    };
    for (const Case& c : cases) {
        const MountEntry* mount = FindMountOf(mounts, c.path);
        ASSERT_NE(mount, nullptr) << c.path;
        EXPECT_EQ(ClassifyMount(*mount, m_sys.path()), c.code) << c.path;
    }
    EXPECT_EQ(FindMountOf(mounts, "/tmp/x")->fsType, "ramfs") << "the later mount lies on top";
}

TEST_F(FolderMediaTypeTest, ThisMachinesMountTableIsRead)
{
    uint8_t code = GetFolderMediaType(std::filesystem::temp_directory_path().string());
    EXPECT_NE(code, MEDIA_UNKNOWN);
    EXPECT_EQ(GetFolderMediaType("/", m_sys.path() + "/missing"), MEDIA_UNKNOWN);
}

} // namespace
} // namespace orbica::enrol::test
