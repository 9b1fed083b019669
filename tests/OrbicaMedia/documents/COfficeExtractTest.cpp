// Document properties of compound documents written at test time by our
// storage layer (checked against python3-olefile) and of RTF files.
#include "../../platform/propset/PropertySetBuilder.h"
#include "DocumentTestSupport.h"
#include "OrbicaMedia/COfficeExtract.h"
#include "platform/propset/PropertySetReader.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orbica;
using namespace orbica::media::testing;
using orbica::propset::testing::PropertySetBuilder;

namespace {

const std::string FIXTURES =
    orbica::media::testing::ProcessFixtureFolders::Make(std::string(ORBICA_BINARY_DIR) + "/test-fixtures/media-office");

std::string FixturePath(const std::string& name)
{
    std::filesystem::create_directories(FIXTURES);
    return FIXTURES + "/" + name;
}

// A compound document with the given streams in its root storage.
std::string WriteCompoundFile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& streams)
{
    const std::string path = FixturePath(name);
    std::filesystem::remove(path);
    Error error;
    auto file = storage::CompoundFile::Create(path, &error);
    EXPECT_TRUE(file) << error.describe();
    if (!file)
        return path;
    storage::Storage root = file->root();
    for (const auto& [streamName, bytes] : streams) {
        auto stream = root.createStream(streamName, &error);
        EXPECT_TRUE(stream) << error.describe();
        if (stream) {
            EXPECT_TRUE(stream->write(bytes).ok());
        }
    }
    EXPECT_TRUE(file->commit().ok());
    return path;
}

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = FixturePath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string TimeOfUtc(int64_t seconds)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(uint64_t(seconds) & 0xFFFFFFFFu));
    return text;
}

} // namespace

TEST(COfficeExtract, SummaryInformationAgreesWithOlefile)
{
    const uint64_t created = PropertySetBuilder::FileTimeOf(2003, 12, 18, 10, 0, 0);
    const uint64_t saved = PropertySetBuilder::FileTimeOf(2004, 1, 2, 3, 4, 5);
    const uint64_t threeHours = 3ULL * 3600 * 10000000ULL; // an editing time, not a date
    const std::string summary = PropertySetBuilder(propset::FMTID_SUMMARY_INFORMATION)
                                    .codePage(1251)
                                    .lpstr(2, "\xCE\xF2\xF7\xE5\xF2") // "Отчет" in windows-1251
                                    .lpstr(4, "Jane Doe")
                                    .lpstr(5, "report, money")
                                    .lpstr(7, "Normal.dot")
                                    .lpstr(8, "John Roe")
                                    .lpstr(9, "7")
                                    .fileTime(10, threeHours)
                                    .fileTime(11, PropertySetBuilder::FileTimeOf(1950, 6, 1, 12, 0, 0))
                                    .fileTime(12, created)
                                    .fileTime(13, saved)
                                    .i4(14, 12)
                                    .lpstr(18, "Microsoft Word 9.0")
                                    .build();
    const std::string path = WriteCompoundFile("word.doc", {{"WordDocument", std::string(512, 'w')},
                                                            {propset::SUMMARY_INFORMATION_STREAM, summary}});
    char scratch[4096];
    COfficeExtract office(path.c_str(), scratch, sizeof(scratch));
    ASSERT_EQ(office.isValidFormat(), 1);
    const COfficeExtract::tag_OFFICEPROPS* props = office.getOfficefileInfo();
    ASSERT_NE(props, nullptr);

    auto peer = KeyValueLines(RunCommand("/usr/bin/python3 " + SCRIPTS + "/olefile_summary_peer.py " + path));
    EXPECT_EQ(props->title.str(), peer["title"]);
    EXPECT_EQ(props->title.str(), "\u041E\u0442\u0447\u0435\u0442");
    EXPECT_EQ(props->author.str(), peer["author"]);
    EXPECT_EQ(props->keywords.str(), peer["keywords"]);
    EXPECT_EQ(props->templateName.str(), peer["template"]);
    EXPECT_EQ(props->lastAuthor.str(), peer["lastauthor"]);
    EXPECT_EQ(props->appName.str(), peer["appname"]);
    EXPECT_EQ(std::to_string(props->pageCount), peer["pages"]);
    EXPECT_EQ(std::to_string(props->revNumber), peer["revision"]);
    EXPECT_EQ(props->created.str(), TimeOfUtc(std::stoll(peer["created"])));
    EXPECT_EQ(props->created.str(), UtcTimeText(2003, 12, 18, 10, 0, 0));
    EXPECT_EQ(props->lastSaved.str(), UtcTimeText(2004, 1, 2, 3, 4, 5));
    EXPECT_EQ(std::to_string(3 * 3600), peer["edittime"]);
    EXPECT_EQ(props->editTime.str(), "3:00:00");     // a duration, not a date
    EXPECT_EQ(props->lastPrinted.str(), "FFFFFFFF"); // 1900 to 1969: the value -1
    EXPECT_EQ(props->subject.str(), "");
}

TEST(COfficeExtract, LibreOfficeDocumentsAgreeWithOlefile)
{
    const std::string data = SCRIPTS + "/data/";
    char scratch[4096];
    for (const char* name : {"report.doc", "sheet.xls"}) {
        SCOPED_TRACE(name);
        COfficeExtract office((data + name).c_str(), scratch, sizeof(scratch));
        const COfficeExtract::tag_OFFICEPROPS* props = office.getOfficefileInfo();
        ASSERT_NE(props, nullptr);
        auto peer = KeyValueLines(RunCommand("/usr/bin/python3 " + SCRIPTS + "/olefile_summary_peer.py " + data + name));
        EXPECT_EQ(props->title.str(), peer["title"]);
        EXPECT_EQ(props->subject.str(), peer["subject"]);
        EXPECT_EQ(props->author.str(), peer["author"]);
        EXPECT_EQ(props->keywords.str(), peer["keywords"]);
        EXPECT_EQ(props->comments.str(), peer["comments"]);
        EXPECT_EQ(props->lastAuthor.str(), peer["lastauthor"]);
        EXPECT_EQ(std::to_string(props->revNumber), peer["revision"]);
        EXPECT_EQ(props->created.str(), TimeOfUtc(std::stoll(peer["created"])));
        const int64_t seconds = std::stoll(peer["edittime"]);
        char duration[32];
        std::snprintf(duration, sizeof duration, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
        EXPECT_EQ(props->editTime.str(), duration); // time spent editing, not a date
    }
    COfficeExtract sheet((data + "sheet.xls").c_str(), scratch, sizeof(scratch));
    ASSERT_NE(sheet.getOfficefileInfo(), nullptr);
    EXPECT_EQ(sheet.getOfficefileInfo()->title.str(), "Prices \u20AC"); // stored in code page 65001
    EXPECT_EQ(sheet.getOfficefileInfo()->lastSaved.str(), "");         // a zero file time
}

TEST(COfficeExtract, CompoundFilesWithoutUsableProperties)
{
    char scratch[4096];
    const std::string noSet = WriteCompoundFile("noset.xls", {{"Workbook", "x"}});
    const std::string foreignProperties = WriteCompoundFile(
        "other.ppt", {{propset::SUMMARY_INFORMATION_STREAM,
                       PropertySetBuilder(propset::FMTID_SUMMARY_INFORMATION).codePage(1252).i4(19, 1).build()}});
    const std::string wrongTypes = WriteCompoundFile(
        "types.doc", {{propset::SUMMARY_INFORMATION_STREAM,
                       PropertySetBuilder(propset::FMTID_SUMMARY_INFORMATION).i4(2, 5).lpstr(14, "9").build()}});
    const std::string garbage = WriteCompoundFile("garbage.doc", {{propset::SUMMARY_INFORMATION_STREAM, "\xFE\xFF"}});
    for (const std::string& path : {noSet, foreignProperties, wrongTypes, garbage}) {
        COfficeExtract office(path.c_str(), scratch, sizeof(scratch));
        EXPECT_EQ(office.isValidFormat(), 0) << path;
        EXPECT_EQ(office.getOfficefileInfo(), nullptr) << path;
    }
    COfficeExtract::tag_OFFICEPROPS props;
    props.revNumber = 4;
    props.pageCount = 9;
    COfficeExtract::ResetPorps(props);
    EXPECT_EQ(props.revNumber, -1);
    EXPECT_EQ(props.pageCount, 0);
}

TEST(COfficeExtract, RtfInformationGroup)
{
    const std::string info =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\info{\\title Annual report}{\\author Jane\r\nDoe}"
        "{\\operator John}{\\subject Money}{\\keywords a, b}{\\comment note}{\\version7}"
        "{\\creatim\\yr2003\\mo12\\dy18\\hr10\\min5}{\\revtim\\yr2004\\mo1}{\\printim\\yr2004\\mo2\\dy3\\hr4\\min5}"
        "{\\buptim\\yr2001\\mo1\\dy1}{\\edmins62}{\\nofpages3}}\\pard Body\\par}";
    char scratch[4096];
    COfficeExtract office(WriteFile("report.rtf", info).c_str(), scratch, sizeof(scratch));
    ASSERT_EQ(office.isValidFormat(), 1);
    const auto* props = office.getOfficefileInfo();
    EXPECT_EQ(props->title.str(), "Annual report");
    EXPECT_EQ(props->author.str(), "JaneDoe"); // line ends of the RTF source are no text
    EXPECT_EQ(props->lastAuthor.str(), "John");
    EXPECT_EQ(props->subject.str(), "Money");
    EXPECT_EQ(props->keywords.str(), "a, b");
    EXPECT_EQ(props->comments.str(), "note");
    EXPECT_EQ(props->revNumber, 7);
    EXPECT_EQ(props->pageCount, 3);
    EXPECT_EQ(props->created.str(), LocalTimeText(2003, 12, 18, 10, 5, 0));
    // \revtim is the last save (day 4, hour 0 kept from the start values);
    // \edmins the editing time; \buptim, the backup time, has no field.
    EXPECT_EQ(props->lastSaved.str(), LocalTimeText(2004, 1, 4, 0, 0, 0));
    EXPECT_EQ(props->lastPrinted.str(), LocalTimeText(2004, 2, 3, 4, 5, 0));
    EXPECT_EQ(props->editTime.str(), "1:02:00");
}

TEST(COfficeExtract, RtfEscapesInTheDocumentsCodePage)
{
    struct Case {
        const char* what;
        std::string rtf;
        std::string title;
        std::string author;
    };
    const Case cases[] = {
        {"Unicode with fallbacks, hex bytes, escaped symbols",
         "{\\rtf1\\ansi\\ansicpg1252{\\info{\\title Caf\\u233\\'e9 \\u8364\\'80 \\'c0 report}"
         "{\\author Back\\\\slash \\{x\\}}}}",
         "Caf\u00E9 \u20AC \u00C0 report", "Back\\slash {x}"},
        {"declared windows-1251", "{\\rtf1\\ansi\\ansicpg1251{\\info{\\title \\'cf\\'f0\\'e8}}}",
         "\u041F\u0440\u0438", ""},
        {"two fallback characters", "{\\rtf1{\\info{\\title \\uc2\\u20013??x\\tab y}}}", "\u4E2Dx\ty", ""},
        // LibreOffice: an 8-bit copy in \upr and the Unicode one in \*\ud.
        {"the Unicode copy of a title", "{\\rtf1\\ansi\\ansicpg1252{\\info{\\upr{\\title ????}{\\*\\ud{\\title "
         "\\u1047\\'3f\\u1072\\'3f\\u1075\\'3f.}}}{\\upr{\\author ??}{\\*\\ud{\\author \\u1071\\'3f\\u1103\\'3f}}}}}",
         "\u0417\u0430\u0433.", "\u042F\u044F"},
    };
    char scratch[4096];
    for (const Case& c : cases) {
        COfficeExtract office(WriteFile("escapes.rtf", c.rtf).c_str(), scratch, sizeof(scratch));
        ASSERT_NE(office.getOfficefileInfo(), nullptr) << c.what;
        EXPECT_EQ(office.getOfficefileInfo()->title.str(), c.title) << c.what;
        EXPECT_EQ(office.getOfficefileInfo()->author.str(), c.author) << c.what;
    }
}

TEST(COfficeExtract, RtfWrittenByLibreOffice)
{
    char scratch[4096];
    COfficeExtract office((SCRIPTS + "/data/report.rtf").c_str(), scratch, sizeof(scratch));
    ASSERT_NE(office.getOfficefileInfo(), nullptr);
    const auto* props = office.getOfficefileInfo();
    EXPECT_EQ(props->title.str(), "Annual report");
    EXPECT_EQ(props->author.str(), "Jane Doe");
    EXPECT_EQ(props->comments.str(), "Figures of the year"); // \doccomm
    EXPECT_EQ(props->created.str(), LocalTimeText(2003, 12, 18, 10, 0, 0));
    EXPECT_EQ(props->lastSaved.str(), LocalTimeText(2004, 1, 2, 3, 4, 0)); // \revtim
    EXPECT_EQ(props->lastPrinted.str(), ""); // \yr0: never printed
}

TEST(COfficeExtract, RtfChunksAndFailures)
{
    // With a 64-byte buffer each chunk is 62 bytes: "\info" across the first
    // boundary is still found; one past the tenth chunk is not.
    const std::string head = "{\\rtf1";
    const std::string group = "{\\info{\\title Found}}}";
    char small[64];
    {
        const std::string straddling = head + std::string(59 - head.size(), ' ') + group;
        COfficeExtract office(WriteFile("straddle.rtf", straddling).c_str(), small, sizeof(small));
        ASSERT_EQ(office.isValidFormat(), 1);
        EXPECT_EQ(office.getOfficefileInfo()->title.str(), "Found");
    }
    {
        const std::string late = head + std::string(62 * 10 - head.size(), ' ') + group;
        COfficeExtract office(WriteFile("late.rtf", late).c_str(), small, sizeof(small));
        EXPECT_EQ(office.isValidFormat(), 0);
    }
    char scratch[4096];
    const std::string plain = WriteFile("plain.txt", "Just some text {\\info{\\title No}}");
    const std::string noInfo = WriteFile("noinfo.rtf", "{\\rtf1\\ansi Body}");
    const std::string emptyInfo = WriteFile("emptyinfo.rtf", "{\\rtf1{\\info}}");
    for (const std::string& path : {plain, noInfo, emptyInfo, FixturePath("missing.rtf")}) {
        COfficeExtract office(path.c_str(), scratch, sizeof(scratch));
        EXPECT_EQ(office.isValidFormat(), 0) << path;
    }
    // A year far outside any calendar is no time (and no overflow).
    {
        COfficeExtract office(WriteFile("hugeyear.rtf", "{\\rtf1{\\info{\\title T}{\\printim\\yr-99999999999\\mo1}}}").c_str(),
                              scratch, sizeof(scratch));
        ASSERT_NE(office.getOfficefileInfo(), nullptr);
        EXPECT_EQ(office.getOfficefileInfo()->lastPrinted.str(), "");
    }
    COfficeExtract noScratch(noInfo.c_str(), nullptr, 0);
    EXPECT_EQ(noScratch.isValidFormat(), 0);
}
