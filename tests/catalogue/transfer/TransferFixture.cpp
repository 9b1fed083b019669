/*
 * Builds small libraries for tests and captures their state in forms that can be compared.
 * AddEntry puts a disc into the catalogue document first, then writes its streams under names
 * derived from the number it was given. StreamContents and CatalogueXml read the storage and the
 * catalogue back separately, so a test can compare either before and after an operation. RunTool
 * goes through RunCommand, which waits for the process to end.
 */
#include "tests/catalogue/transfer/TransferFixture.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/storage/StorageStream.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <random>

namespace orbica::transfer_test {

using namespace orbica::library;

TempFolder::TempFolder()
{
    std::random_device random;
    // The random suffix keeps test runs that share the system temp directory apart.
    m_path = std::filesystem::temp_directory_path() / ("orbica-transfer-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    // With an error code, remove_all reports failure without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

uint16_t AddEntry(CLibraryFile& library, const CategoryPath& path, const std::string& label,
                  const std::string& contentXml, const std::string& cover, const std::string& extraChildren)
{
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    uint16_t n = AddDisc(doc, path, label);
    if (n == 0)
        return 0;
    pugi::xml_node entry = FindDisc(doc, path, n);
    if (!extraChildren.empty()) {
        // The wrapper element gives several sibling elements one parent to loop over. append_copy
        // is needed because extra is destroyed at the end of this block.
        pugi::xml_document extra;
        extra.load_string(("<x>" + extraChildren + "</x>").c_str());
        for (pugi::xml_node child : extra.first_child().children())
            entry.append_copy(child);
    }
    storage::Storage root = library.GetStorage();
    // A stream that cannot be written fails the entry (0), as a failed add does.
    if (!contentXml.empty() && root.createStream(ContentStreamName(path, n))->write(contentXml))
        return 0;
    if (!cover.empty() && root.createStream(GetImageStreamName(path, n))->write(cover))
        return 0;
    return n;
}

std::string ContentXml(int rootFiles, int subFiles)
{
    // ContentXml(2, 1) gives file0.mp3 with 100, file1.mp3 with 101 and, inside Sub, deep0.txt
    // with 7. Sub is present even when subFiles is 0.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"13\">";
    for (int i = 0; i < rootFiles; ++i)
        xml += "<b><c>file" + std::to_string(i) + ".mp3</c><e>" + std::to_string(100 + i) + "</e><d>3F000000</d></b>";
    xml += "<a><c>Sub</c>";
    for (int i = 0; i < subFiles; ++i)
        xml += "<b><c>deep" + std::to_string(i) + ".txt</c><e>7</e></b>";
    xml += "</a></a1>";
    return xml;
}

std::map<std::string, std::string> StreamContents(const CLibraryFile& library)
{
    std::map<std::string, std::string> out;
    std::vector<storage::ElementInfo> elements;
    storage::Storage root = library.GetStorage();
    (void)root.list(elements);
    for (const auto& element : elements) {
        std::string bytes;
        if (auto stream = root.openStream(element.name, storage::OpenMode::ReadOnly))
            (void)stream->readToEnd(bytes, 1 << 26);
        // A stream that cannot be opened keeps its key, with empty bytes.
        out[element.name] = bytes;
    }
    return out;
}

std::string CatalogueXml(const CLibraryFile& library)
{
    std::string xml;
    (void)library.GetCatalogDoc().SaveXml(xml);
    return xml;
}

int RunTool(const std::string& arguments, std::string* output)
{
    return RunCommand(std::string(ORBICA_BINARY_DIR) + "/bin/orbica-tool " + arguments, output);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads to end of file before pclose, so a child with much output cannot block on a full pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    int status = ::pclose(pipe);
    if (output)
        *output = text;
    // An exit status of 3 returns 3; a child ended by a signal returns -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orbica::transfer_test
