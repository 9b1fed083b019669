// The XML export and its content converter: the output is well-formed and
// holds every file, audio discs carry their fields and tracks, cover files
// stay inside their folder, and every short name maps to its long name.
#include "tests/catalogue/transfer/TransferFixture.h"

#include "catalogue/TextHelpers.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/transfer/CExportContentConverter.h"
#include "catalogue/transfer/CLibraryXmlExport.h"
#include "platform/xml/SaxReader.h"
#include "platform/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace orbica;
using namespace orbica::library;
using namespace orbica::transfer;
using namespace orbica::transfer_test;

namespace {

// The output of a command without its last line break, marked when it failed.
std::string Shell(const std::string& command)
{
    std::string text;
    if (RunCommand(command, &text) != 0)
        text = "FAILED: " + text;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string Tracks(int count)
{
    std::string xml = "<a1 xmlns=\"urn:CDs\" i=\"1\">";
    for (int i = 1; i <= count; ++i)
        xml += "<b><c>Track " + std::to_string(i) + ".cda</c><e>" + std::to_string(75 * (60 + i)) + "</e><f>x</f></b>";
    return xml + "</a1>";
}

class XmlExportTest : public ::testing::Test {
protected:
    TempFolder folder;
    CLibraryFile library;
    int files = 0; // "file" elements the export must hold

    void SetUp() override
    {
        ASSERT_FALSE(library.CreateLibrary(folder.Path("lib.cds")));
        CategoryPath music;
        AddCategory(library.GetCatalogDoc(), "Music & <Co>", "", &music);
        // A folder entry with a hostile picture path and a nested tree.
        AddEntry(library, music, "Data & more",
                 "<a1 xmlns=\"urn:CDs\"><b><c>top.mp3</c><e>5</e></b><a><c>Music</c><a><c>Rock</c>"
                 "<b><c>song.mp3</c><e>9</e><d>3F000000</d><s>Band</s></b></a><a><c>Jazz</c>"
                 "<b><c>tune.wav</c><e>1</e></b></a></a></a1>",
                 "\xFF\xD8\xFFpicture", "<i>D:\\Data</i><u>..\\..\\..\\evil.jpg</u>");
        files += 3;
        AddEntry(library, music, "Hostile too", ContentXml(1, 0), "\x89PNG\r\n\x1A\nx", "<u>/etc/passwd</u>");
        files += 1;
        AddEntry(library, {}, "Album", Tracks(12), {},
                 "<p>1</p><n>12</n><o>3725</o><q>Artist</q><r>Record</r><j>1999</j>");
        files += 12;
        AddEntry(library, {}, "Extra", Tracks(12), {}, "<p>3</p><n>12</n>");
        files += 12;
    }

    std::string Export(XmlExportOptions options, Error* error = nullptr)
    {
        options.outputPath = folder.Path("out.xml");
        CLibraryXmlExport exporter(library.GetCatalogDoc(), library.GetStorage(), options);
        Error result = exporter.Run();
        if (error)
            *error = result;
        return ReadFile(options.outputPath);
    }
};

TEST_F(XmlExportTest, OutputIsWellFormedAndHoldsEveryFile)
{
    std::string xml = Export({});
    const std::string out = folder.Path("out.xml");
    EXPECT_EQ(Shell("xmllint --noout " + out), "");
    EXPECT_EQ(Shell("xmllint --xpath 'count(//file)' " + out), std::to_string(files));
    EXPECT_EQ(Shell("xmllint --xpath 'count(/DIZUVIRURI-XML-EXPORT/*)' " + out), "4");
    // Root entries first with the library's path text, then the category.
    EXPECT_EQ(Shell("xmllint --xpath 'string(/DIZUVIRURI-XML-EXPORT/*[1]/in-category)' " + out), "Library");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//subentry-in-category[1]/in-category)' " + out), "Music & <Co>");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//file[name=\"song.mp3\"]/path)' " + out), "D:\\Data\\Music\\Rock");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//file[name=\"tune.wav\"]/path)' " + out), "D:\\Data\\Music\\Jazz");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//file[name=\"song.mp3\"]/artist)' " + out), "Band");
    // Without cover files the picture's source path is only text.
    EXPECT_EQ(Shell("xmllint --xpath 'string(//subentry-in-category[1]/cover-picture)' " + out), "..\\..\\..\\evil.jpg");
}

// A content stream cut short is written as far as it reads, the file stays
// well-formed, and the export names the stream instead of passing for whole.
TEST_F(XmlExportTest, AContentStreamCutShortIsNamed)
{
    XmlExportOptions options;
    options.outputPath = folder.Path("out.xml");
    {
        CLibraryXmlExport whole(library.GetCatalogDoc(), library.GetStorage(), options);
        ASSERT_FALSE(whole.Run());
        EXPECT_TRUE(whole.unreadableStreams().empty());
    }
    AddEntry(library, {}, "Cut", "<a1 xmlns=\"urn:CDs\"><b><c>first.txt</c><e>1</e></b><b><c>sec", {}, {});
    CLibraryXmlExport exporter(library.GetCatalogDoc(), library.GetStorage(), options);
    ASSERT_FALSE(exporter.Run());
    ASSERT_EQ(exporter.unreadableStreams().size(), 1u);
    const std::string out = folder.Path("out.xml");
    EXPECT_EQ(Shell("xmllint --noout " + out), "");
    EXPECT_EQ(Shell("xmllint --xpath 'count(//file[name=\"first.txt\"])' " + out), "1");
}

TEST_F(XmlExportTest, AudioDiscsCarryTheirFieldsAndTracks)
{
    Export({});
    const std::string out = folder.Path("out.xml");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//cd-audio/length)' " + out), "62:5"); // no leading zeros
    EXPECT_EQ(Shell("xmllint --xpath 'string(//cd-audio/album)' " + out), "Record");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//cd-audio/file[12]/track-number)' " + out), "12");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//cd-audio/file[12]/duration)' " + out), "1:12"); // 5400 frames
    EXPECT_EQ(Shell("xmllint --xpath 'count(//cd-audio/file/*[. = \"x\"])' " + out), "0"); // "f" has no long name
    EXPECT_EQ(Shell("xmllint --xpath 'string(//cd-extra/tracks)' " + out), "11");
    EXPECT_EQ(Shell("xmllint --xpath 'count(//cd-extra/file/track-number)' " + out), "11");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//cd-extra/audiocd-number)' " + out), "2");

    XmlExportOptions noAudio;
    noAudio.includeAudioCds = false;
    noAudio.masks = {"*.mp3"};
    Export(noAudio);
    EXPECT_EQ(Shell("xmllint --xpath 'count(//cd-audio)' " + out), "0");
    EXPECT_EQ(Shell("xmllint --xpath 'count(//cd-extra/audiocd-number)' " + out), "0");
    // The filter keeps the MP3 files of data entries only.
    EXPECT_EQ(Shell("xmllint --xpath 'count(//subentry-in-category/file)' " + out), "3");
    EXPECT_EQ(Shell("xmllint --xpath 'count(//file[name=\"tune.wav\"])' " + out), "0");
}

TEST_F(XmlExportTest, CoverFilesAreNamedAfterStreamsAndStayInTheirFolder)
{
    const std::string covers = folder.Path("covers");
    std::filesystem::create_directories(covers);
    std::ofstream(covers + "/img1-1.jpg") << "someone else's";
    XmlExportOptions options;
    options.coverFolder = covers;
    Export(options);
    const std::string out = folder.Path("out.xml");
    EXPECT_EQ(Shell("xmllint --noout " + out), "");
    EXPECT_EQ(ReadFile(covers + "/img1-1.jpg"), "someone else's");
    EXPECT_EQ(ReadFile(covers + "/img1-1_2.jpg"), "\xFF\xD8\xFFpicture");
    EXPECT_EQ(ReadFile(covers + "/img1-2.png"), "\x89PNG\r\n\x1A\nx");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//subentry-in-category[1]/cover-picture)' " + out), covers + "/img1-1_2.jpg");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(covers), {}), 3);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("evil.jpg")));
}

TEST_F(XmlExportTest, AStoppedExportStillLeavesAWellFormedFile)
{
    const std::string out = folder.Path("out.xml");
    XmlExportOptions options;
    options.outputPath = out;
    CLibraryXmlExport exporter(library.GetCatalogDoc(), library.GetStorage(), options);
    exporter.Stop();
    EXPECT_FALSE(exporter.Run());
    EXPECT_EQ(Shell("xmllint --noout " + out), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("")), {}), 2); // lib.cds, out.xml
}

TEST_F(XmlExportTest, TheOutputNeverReplacesTheLibrary)
{
    ASSERT_FALSE(library.Save());
    const std::string libraryFile = folder.Path("lib.cds");
    const std::string bytes = ReadFile(libraryFile);
    const std::string link = folder.Path("same.xml");
    std::filesystem::create_symlink(libraryFile, link);
    for (const std::string& out : {libraryFile, link, folder.Path("./lib.cds")}) {
        SCOPED_TRACE(out);
        XmlExportOptions options;
        options.outputPath = out;
        options.libraryPath = libraryFile;
        Error error = CLibraryXmlExport(library.GetCatalogDoc(), library.GetStorage(), options).Run();
        EXPECT_EQ(error.code, ErrorCode::AccessDenied) << error.describe();
        EXPECT_EQ(ReadFile(libraryFile), bytes);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::string output;
    EXPECT_NE(RunTool("lib xml-export " + libraryFile + " " + libraryFile, &output), 0) << output;
    EXPECT_EQ(ReadFile(libraryFile), bytes);
}

// The converter's output for one content document, inside a "root" element.
bool Convert(const std::string& content, std::string* output)
{
    orbica::xml::StringXmlSink sink(*output);
    orbica::xml::XmlWriter writer(sink, {false});
    CExportContentConverter converter;
    converter.Init({}, nullptr, &writer);
    writer.startElement("root");
    if (orbica::xml::ParseSax(content, converter))
        return false;
    writer.endElement("root");
    writer.endDocument();
    return true;
}

TEST(ExportContentConverter, EveryShortNameIsWrittenUnderItsLongName)
{
    const auto& table = CExportContentConverter::NameTable();
    ASSERT_EQ(table.size(), 56u);
    std::string content = "<a1 xmlns=\"urn:CDs\"><b><c>all.bin</c>";
    for (const auto& [shortName, longName] : table)
        if (shortName != "b" && shortName != "c")
            content += "<" + std::string(shortName) + ">" + (shortName == "d" ? std::string("0") : "v-" + std::string(shortName)) +
                       "</" + std::string(shortName) + ">";
    for (const char* unnamed : {"f", "i", "y", "a1", "a9", "d7", "d8", "d9", "e0", "e1", "e3"})
        content += std::string("<") + unnamed + ">dropped</" + unnamed + ">";
    content += "</b></a1>";

    std::string output;
    ASSERT_TRUE(Convert(content, &output));
    EXPECT_EQ(output.find("dropped"), std::string::npos) << output;
    for (const auto& [shortName, longName] : table) {
        SCOPED_TRACE(std::string(shortName));
        if (shortName == "b" || shortName == "c")
            continue;
        const std::string element = "<" + std::string(longName) + ">";
        ASSERT_NE(output.find(element), std::string::npos) << output;
        // Dates become ISO times; everything else is copied.
        bool date = shortName == "d" || shortName == "a2" || (shortName >= "d1" && shortName <= "d4");
        if (!date) {
            EXPECT_NE(output.find(element + "v-" + std::string(shortName) + "<"), std::string::npos);
        }
    }
    EXPECT_NE(output.find("<file><name>all.bin</name>"), std::string::npos) << output;
    // A catalogue time (hexadecimal seconds) is written as the ISO time.
    std::string iso;
    FormatDateTime(SystemTimeFromSeconds(0, true), false, iso);
    EXPECT_NE(output.find("<modified-date>" + iso + "</modified-date>"), std::string::npos) << output;
}

// Names keep their blanks and long texts come out whole: a folder and a file
// named with blanks at their ends, a name of 255 undecodable bytes (stored as
// 765 bytes of U+FFFD) and lyrics of 4000 bytes.
TEST(ExportContentConverter, NamesAndLongTextsComeOutAsStored)
{
    std::string replaced;
    for (int i = 0; i < 255; ++i)
        replaced += "\xEF\xBF\xBD";
    const std::string lyrics(4000, 'l');
    const std::string content = "<a1 xmlns=\"urn:CDs\"><a><c>  sp  </c><b><c> lead </c><x>" + lyrics +
                                "</x></b><b><c>" + replaced + "</c></b></a></a1>";
    std::string output;
    ASSERT_TRUE(Convert(content, &output));
    EXPECT_NE(output.find("<file><name> lead </name><path>  sp  </path><lyrics>" + lyrics + "</lyrics></file>"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("<name>" + replaced + "</name>"), std::string::npos) << output;
}

} // namespace
