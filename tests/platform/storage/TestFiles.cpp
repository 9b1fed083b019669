#include "tests/platform/storage/TestFiles.h"

#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace orbica::storage::test {

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orbica-storage-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    m_path = made ? made : "";
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, error);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        text.append(buffer, got);
    const int status = ::pclose(pipe);
    if (output)
        *output = std::move(text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool HaveOlefile()
{
    static const bool have = RunCommand("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0;
    return have;
}

int ListWithOlefile(const std::string& bytes, std::string* output)
{
    ScratchFolder folder;
    WriteWholeFile(folder.file("listed.cds"), bytes);
    return RunCommand("/usr/bin/python3 " +
                          ShellQuote(std::string(ORBICA_SOURCE_DIR) + "/tests/platform/storage/olefile_list.py") + " " +
                          ShellQuote(folder.file("listed.cds")),
                      output);
}

bool HaveProgram(const std::string& name)
{
    return RunCommand("command -v " + ShellQuote(name) + " >/dev/null 2>&1") == 0;
}

namespace {

void DumpInto(const Storage& storage, const std::string& prefix, Tree& tree)
{
    std::vector<ElementInfo> elements;
    EXPECT_TRUE(storage.list(elements).ok());
    for (const ElementInfo& element : elements) {
        const std::string path = prefix + element.name;
        if (element.kind == ElementKind::Storage) {
            tree[path + "/"] = "";
            Error error;
            Storage child = storage.openStorage(element.name, &error);
            EXPECT_TRUE(child.isValid()) << error.describe();
            DumpInto(child, path + "/", tree);
            continue;
        }
        Error error;
        std::unique_ptr<StorageStream> stream = storage.openStream(element.name, OpenMode::ReadOnly, &error);
        EXPECT_TRUE(stream) << path << ": " << error.describe();
        if (!stream)
            continue;
        std::string bytes;
        EXPECT_TRUE(stream->readToEnd(bytes, uint64_t(1) << 32).ok());
        EXPECT_EQ(bytes.size(), element.size) << path;
        tree[path] = std::move(bytes);
    }
}

} // namespace

Tree DumpTree(const Storage& storage)
{
    Tree tree;
    DumpInto(storage, "", tree);
    return tree;
}

Tree DumpFile(const std::string& path)
{
    Error error;
    std::unique_ptr<CompoundFile> file = CompoundFile::Open(path, OpenMode::ReadOnly, &error);
    EXPECT_TRUE(file) << error.describe();
    return file ? DumpTree(file->root()) : Tree();
}

std::string PatternBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::unique_ptr<CompoundFile> OpenBytes(const std::string& bytes, OpenMode mode, Error* error)
{
    auto io = std::make_unique<MemoryFileIo>(std::make_shared<std::string>(bytes), mode == OpenMode::ReadWrite);
    return CompoundFile::OpenOn(std::move(io), mode, error);
}

} // namespace orbica::storage::test
