// Small libraries for the transfer tests, made through the library API.
#pragma once

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"

#include <filesystem>
#include <map>
#include <string>

namespace orbica::transfer_test {

// A temporary folder removed at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Adds an entry labelled label under the category path with a content
// stream holding files (names, each with a size) and, when given, a
// cover picture; returns its number, 0 when the entry or a stream could
// not be written.
uint16_t AddEntry(library::CLibraryFile& library, const library::CategoryPath& path, const std::string& label,
                  const std::string& contentXml, const std::string& cover = {}, const std::string& extraChildren = {});

// A content document with the given files in the root and one folder "Sub"
// holding subFiles more.
std::string ContentXml(int rootFiles, int subFiles);

// Every stream of the library's root storage with its bytes.
std::map<std::string, std::string> StreamContents(const library::CLibraryFile& library);
// The catalogue as XML.
std::string CatalogueXml(const library::CLibraryFile& library);

// Runs a shell command; *output receives its standard output and error.
// Returns its exit status.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Runs orbica-tool with arguments, as RunCommand.
int RunTool(const std::string& arguments, std::string* output = nullptr);
// The whole file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

} // namespace orbica::transfer_test
