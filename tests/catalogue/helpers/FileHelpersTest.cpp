#include "catalogue/COwningPtrArray.h"
#include "catalogue/FileHelpers.h"
#include "catalogue/HResult.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/helpers-test-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

private:
    std::string m_path;
};

std::string g_caption;
std::string g_text;
void CaptureMessage(std::string_view caption, std::string_view text)
{
    g_caption = caption;
    g_text = text;
}

struct Counted {
    explicit Counted(int* counter) : m_counter(counter) {}
    virtual ~Counted() { ++*m_counter; }
    int* m_counter;
};

} // namespace

TEST(HelpersSystem, VersionTests)
{
    struct Case {
        uint32_t platform, major, minor;
        bool expected;
    };
    const Case cases[] = {
        {OSVersionInfo::PLATFORM_WIN32_NT, 5, 0, false},     {OSVersionInfo::PLATFORM_WIN32_NT, 5, 1, true},
        {OSVersionInfo::PLATFORM_WIN32_NT, 5, 2, true},      {OSVersionInfo::PLATFORM_WIN32_NT, 6, 0, true},
        {OSVersionInfo::PLATFORM_WIN32_NT, 10, 0, true},     {OSVersionInfo::PLATFORM_WIN32_NT, 4, 90, false},
        {OSVersionInfo::PLATFORM_WIN32_WINDOWS, 5, 1, false}, {OSVersionInfo::PLATFORM_WIN32_WINDOWS, 4, 10, false},
    };
    for (const Case& c : cases) {
        OSVersionInfo version;
        version.platformId = c.platform;
        version.majorVersion = c.major;
        version.minorVersion = c.minor;
        EXPECT_EQ(IsWindowsXPOrLater(version), c.expected) << c.platform << " " << c.major << "." << c.minor;
    }
    OSVersionInfo own;
    ASSERT_TRUE(GetOSVersionInfo(&own));
    EXPECT_EQ(own.platformId, OSVersionInfo::PLATFORM_WIN32_NT);
    EXPECT_TRUE(IsWindowsXPOrLater());

    EXPECT_EQ(GetDllVersion(VERSION_MODULE_PATH), (3u << 16) | 14u);
    EXPECT_EQ(GetDllVersion("libm.so.6"), 0u); // loads, but exports no DllGetVersion
    EXPECT_EQ(GetDllVersion("/no/such/library.so"), 0u);
}

TEST(HelpersFiles, ExistsAndTemporaryNames)
{
    TempFolder folder;
    folder.write("song.mp3", "x");
    ASSERT_EQ(symlink("/no/such/target", folder.file("dangling").c_str()), 0);
    EXPECT_TRUE(FileExists(folder.file("song.mp3")));
    EXPECT_TRUE(FileExists(folder.path()));         // a folder is found as itself
    EXPECT_TRUE(FileExists(folder.path() + "/"));
    EXPECT_TRUE(FileExists(folder.file("dangling"))); // the name exists
    EXPECT_FALSE(FileExists(folder.file("song.ogg")));
    EXPECT_TRUE(FileExists(folder.file("*.mp3")));
    EXPECT_TRUE(FileExists(folder.file("s?ng.*")));
    EXPECT_FALSE(FileExists(folder.file("*.ogg")));
    EXPECT_FALSE(FileExists(""));

    setenv("TMPDIR", folder.path().c_str(), 1);
    std::string name;
    ASSERT_TRUE(MakeTempFileName(name, "lib", 0));
    EXPECT_EQ(name.rfind(folder.path() + "/lib", 0), 0u);
    EXPECT_EQ(std::filesystem::file_size(name), 0u); // created, empty
    std::string second;
    ASSERT_TRUE(MakeTempFileName(second, "lib", 0));
    EXPECT_NE(second, name);

    ASSERT_TRUE(MakeTempFileName(name, "exp", 0x1A2));
    EXPECT_EQ(name, folder.file("exp1A2.tmp"));
    EXPECT_FALSE(std::filesystem::exists(name)); // only a name
    orbica::Error error;
    EXPECT_FALSE(MakeTempFileName(name, "../x", 0, &error));
    EXPECT_EQ(error.code, orbica::ErrorCode::InvalidArgument);
    unsetenv("TMPDIR");
}

TEST(HelpersFiles, CdaResourcesAndVolumes)
{
    EXPECT_TRUE(IsCdaEntry("Track 1", "cda"));
    EXPECT_FALSE(IsCdaEntry("Track 1.cda", "cda"));
    EXPECT_FALSE(IsCdaEntry("Track 1", "CDA"));
    EXPECT_FALSE(IsCdaEntry("Track 1", "mp3"));

    TempFolder folder;
    folder.write("page.html", "<html/>");
    folder.write("empty.bin", "");
    std::string bytes = "stale";
    EXPECT_TRUE(LoadResourceToStream("page.html", "HTML", bytes, folder.path()));
    EXPECT_EQ(bytes, "<html/>");
    EXPECT_FALSE(LoadResourceToStream("empty.bin", "RCDATA", bytes, folder.path()));
    EXPECT_FALSE(LoadResourceToStream("missing.html", "HTML", bytes, folder.path()));
    EXPECT_EQ(bytes, "");
    const std::string inside = std::filesystem::path(folder.path()).filename().string();
    EXPECT_FALSE(LoadResourceToStream("../" + inside + "/page.html", "HTML", bytes, folder.path()));
    EXPECT_FALSE(LoadResourceToStream("/etc/passwd", "HTML", bytes, folder.path()));

    std::string label = "stale";
    EXPECT_FALSE(QueryDriveVolumeLabel("/no/such/drive", &label));
    EXPECT_EQ(label, "");
    EXPECT_EQ(GetDriveVolumeLabel(label, "/no/such/drive"), "");
    EXPECT_TRUE(QueryDriveVolumeLabel("/", nullptr));
}

TEST(HelpersErrors, FormatAndShow)
{
    using namespace orbica::hresult;
    const std::pair<int32_t, const char*> cases[] = {
        {STG_E_FILENOTFOUND, "0x80030002: The file was not found.\n"},
        {E_OUTOFMEMORY, "0x8007000e: There is not enough memory to complete the operation.\n"},
        {S_OK, "0: The operation completed successfully.\n"},
        {2, "0x2: No such file or directory\n"},
        {static_cast<int32_t>(0x8badf00d), "0x8badf00d: Unknown error\n"},
    };
    std::string out;
    for (const auto& [code, expected] : cases) {
        FormatHResult(code, out);
        EXPECT_EQ(out, expected);
    }
    EXPECT_EQ(FromError(orbica::Error()), S_OK);
    EXPECT_EQ(FromError(orbica::Error(orbica::ErrorCode::NotFound, "x")), STG_E_FILENOTFOUND);
    EXPECT_TRUE(Failed(FromError(orbica::Error(orbica::ErrorCode::Corrupt, "x"))));

    SetMessageSink(CaptureMessage);
    ShowHResultError(E_OUTOFMEMORY);
    EXPECT_EQ(g_caption, "Error");
    EXPECT_EQ(g_text, "0x8007000e: There is not enough memory to complete the operation.\n");
    SetMessageSink(nullptr);
}

TEST(HelpersOwningArray, OwnsItsElements)
{
    int deleted = 0;
    {
        COwningPtrArray<Counted> array;
        EXPECT_EQ(array.Add(new Counted(&deleted)), 1);
        EXPECT_EQ(array.Add(static_cast<Counted*>(nullptr)), 2);
        EXPECT_EQ(array.Add(std::make_unique<Counted>(&deleted)), 3);
        EXPECT_EQ(array.GetAt(1), nullptr);
        EXPECT_EQ(array.GetAt(0)->m_counter, &deleted);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 2);
}
