// orbica-tool lib, end to end: what a script sees.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

std::string Quote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class LibraryToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("ORBICA_BIN_DIR");
        m_tool = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
        if (!std::filesystem::exists(m_tool))
            GTEST_SKIP() << "orbica-tool is not built";
        std::string pattern = (std::filesystem::temp_directory_path() / "orbica-libtool-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_file = m_folder + "/tool.cds";
    }
    void TearDown() override
    {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    Result Lib(const std::vector<std::string>& words)
    {
        std::string command = Quote(m_tool) + " lib";
        for (const std::string& word : words)
            command += " " + Quote(word);
        command += " 2>/dev/null";
        Result result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return result;
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, count);
        int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    // The file's streams as python3-olefile lists them, one per line, sorted;
    // then the element names of the "categories" stream as Python's XML
    // parser reads them.
    std::string OleView()
    {
        std::string script =
            "import olefile, sys, xml.etree.ElementTree as ET\n"
            "ole = olefile.OleFileIO(sys.argv[1])\n"
            "names = sorted('/'.join(entry) for entry in ole.listdir())\n"
            "print('\\n'.join(names))\n"
            "root = ET.fromstring(ole.openstream('categories').read())\n"
            "print(' '.join(node.tag + node.get('g', '') for node in root.iter() if node.tag in ('b', 'e')))\n";
        std::string command = "/usr/bin/python3 -c " + Quote(script) + " " + Quote(m_file) + " 2>&1";
        std::string out;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t count;
        while (pipe && (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, count);
        if (pipe)
            ::pclose(pipe);
        return out;
    }

    std::string Ok(const std::vector<std::string>& words)
    {
        Result result = Lib(words);
        EXPECT_EQ(result.status, 0) << words[0];
        return result.out;
    }

    // A compound file at m_file holding the named streams.
    void WriteCompoundFile(const std::vector<std::pair<std::string, std::string>>& streams)
    {
        orbica::Error error;
        auto file = orbica::storage::CompoundFile::Create(m_file, &error);
        ASSERT_TRUE(file) << error.describe();
        orbica::storage::Storage root = file->root();
        for (const auto& [name, bytes] : streams) {
            auto stream = root.createStream(name, &error);
            ASSERT_TRUE(stream) << error.describe();
            ASSERT_FALSE(stream->write(bytes));
        }
        ASSERT_FALSE(file->commit());
    }
    std::string FileBytes() const
    {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string m_tool;
    std::string m_folder;
    std::string m_file;
};

TEST_F(LibraryToolTest, DeeplyNestedOrForeignFilesAreRefusedByEveryCommand)
{
    // 100,000 nested categories used to overflow the stack; a Word file
    // (streams, no catalogue) used to be written into as an empty library.
    std::string deep = "<a>";
    for (int level = 0; level < 100000; ++level)
        deep += "<b g=\"1\"><c>L</c>";
    for (int level = 0; level < 100000; ++level)
        deep += "</b>";
    deep += "</a>";
    const std::vector<std::pair<std::string, std::string>> files[] = {
        {{"categories", deep}},
        {{"WordDocument", std::string(3000, 'w')}, {"\x05SummaryInformation", std::string(200, 's')}},
    };
    for (const auto& streams : files) {
        SCOPED_TRACE(streams[0].first);
        ASSERT_NO_FATAL_FAILURE(WriteCompoundFile(streams));
        const std::string before = FileBytes();
        for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
                 {"tree", m_file}, {"totals", m_file}, {"addcat", m_file, "/", "X"}}) {
            EXPECT_EQ(Lib(words).status, 1) << words[0];
            EXPECT_EQ(FileBytes(), before) << words[0];
        }
    }
}

TEST_F(LibraryToolTest, BuildMoveShowAndDelete)
{
    Ok({"new", m_file});
    EXPECT_EQ(Ok({"addcat", m_file, "/", "Music"}), "1\n");
    EXPECT_EQ(Ok({"addcat", m_file, "1", "Jazz & Blues"}), "1/1\n");
    EXPECT_EQ(Ok({"addcat", m_file, "", "Films"}), "2\n");
    EXPECT_EQ(Ok({"addentry", m_file, "1/1", "Kind of Blue", "--type", "1", "--tracks", "5", "--price", "9.99",
                  "--parts", "1", "--streams"}),
              "1/1:1\n");
    EXPECT_EQ(Ok({"addentry", m_file, "", "Loose", "--type", "13", "--streams"}), ":3\n");
    EXPECT_EQ(Ok({"tree", m_file}), "1\tcategory\tMusic\n"
                                    "1/1\tcategory\tJazz & Blues\n"
                                    "1/1:1\tentry\tKind of Blue\n"
                                    "2\tcategory\tFilms\n"
                                    ":3\tentry\tLoose\n");
    EXPECT_EQ(Ok({"streams", m_file, "1/1:1"}), "col1-1-1.xml\ncol1-1-1-1\nimg1-1-1\nthu1-1-1\narc1-1-1\n");
    EXPECT_EQ(Ok({"totals", m_file}), "categories: 3\ndiscs: 1\nfolders: 1\ntracks: 5\nprice: 9.99\n");

    EXPECT_EQ(Ok({"mvcat", m_file, "1/1", "2"}), "2/1\n");
    EXPECT_EQ(Ok({"mventry", m_file, ":3", "2/1"}), "2/1:2\n");
    EXPECT_EQ(Ok({"streams", m_file, "2/1:1"}), "col2-1-1.xml\ncol2-1-1-1\nimg2-1-1\nthu2-1-1\narc2-1-1\n");
    EXPECT_EQ(Ok({"streams", m_file, "2/1:2"}), "col2-1-2.xml\nimg2-1-2\nthu2-1-2\narc2-1-2\n");
    EXPECT_EQ(Ok({"totals", m_file, "1"}), "categories: 0\ndiscs: 0\nfolders: 0\ntracks: 0\nprice: 0.00\n");

    // An independent reader sees the same file: streams renamed with their
    // entries, and the catalogue in step with them.
    if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0) {
        EXPECT_EQ(OleView(), "arc2-1-1\narc2-1-2\ncategories\ncol2-1-1-1\ncol2-1-1.xml\ncol2-1-2.xml\n"
                             "img2-1-1\nimg2-1-2\nthu2-1-1\nthu2-1-2\n"
                             "b1 b2 b1 e1 e2\n");
    } else {
        ADD_FAILURE() << "python3-olefile is missing (scripts/setup-deps.sh installs it)";
    }

    // Refusals end with status 1 and change nothing.
    std::string tree = Ok({"tree", m_file});
    EXPECT_EQ(Lib({"mvcat", m_file, "2", "2/1"}).status, 1);
    EXPECT_EQ(Lib({"mvcat", m_file, "9", "1"}).status, 1);
    EXPECT_EQ(Lib({"rmcat", m_file, "/"}).status, 1);
    EXPECT_EQ(Lib({"mventry", m_file, "2/1:7", "1"}).status, 1);
    EXPECT_EQ(Lib({"addcat", m_file, "1/x", "bad position"}).status, 1);
    EXPECT_EQ(Ok({"tree", m_file}), tree);

    Ok({"rmentry", m_file, "2/1:1"});
    Ok({"rmcat", m_file, "2"});
    EXPECT_EQ(Ok({"tree", m_file}), "1\tcategory\tMusic\n");
}

} // namespace
