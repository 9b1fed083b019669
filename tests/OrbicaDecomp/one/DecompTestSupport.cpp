#include "DecompTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace decomptest {

ScratchDir::ScratchDir()
{
    std::string pattern = std::string(ORBICA_BINARY_DIR) + "/decomp-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    m_path = made ? made : "";
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

int RunShell(const std::string& folder, const std::string& command, std::string* output)
{
    const std::string full = "cd '" + folder + "' && (" + command + ")" + (output ? "" : " >/dev/null") + " 2>/dev/null";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output)
            output->append(buffer, got);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name)
{
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool List(const std::string& path, uint8_t type, ListingDocument& document, ListContext* context)
{
    document.Clear();
    return CExtract::GetDirTree(path, "", type, &document, context);
}

namespace {

void FlattenNode(const ListingDocument& document, ListingDocument::NodeId id, const std::string& prefix,
                 std::vector<FlatEntry>& out)
{
    for (ListingDocument::NodeId childId : document.GetNode(id).children) {
        const ListingDocument::Node& child = document.GetNode(childId);
        if (child.kind != ListingDocument::NodeKind::Folder && child.kind != ListingDocument::NodeKind::File)
            continue;
        FlatEntry entry;
        const bool folder = child.kind == ListingDocument::NodeKind::Folder;
        entry.path = prefix + child.name + (folder ? "/" : "");
        entry.size = child.size;
        entry.packedSize = child.packedSize;
        entry.time = child.time;
        entry.crc = child.crc;
        entry.comment = child.comment;
        out.push_back(entry);
        if (folder)
            FlattenNode(document, childId, entry.path, out);
    }
}

} // namespace

std::vector<FlatEntry> Flatten(const ListingDocument& document)
{
    std::vector<FlatEntry> out;
    if (document.HasRoot())
        FlattenNode(document, ListingDocument::ROOT, "", out);
    return out;
}

const FlatEntry* FindEntry(const std::vector<FlatEntry>& entries, const std::string& path)
{
    for (const FlatEntry& entry : entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

void UseUtc()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

} // namespace decomptest
