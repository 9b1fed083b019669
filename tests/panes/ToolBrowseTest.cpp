// orbica-tool browse over a library enrolled by orbica-tool lib add-folder:
// the rows of the root and of a folder that the enrolment moved to a
// continuation part.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A picture of one red pixel.
const unsigned char ONE_PIXEL_PNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
    0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
    0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The stream is a temporary, closed at the end of the statement, so the picture is complete on
// disk before the tool is started.
void WriteOnePixelPng(const fs::path& path)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ONE_PIXEL_PNG), sizeof ONE_PIXEL_PNG);
}

// Makes text one word for the shell. Inside single quotes only the quote itself is special: it
// closes the quoting, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. The
// names in these tests hold spaces, ampersands, double quotes and backslashes, which would
// otherwise be split or interpreted.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs orbica-tool with the words; its standard output, and the exit status.
std::string RunTool(const std::vector<std::string>& words, int* status)
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    std::string command = Quote(std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool");
    for (const std::string& word : words)
        command += " " + Quote(word);
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t got = 0;
    // Reading goes on to the end of the output before pclose, so a long listing neither blocks the
    // tool on a full pipe nor gets cut off.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    *status = pclose(pipe);
    // The status is the wait status from pclose, not the bare exit code: an exit with 1 shows as
    // 256 on Linux. Callers therefore compare it with 0 only.
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line ends and a final one adds no empty line: "a\nb\n" gives two lines and
    // empty output none. Blank lines in between are kept, so the line counts asserted below
    // include them.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A new library with one category holding folder, enrolled under label.
bool EnrolIntoNewLibrary(const std::string& library, const std::string& category, const fs::path& folder,
                         const std::string& label)
{
    // A step runs only when the one before ended with 0, so a failure early on is still in status
    // at the end. The folder goes into category 1, the one just added.
    int status = 0;
    RunTool({"lib", "new", library}, &status);
    if (status == 0)
        RunTool({"lib", "addcat", library, "", category}, &status);
    if (status == 0)
        RunTool({"lib", "add-folder", library, "1", folder.string(), "--label", label}, &status);
    return status == 0;
}

TEST(ToolBrowseTest, ListsTheRootAndAFolderOfAContinuationPart)
{
    // The process number keeps concurrent runs apart, and remove_all clears what an earlier run
    // with the same number left.
    const fs::path dir = fs::temp_directory_path() / ("panes-tool-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path big = dir / "src" / "a & \"b\" [c]";
    fs::create_directories(big / "deep");
    // With these 1005 files the folder's rows are moved to a continuation part, which the "part 0
    // col1-1-1" line below depends on.
    for (int i = 0; i < 1005; ++i)
        std::ofstream(big / ("f" + std::to_string(i))) << "x";
    std::ofstream(dir / "src" / "top.txt") << "hello";
    const std::string library = (dir / "t.cds").string();

    ASSERT_TRUE(EnrolIntoNewLibrary(library, "Cat \"1\"", dir / "src", "L & \"x\""));
    int status = 0;

    std::vector<std::string> root = Lines(RunTool({"browse", library, "1", "1"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0], "part -1 col1-1.xml");
    // rfind with position 0 looks at the start alone, so a result of 0 means the row begins with
    // this text; the columns after it are not compared.
    EXPECT_EQ(root[1].rfind("folder\ta & \"b\" [c]\t-1\tFile folder\t", 0), 0u) << root[1];
    EXPECT_EQ(root[2].rfind("file\ttop.txt\t5\t.TXT File\t", 0), 0u) << root[2];

    std::vector<std::string> rows = Lines(RunTool({"browse", library, "1", "1", "a & \"b\" [c]", "--sort", "1"}, &status));
    ASSERT_EQ(status, 0);
    // The part line, the way up, the folder deep and the files: 1008 rows.
    ASSERT_EQ(rows.size(), 1u + 1u + 1u + 1005u);
    EXPECT_EQ(rows[0], "part 0 col1-1-1");
    EXPECT_EQ(rows[1], "up\t..");
    EXPECT_EQ(rows[2].rfind("folder\tdeep\t", 0), 0u) << rows[2];

    std::vector<std::string> deep = Lines(RunTool({"browse", library, "1", "1", "a & \"b\" [c]/deep"}, &status));
    EXPECT_EQ(deep, (std::vector<std::string>{"part 0 col1-1-1", "up\t.."}));
    RunTool({"browse", library, "1", "9"}, &status);
    EXPECT_NE(status, 0);

    // The category pane's rows: a second entry, sorted by label both ways.
    RunTool({"lib", "add-folder", library, "1", (dir / "src" / "a & \"b\" [c]" / "deep").string(), "--label", "9 deep"},
            &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> category = Lines(RunTool({"browse", "category", library, "1", "--sort", "0"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(category.size(), 3u);
    EXPECT_EQ(category[0], "category\tCat \"1\"");
    // Each row starts with the entry's number, given at enrolment and not by position: ascending,
    // "9 deep" of entry 2 comes before "L" of entry 1, as digits sort before letters.
    EXPECT_EQ(category[1].rfind("2\t9 deep\t", 0), 0u) << category[1];
    EXPECT_EQ(category[2].rfind("1\tL & \"x\"\t", 0), 0u) << category[2];
    category = Lines(RunTool({"browse", "category", library, "1", "--sort", "0", "--descending"}, &status));
    ASSERT_EQ(category.size(), 3u);
    EXPECT_EQ(category[1].rfind("1\t", 0), 0u) << category[1];
    RunTool({"browse", "category", library, "7"}, &status);
    EXPECT_NE(status, 0);
    fs::remove_all(dir);
}

TEST(ToolBrowseTest, AnArchiveOfAnEntryIsBrowsedFolderByFolderWithItsComment)
{
    const fs::path dir = fs::temp_directory_path() / ("panes-tool-arc-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // zipped lies beside src, not in it, so the enrolment sees the archive alone and the names in
    // it can come only from reading arch.zip.
    fs::create_directories(dir / "zipped" / "A" / "B");
    fs::create_directories(dir / "src");
    std::ofstream(dir / "zipped" / "A" / "x.txt") << "xx";
    std::ofstream(dir / "zipped" / "A" / "B" / "y.txt") << "yyy";
    std::ofstream(dir / "zipped" / "top.txt") << "top!";
    std::ofstream(dir / "comment.txt") << "first\n\nsecond\n";
    // A picture of one red pixel and a text file beside it, a folder down.
    fs::create_directories(dir / "pics" / "deep");
    {
        WriteOnePixelPng(dir / "pics" / "deep" / "one.png");
        std::ofstream(dir / "pics" / "deep" / "notes.txt") << "n";
    }
    const std::string zip = (dir / "src" / "arch.zip").string();
    // Changing into the folder first stores the names relative to it, as A/x.txt and not the
    // temporary path. The second zip call takes the archive comment from standard input.
    const std::string make = "cd " + Quote((dir / "zipped").string()) + " && zip -qr " + Quote(zip) + " . && zip -qz " +
                             Quote(zip) + " < " + Quote((dir / "comment.txt").string());
    ASSERT_EQ(std::system(make.c_str()), 0) << "zip is installed by scripts/setup-deps.sh";
    const std::string library = (dir / "t.cds").string();
    int status = 0;
    RunTool({"lib", "new", library}, &status);
    RunTool({"lib", "addcat", library, "", "Cat"}, &status);
    RunTool({"lib", "add-folder", library, "1", (dir / "src").string(), "--label", "L", "--archives"}, &status);
    ASSERT_EQ(status, 0);

    std::vector<std::string> root = Lines(RunTool({"browse", "archive", library, "1:1", "arch.zip"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(root.size(), 6u);
    EXPECT_EQ(root[0], "location <<arch.zip>> - \\");
    EXPECT_EQ(root[1].rfind("folder\tA\t-1\t-1\t", 0), 0u) << root[1];
    EXPECT_EQ(root[2].rfind("file\ttop.txt\t4\t", 0), 0u) << root[2];
    EXPECT_EQ(root[3], "comment");
    EXPECT_EQ(root[4], "first"); // the blank line is reduced by one
    EXPECT_EQ(root[5], "second");

    std::vector<std::string> inner =
        Lines(RunTool({"browse", "archive", library, "1:1", "arch.zip", "A", "--sort", "0", "--descending"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_GE(inner.size(), 4u);
    EXPECT_EQ(inner[0], "location <<arch.zip>> - \\A");
    EXPECT_EQ(inner[1], "up\t..");
    // Under a descending sort folder B still stands ahead of x.txt, so folders are kept before
    // files.
    EXPECT_EQ(inner[2].rfind("folder\tB\t", 0), 0u) << inner[2];
    EXPECT_EQ(inner[3].rfind("file\tx.txt\t2\t", 0), 0u) << inner[3];

    // The same folder's pictures as the thumbnail pane lists them.
    RunTool({"lib", "add-folder", library, "1", (dir / "pics").string(), "--label", "P", "--thumbs"}, &status);
    ASSERT_EQ(status, 0);
    // 1:2 is category 1, entry 2. deep is the only thing in pics, so its root lists no picture;
    // that is an empty output with status 0, unlike a folder that does not exist.
    EXPECT_TRUE(Lines(RunTool({"browse", "thumbs", library, "1:2", ""}, &status)).empty());
    ASSERT_EQ(status, 0);
    std::vector<std::string> thumbs = Lines(RunTool({"browse", "thumbs", library, "1:2", "deep"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(thumbs.size(), 1u); // the text file is no picture
    EXPECT_EQ(thumbs[0].rfind("one.png\t1x1x24b\t", 0), 0u) << thumbs[0];
    // From the last tab on this is the final column alone, so a longer value ending in 1x1 would
    // not pass.
    EXPECT_EQ(thumbs[0].substr(thumbs[0].rfind('\t')), "\t1x1");

    RunTool({"browse", "archive", library, "1:1", "arch.zip", "nowhere"}, &status);
    EXPECT_NE(status, 0);
    RunTool({"browse", "archive", library, "1:1", "missing.zip"}, &status);
    EXPECT_NE(status, 0);
    fs::remove_all(dir);
}

// "\" is an ordinary character of a Linux name: "sub\dir" is one folder,
// beside a folder "sub" of its own, and its file is found under it.
TEST(ToolBrowseTest, NamesHoldingABackslashBrowseAndAreFound)
{
    const fs::path dir = fs::temp_directory_path() / ("panes-tool-bs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "sub\\dir");
    fs::create_directories(dir / "src" / "sub");
    std::ofstream(dir / "src" / "sub\\dir" / "inner.txt") << "in";
    std::ofstream(dir / "src" / "sub" / "other.txt") << "other";
    const std::string library = (dir / "t.cds").string();
    ASSERT_TRUE(EnrolIntoNewLibrary(library, "C", dir / "src", "S"));
    int status = 0;

    std::vector<std::string> inner = Lines(RunTool({"browse", library, "1", "1", "sub\\dir"}, &status));
    ASSERT_EQ(status, 0);
    // Part line, way up and inner.txt. Were the backslash taken as a separator, the path would
    // mean dir inside sub, which does not exist.
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[1], "up\t..");
    EXPECT_EQ(inner[2].rfind("file\tinner.txt\t2\t", 0), 0u) << inner[2];
    std::vector<std::string> sub = Lines(RunTool({"browse", library, "1", "1", "sub"}, &status));
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[2].rfind("file\tother.txt\t", 0), 0u) << sub[2];

    const std::string hits = RunTool({"search", library, "inner"}, &status);
    ASSERT_EQ(status, 0);
    // The search joins folder and file with "/" and leaves the backslash in the folder's name as
    // it is.
    EXPECT_NE(hits.find("\tsub\\dir/inner.txt"), std::string::npos) << hits;
    fs::remove_all(dir);
}

} // namespace

namespace {

// A PDF whose Info dictionary holds title, offsets computed as written.
std::string MakePdf(const std::string& title)
{
    // The position in the list fixes the object number, beginning at 1, and the references rely on
    // it: the fourth object is the one /Info 4 0 R names. title goes between parentheses
    // unescaped, so it must hold no backslash and no unbalanced parenthesis.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>", "<< /Title (" + title + ") /Author (Ann) >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is where the object starts: the first one at
        // 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table counts one more than the objects, five here, because entry 0 is the head of the
    // free list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A table entry must be exactly 20 bytes, which is why a space precedes the newline; the
        // first line reads 0000000009 00000 n.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

} // namespace

// The file-properties window's fields of a PDF in a sub-folder; the
// sub-folder's pictures; a folder the entry lacks is an error, not an
// empty listing.
TEST(ToolBrowseTest, DocumentPropertiesAndPicturesOfASubFolder)
{
    const fs::path dir = fs::temp_directory_path() / ("panes-tool-props-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "docs" / "more");
    std::ofstream(dir / "src" / "docs" / "more" / "r.pdf", std::ios::binary) << MakePdf("Plans & <b>notes</b>");
    std::ofstream(dir / "src" / "docs" / "more" / "t.txt") << "t";
    WriteOnePixelPng(dir / "src" / "docs" / "more" / "p.png");
    const std::string library = (dir / "t.cds").string();
    int status = 0;
    RunTool({"lib", "new", library}, &status);
    RunTool({"lib", "addcat", library, "", "Cat"}, &status);
    RunTool({"lib", "add-folder", library, "1", (dir / "src").string(), "--label", "L", "--docs", "--thumbs"}, &status);
    ASSERT_EQ(status, 0);

    std::vector<std::string> props = Lines(RunTool({"browse", "props", library, "1:1", "docs/more", "r.pdf"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(props.size(), 11u);
    EXPECT_EQ(props[0], "kind 1");
    EXPECT_EQ(props[1], "title\tTitle\tPlans & <b>notes</b>");
    EXPECT_EQ(props[3], "auth\tAuthor\tAnn");
    EXPECT_EQ(props[10], "pages\tPages\t1");
    RunTool({"browse", "props", library, "1:1", "docs/more", "t.txt"}, &status);
    EXPECT_NE(status, 0); // no document properties
    RunTool({"browse", "props", library, "1:1", "docs/more", "none.pdf"}, &status);
    EXPECT_NE(status, 0);

    // The leading slash is accepted here: /docs/more names the same folder that props was given as
    // docs/more.
    std::vector<std::string> thumbs = Lines(RunTool({"browse", "thumbs", library, "1:1", "/docs/more"}, &status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_EQ(thumbs[0].rfind("p.png\t1x1x24b\t", 0), 0u) << thumbs[0];
    RunTool({"browse", "thumbs", library, "1:1", "docs/nowhere"}, &status);
    EXPECT_NE(status, 0);
    fs::remove_all(dir);
}
