// Helpers shared by the storage tests: scratch folders, whole-file reads,
// running helper programs, and a recursive dump of a compound file.
#pragma once

#include "platform/storage/CompoundFile.h"

#include <map>
#include <memory>
#include <string>

namespace orbica::storage::test {

// A fresh empty folder for one test, removed at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// Runs a shell command; returns its exit status and fills *output with its
// standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
std::string ShellQuote(const std::string& text);
bool HaveProgram(const std::string& name);

// Whether Debian's python3 has olefile; and the strict olefile listing
// (olefile_list.py) of a compound file held as bytes: its exit status, the
// listing in *output.
bool HaveOlefile();
int ListWithOlefile(const std::string& bytes, std::string* output);

// Every stream of the file, by path ("sub/stream"), with its bytes; storages
// appear as "sub/" with an empty value.
using Tree = std::map<std::string, std::string>;
Tree DumpTree(const Storage& storage);
Tree DumpFile(const std::string& path);

// Deterministic test bytes.
std::string PatternBytes(size_t size, unsigned seed);

std::unique_ptr<CompoundFile> OpenBytes(const std::string& bytes, OpenMode mode = OpenMode::ReadOnly,
                                        Error* error = nullptr);

} // namespace orbica::storage::test
