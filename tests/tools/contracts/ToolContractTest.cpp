// The orbica-tool command forms that scripts are written against, each run
// as written (its options, its positional words, its error paths) over a
// small library made by the tool itself from real files. A change that
// renames an option, reorders the words, or changes what a form prints or
// how it exits fails here.
//
// The rows run in order, as the steps of one script: later rows use what
// earlier ones made.
#include "CddbServerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orbica::drives::test::CannedAnswer;
using orbica::drives::test::CddbServerFixture;

// One command form and what it must do. Rows are written as plain lists, so a row may stop after
// status: an empty out or err is found in any text and checks nothing, while "=" alone demands
// that standard output is empty.
struct ContractRow {
    const char* label;
    const char* command; // a shell line; {tool}, {lib}, {tree}, {drives}, {cddb} are filled in
    int status;
    const char* out = "";  // "=text": the whole standard output; else a text it holds
    const char* err = "";  // a text standard error holds
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes missing parent folders first. The stream is a temporary, so it is closed at the end of the
// statement and a shell command started afterwards sees the whole file.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Wraps text so that the shell takes spaces and special characters literally. Nothing is escaped,
// so the text must hold no single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

void Put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}
// Low half first, as BMP fields need, so the four bytes run from lowest to highest: 2835, which is
// 0x0B13, becomes 13 0B 00 00.
void Put32(std::string& out, uint32_t value)
{
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

// A 4 x 2 picture, 24 bits per pixel.
std::string SmallBmp()
{
    // Two rows of four pixels with three bytes each. A row is 12 bytes, already a multiple of four
    // as BMP rows must be, so no padding is needed; another width could need it.
    const std::string pixels(4 * 3 * 2, '\x40');
    std::string bmp = "BM";
    Put32(bmp, static_cast<uint32_t>(54 + pixels.size()));
    Put32(bmp, 0);
    Put32(bmp, 54);
    Put32(bmp, 40);
    Put32(bmp, 4);
    Put32(bmp, 2);
    Put16(bmp, 1);
    Put16(bmp, 24);
    Put32(bmp, 0);
    Put32(bmp, static_cast<uint32_t>(pixels.size()));
    Put32(bmp, 2835);
    Put32(bmp, 2835);
    Put32(bmp, 0);
    Put32(bmp, 0);
    return bmp + pixels;
}

// Plays a CDDB server: picks a reply by looking for pieces of the request, in which spaces arrive
// as plus signs. An unrecognised command gets a 500 reply, so a request in another form ends in an
// error rather than in a plausible answer.
CannedAnswer AnswerCddb(const std::string& request)
{
    std::string body;
    // The read of one known disc has to be tested before the general read; in the other order
    // every read would get the 401 reply that the "cddb error code" row wants for deadbeef. The
    // query branch ignores the disc id: a disc whose own id is 2303c004 is still offered entry
    // 020aa801.
    if (request.find("cmd=cddb+read+rock+020aa801") != std::string::npos)
        body = "210 rock 020aa801 CD database entry follows (until terminating `.')\r\n# xmcd\r\nDISCID=020aa801\r\n"
               "DTITLE=Band / Record\r\nTTITLE0=First\r\nTTITLE1=Second\r\nTTITLE2=Third\r\nTTITLE3=Fourth\r\n.\r\n";
    else if (request.find("cmd=cddb+read") != std::string::npos)
        body = "401 rock deadbeef No such CD entry in database\r\n";
    else if (request.find("cmd=cddb+query") != std::string::npos)
        body = "200 rock 020aa801 Band / Record\r\n";
    else if (request.find("cmd=sites") != std::string::npos)
        body = "210 OK, site information follows (until terminating `.')\r\n"
               "http://cddb.example 80 /~cddb/cddb.cgi N000.00 W000.00 Somewhere\r\n.\r\n";
    else
        body = "500 Unrecognized command\r\n";
    return CannedAnswer {CddbServerFixture::HttpAnswer(body)};
}

// Prepares a work folder, fills it with sample files, and runs rows of shell commands in it.
// MakeTree has to come before Run, because the commands catalogue and read the files it makes;
// Fill turns each row's placeholders into real values just before the row runs.
class ToolContract : public testing::Test {
protected:
    void SetUp() override
    {
        // ORBICA_BIN_DIR points the test at tools kept elsewhere; without it the build folder's
        // are used. The path must be absolute, because Run changes folder before it starts the
        // tool.
        const char* bin = std::getenv("ORBICA_BIN_DIR");
        m_bin = bin ? bin : ORBICA_BINARY_DIR "/bin";
        m_folder = fs::temp_directory_path() / ("orbica-contract-" + std::to_string(::getpid()));
        // Files left by an earlier process with the same id could upset the rows, which expect for
        // instance the first new category to be number 1.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

    // The tree the library is made of: pictures, audio, documents, an archive.
    void MakeTree()
    {
        const fs::path tree = m_folder / "tree";
        WriteFile(tree / "pics" / "p.bmp", SmallBmp());
        // Lies outside the tree, so the library holds only the PDF made from it. The pdfmark line
        // carries the title that the "media pdf" row reads back.
        WriteFile(m_folder / "doc.ps", "[ /Title (Contract) /DOCINFO pdfmark\n"
                                        "/Times-Roman findfont 12 scalefont setfont 72 700 moveto (x) show showpage\n");
        WriteFile(tree / "docs" / "page.html",
                  "<html><head><title>Contract page</title></head><body>text</body></html>");
        WriteFile(tree / "zipped" / "b.txt", "world\n");
        WriteFile(tree / "zipped" / "inner" / "a.txt", "hello\n");
        fs::create_directories(tree / "music");
        const std::string music = (tree / "music").string();
        // One-second tones with tags that later rows read back: title, artist and track 3 from the
        // MP3, the title from the Ogg file. The music folder had to exist first, since ffmpeg does
        // not create it.
        ASSERT_TRUE(Shell("ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=1 -id3v2_version 3 "
                          "-metadata title=Tone -metadata artist=Player -metadata track=3 -y " +
                          Quote(music + "/tone.mp3") +
                          " && ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=1 -c:a libvorbis "
                          "-metadata title=Vorbis -y " +
                          Quote(music + "/tone.ogg")))
            << "ffmpeg is installed by scripts/setup-deps.sh";
        ASSERT_TRUE(Shell("ps2pdf " + Quote((m_folder / "doc.ps").string()) + " " + Quote((tree / "docs" / "doc.pdf").string())))
            << "ghostscript is installed by scripts/setup-deps.sh";
        // Runs inside the folder so that the names in the archive are "b.txt" and "inner/a.txt"
        // with nothing before them. The second zip call takes an archive comment from standard
        // input. "docs" exists by now because page.html was written there.
        ASSERT_TRUE(Shell("cd " + Quote((tree / "zipped").string()) + " && zip -qr ../docs/pack.zip . && echo note | zip -qz ../docs/pack.zip"))
            << "zip is installed by scripts/setup-deps.sh";
        // Without the loose copies, a.txt exists only inside pack.zip, so the search row that
        // finds it proves that archive contents are searched.
        fs::remove_all(tree / "zipped");
    }

    std::string Fill(std::string command, const std::string& cddb) const
    {
        // {lib} is a bare file name because each row starts in the work folder. A quoted value
        // still joins what follows it: {tree}/pics/p.bmp becomes a quoted folder with /pics/p.bmp
        // behind it, which the shell reads as one word.
        const std::pair<const char*, std::string> names[] = {
            {"{tool}", Quote(m_bin + "/orbica-tool")},
            {"{lib}", "lib.cds"},
            {"{tree}", Quote((m_folder / "tree").string())},
            {"{drives}", Quote(std::string(ORBICA_TEST_DATA_DIR) + "/drives")},
            {"{cddb}", cddb},
        };
        // A name may occur more than once, as {tool} does in rows that chain two commands. The
        // search resumes behind the inserted value, so a value that itself held the placeholder
        // could not keep the loop going.
        for (const auto& [name, value] : names)
            for (size_t at = command.find(name); at != std::string::npos; at = command.find(name, at + value.size()))
                command.replace(at, std::string(name).size(), value);
        return command;
    }

    // Runs the rows in order and goes on after a failed one, since every check is an EXPECT. A
    // failed row may therefore take down later rows that need its files, so the first failure is
    // the one to look at.
    void Run(const std::vector<ContractRow>& rows, const std::string& cddb)
    {
        for (const ContractRow& row : rows) {
            SCOPED_TRACE(std::string(row.label) + ": " + row.command);
            // The brackets put the whole row into one subshell, so the redirections cover all of
            // its commands, and the output files are opened in the work folder even if the row
            // itself changes folder. Input comes from /dev/null, so a tool that reads standard
            // input outside a pipe gets its end at once and does not wait.
            const std::string command = "cd " + Quote(m_folder.string()) + " && ( " + Fill(row.command, cddb) +
                                        " ) >out.txt 2>err.txt </dev/null";
            const int status = std::system(command.c_str());
            const std::string out = ReadFile(m_folder / "out.txt"), err = ReadFile(m_folder / "err.txt");
            // system returns a wait status, not the exit code, so an exit with 2 has to be
            // unpacked before it is compared. A shell ended by a signal counts as -1, which no row
            // expects.
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.status) << out << err;
            const std::string expected = row.out;
            // With "=1/1\n" the output must be exactly that line, while "folders: 2\n" may stand
            // anywhere in it.
            if (!expected.empty() && expected[0] == '=') {
                EXPECT_EQ(out, expected.substr(1)) << err;
            } else {
                EXPECT_NE(out.find(expected), std::string::npos) << out << err;
            }
            EXPECT_NE(err.find(row.err), std::string::npos) << err;
            // Holds for failing rows that name no error text too, such as "archive not one": a
            // non-zero exit with an empty standard error fails the test.
            if (row.status != 0) {
                EXPECT_FALSE(err.empty()) << "a failure says why";
            }
        }
    }

    std::string m_bin;
    fs::path m_folder;
};

// Positions in the rows name categories by slashes and an entry by a colon. Categories and entries
// under one parent share one count: Sub is 1/1, so the first folder added to category 1 becomes
// 1:2. In the moves at the end, category 2 already has Disc as 2:1; Sub arrives as 2/2 and Tree as
// 2:3.
TEST_F(ToolContract, EveryFormRunsAsWritten)
{
    MakeTree();
    // Has to live until Run returns, since the cddb and add-disc rows talk to it.
    CddbServerFixture server(AnswerCddb);
    const std::string cddb = server.url();
    // RTF output is tested only when this library lies beside the tool.
    const bool haveRtf = fs::exists(m_bin + "/libDocforge.so");

    // The order matters: the storage rows rename S1 to S2, delete it and then expect it missing,
    // and all.cds is exported before the import, so the last rows find it without the imported
    // entries. The relative FOLDER row moves to / before it asks for the playlist, so the folder
    // must be found from elsewhere. The "damaged catalogue kept" row joins with a semicolon, so
    // cmp alone decides the status: the refused addcat must leave the file byte for byte the same.
    std::vector<ContractRow> rows = {
        // Usage: --help prints it and runs nothing; no words print it and fail.
        {"help", "{tool} lib add-folder --help", 0,
         "lib add-folder FILE CATEGORY FOLDER --label TEXT [--depth N] [--thumbs] [--audio] [--docs] [--archives] "
         "[--masks \"*.mp3;*.jpg\" [--exclude]]"},
        {"no words", "{tool} browse", 2, "", "usage: orbica-tool browse category"},
        {"no command", "{tool}", 2, "", "orbica-tool search FILE TEXT"},
        {"unknown option", "{tool} lib tree {lib} --frob", 2, "", "unknown option"},

        // The library and its tree.
        {"lib new", "{tool} lib new {lib}", 0, "="},
        {"lib addcat root \"\"", "{tool} lib addcat {lib} '' Music", 0, "=1\n"},
        {"lib addcat root /", "{tool} lib addcat {lib} / Discs", 0, "=2\n"},
        {"lib addcat below", "{tool} lib addcat {lib} 1 Sub", 0, "=1/1\n"},
        {"lib add-folder every option",
         "{tool} lib add-folder {lib} 1 {tree} --label Tree --depth 3 --thumbs --audio --docs --archives", 0,
         "=1:2\n"},
        {"lib add-folder masks", "{tool} lib add-folder {lib} 1/1 {tree} --label Masked --masks '*.mp3;*.bmp' --exclude",
         0, "=1/1:1\n"},
        {"lib add-folder relative FOLDER",
         "{tool} lib new rel.cds && {tool} lib add-folder rel.cds / tree/music --label Rel --audio && D=$PWD && cd / && "
         "{tool} playlist \"$D/rel.cds\" :1 / --asx \"$D/rel.asx\"",
         0, "1\t3\tTone\t"},
        {"lib add-folder unknown category", "{tool} lib add-folder {lib} 9 {tree} --label X", 1, "", "does not exist"},
        {"lib tree", "{tool} lib tree {lib}", 0,
         "=1\tcategory\tMusic\n1/1\tcategory\tSub\n1/1:1\tentry\tMasked\n1:2\tentry\tTree\n2\tcategory\tDiscs\n"},
        {"lib totals", "{tool} lib totals {lib}", 0, "folders: 2\n"},
        {"lib totals POS", "{tool} lib totals {lib} 1/1", 0, "folders: 1\n"},
        {"lib totals unknown POS", "{tool} lib totals {lib} 9", 1, "", "does not exist"},
        {"lib streams", "{tool} lib streams {lib} 1:2", 0, "col1-2.xml\n"},
        {"lib streams unknown POS", "{tool} lib streams {lib} 1:9", 1, "", "does not exist"},
        {"lib content", "{tool} lib content {lib} 1:2", 0, "<c>tone.mp3</c>"},
        {"lib content --part", "{tool} lib content {lib} 1:2 --part 1", 1, "", "col1-2-1"},
        {"lib tree missing file", "{tool} lib tree missing.cds", 1, "", "missing.cds"},

        // Readers of single files.
        {"picture", "{tool} picture {tree}/pics/p.bmp", 0, "=width: 4\nheight: 2\nbits per pixel: 24\n"},
        {"picture EXIF",
         "convert -size 32x24 xc:green ex.jpg && exiftool -q -overwrite_original -Make=Maker -Model=M1 ex.jpg && "
         "{tool} picture ex.jpg",
         0, "width: 32\nheight: 24\nbits per pixel: 24\ncamera maker: Maker\ncamera model: M1\n"},
        {"picture missing", "{tool} picture missing.png", 1, "", "No such file"},
        {"media mp3", "{tool} media {tree}/music/tone.mp3", 0, "title: Tone\nartist: Player\n"},
        {"media --type", "{tool} media {tree}/music/tone.ogg --type 1", 0, "title: Vorbis\n"},
        {"media wrong --type", "{tool} media {tree}/music/tone.ogg --type 0", 1},
        {"media pdf", "{tool} media {tree}/docs/doc.pdf", 0, "title: Contract\n"},
        {"media html", "{tool} media {tree}/docs/page.html", 0, "title: Contract page\n"},
        {"media missing", "{tool} media missing.mp3", 1, "", "No such file"},
        {"archive", "{tool} archive {tree}/docs/pack.zip", 0, "<f>b.txt</f>"},
        {"archive --type --levels", "{tool} archive {tree}/docs/pack.zip --type 1 --levels 2", 0, "<b>/docs/pack.zip</b>"},
        {"archive --record", "{tool} archive {tree}/docs/pack.zip --record rec.bin && test -s rec.bin", 0, "="},
        {"archive not one", "{tool} archive {tree}/docs/doc.pdf --type 1", 1},

        // Search.
        {"search", "{tool} search {lib} tone.mp3", 0, "=1\t2\t2\t-\tmusic/tone.mp3\n"},
        {"search every option",
         "{tool} search {lib} tone.mp3 --case --exact --in 1 --from 2000-01-01 --to 2099-12-31 --min-kb 0 --max-kb 100 "
         "--scope 1",
         0, "=1\t2\t2\t-\tmusic/tone.mp3\n"},
        {"search archive hit", "{tool} search {lib} a.txt --scope 1", 0, "1\t2\t5\tarchive\tinner/a.txt\t"},
        {"search unknown scope", "{tool} search {lib} tone --scope 9", 1, "", "does not exist"},
        {"search empty text", "{tool} search {lib} ''", 1},

        // The panes.
        {"browse category", "{tool} browse category {lib} 1", 0, "2\tTree\t"},
        {"browse category POS", "{tool} browse category {lib} 1/1", 0, "1\tMasked\t"},
        {"browse category older POS", "{tool} browse category {lib} 1-1", 0, "1\tMasked\t"},
        {"browse category root", "{tool} browse category {lib} /", 0, "=category\t\n"},
        {"browse category unknown POS", "{tool} browse category {lib} 9", 1},
        {"browse thumbs", "{tool} browse thumbs {lib} 1:2 pics", 0, "p.bmp\t"},
        {"browse thumbs unknown POS", "{tool} browse thumbs {lib} 1:9 pics", 1, "", "1:9"},
        {"browse archive", "{tool} browse archive {lib} 1:2 docs/pack.zip", 0, "file\tb.txt\t6\t"},
        {"browse archive INNER", "{tool} browse archive {lib} 1:2 docs/pack.zip inner", 0, "file\ta.txt\t6\t"},
        {"props", "{tool} props {lib} 1:2", 0, "page=prop_folder\n"},
        {"props --set", "{tool} props {lib} 1:2 --set comment=Hello", 0, "comment=Hello\n"},
        {"props --set refused", "{tool} props {lib} 1:2 --set label=Other", 1, "", "label"},
        {"props unknown POS", "{tool} props {lib} 9:9", 1},
        {"playlist", "{tool} playlist {lib} 1:2 music --shuffle 7 && test -s playlist.asx", 0, "Tone\t"},

        // Drives and CDDB.
        {"drive list", "{tool} drive list", 0},
        {"drive --fake info", "{tool} drive --fake {drives}/data.json info", 0, "label=BACKUP 2004\n"},
        {"drive toc", "{tool} drive --fake {drives}/audio-no-isrc.json toc", 0, "leadout=72150\n"},
        {"drive cdtext", "{tool} drive --fake {drives}/audio-no-isrc.json cdtext", 0, "packs="},
        {"drive discid", "{tool} drive --fake {drives}/audio-no-isrc.json discid", 0, "discid=2303c004\n"},
        {"drive lock", "{tool} drive --fake {drives}/data.json lock", 0, "=locked=1\n"},
        {"drive unlock", "{tool} drive --fake {drives}/data.json unlock", 0, "=locked=0\n"},
        {"drive eject", "{tool} drive --fake {drives}/data.json eject", 0, "=tray_open=1\n"},
        {"drive load", "{tool} drive --fake {drives}/data.json load", 0, "=tray_open=0\n"},
        {"drive --replay", "{tool} drive --fake {drives}/data.json --record d.dump toc >/dev/null && "
                           "{tool} drive --replay d.dump toc", 0, "leadout=270000\n"},
        {"drive --device", "{tool} drive --device /dev/orbica-no-drive info", 1, "", "/dev/orbica-no-drive"},
        {"drive missing model", "{tool} drive --fake missing.json info", 1, "", "missing.json"},
        {"cddb query", "{tool} cddb --server {cddb} query 020aa801 1 150 2730", 0, "=200 rock 020aa801 Band / Record\n"},
        {"cddb read", "{tool} cddb --server {cddb} read rock 020aa801", 0, "DTITLE=Band / Record\n"},
        {"cddb sites", "{tool} cddb --server {cddb} sites", 0, "http://cddb.example 80"},
        {"cddb --proxy", "{tool} cddb --proxy {cddb} --server http://cddb.example/~cddb/cddb.cgi sites", 0,
         "http://cddb.example 80"},
        {"cddb error code", "{tool} cddb --server {cddb} read rock deadbeef", 1, "401"},
        {"lib add-disc", "{tool} lib add-disc {lib} 2 --fake {drives}/audio-no-isrc.json --label Disc --cddb {cddb} --options 7C",
         0, "=2:1\n"},
        {"lib content of the disc", "{tool} lib content {lib} 2:1", 0, "<c>First</c>"},

        // Transfer.
        {"lib export", "{tool} lib export {lib} 2 part.cds && {tool} lib tree part.cds", 0, "1:1\tentry\tDisc\n"},
        {"lib export-all", "{tool} lib export-all {lib} all.cds && {tool} lib tree all.cds", 0, "1:2\tentry\tTree\n"},
        {"lib import --answers", "{tool} lib import {lib} part.cds --answers merge,rename:Again,stop", 0,
         "conflict category Discs\nconflict entry Disc\n"},
        {"lib xml-export", "mkdir -p covers && {tool} lib xml-export {lib} out.xml --covers covers --masks '*.mp3;*.jpg'",
         0, "written to out.xml"},

        // Report.
        {"report",
         "{tool} report {lib} --title Shelf --levels category,file-structure,summary --fields category=name "
         "--sort file-structure=cd-name:desc category=name --xml r.xml --html r.html && test -s r.xml && test -s r.html",
         0, "="},
        {"report to standard output", "{tool} report {lib}", 0, "<report"},
        {"report missing", "{tool} report missing.cds", 1, "", "missing.cds"},

        // Settings, storage and the codec.
        {"settings set", "{tool} settings set s.cfg alice General Colour blue", 0, "="},
        {"settings get", "{tool} settings get s.cfg alice General Colour", 0, "=blue\n"},
        {"settings set --int", "{tool} settings set s.cfg alice General Count 5 --int && "
                               "{tool} settings get s.cfg alice General Count", 0, "=5\n"},
        {"settings remove", "{tool} settings set s.cfg alice General Colour && "
                            "{tool} settings get s.cfg alice General Colour", 0, "=\n"},
        {"settings dump", "{tool} settings dump s.cfg", 0, "<alice><General><Count"},
        {"settings on a library", "{tool} settings get {lib} alice General Colour", 1, "", "not a settings file"},
        {"storage put", "printf hello | {tool} storage put st.cfb S1", 0, "="},
        {"storage ls", "{tool} storage ls st.cfb", 0, "=S1\tstream\t5\n"},
        {"storage cat", "{tool} storage cat st.cfb S1", 0, "=hello"},
        {"storage mv", "{tool} storage mv st.cfb S1 S2 && {tool} storage ls st.cfb", 0, "=S2\tstream\t5\n"},
        {"storage rm", "{tool} storage rm st.cfb S2 && {tool} storage ls st.cfb", 0, "="},
        {"storage missing", "{tool} storage cat st.cfb S2", 1, "", "S2"},
        {"codec", "printf secret | {tool} codec encode settings | {tool} codec decode settings", 0, "=secret"},
        {"codec byte key", "printf secret | {tool} codec encode 0x20 | {tool} codec decode 32", 0, "=secret"},

        // Damaged libraries are refused and left as they are.
        {"damaged catalogue",
         "cp {lib} bad.cds && printf '<broken' | {tool} storage put bad.cds categories && cp bad.cds kept.cds && "
         "{tool} lib tree bad.cds",
         1, "", "damaged"},
        {"damaged catalogue kept", "{tool} lib addcat bad.cds / X; cmp bad.cds kept.cds", 0},
        {"not a library", "head -c 3000 /dev/zero > zero.cds && {tool} lib totals zero.cds", 1, "", "zero.cds"},

        // Moves and deletes, on the copy of the library before the import.
        {"lib mvcat", "{tool} lib mvcat all.cds 1/1 2", 0, "=2/2\n"},
        {"lib mventry", "{tool} lib mventry all.cds 1:2 2", 0, "=2:3\n"},
        {"lib rmentry", "{tool} lib rmentry all.cds 2:3", 0, "="},
        {"lib rmcat", "{tool} lib rmcat all.cds 2/2 && {tool} lib tree all.cds", 0,
         "=1\tcategory\tMusic\n2\tcategory\tDiscs\n2:1\tentry\tDisc\n"},
        {"lib rmentry unknown POS", "{tool} lib rmentry all.cds 2:9", 1, "", "does not exist"},
    };
    // Added at the end, where lib.cds still has its entries because the deletes above worked on
    // all.cds. head prints the first five bytes of the result, which must be the opening of an RTF
    // document.
    if (haveRtf)
        rows.push_back({"report --rtf", "{tool} report {lib} --rtf r.rtf && head -c 5 r.rtf", 0, "={\\rtf"});
    Run(rows, cddb);
}

} // namespace
