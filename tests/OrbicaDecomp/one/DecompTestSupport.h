// Helpers of the archive listing tests: a scratch folder per test, shell
// commands that build fixtures with Debian's archivers, and listing access.
#pragma once

#include "OrbicaDecomp/CExtract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace decomptest {

// A fresh folder under the build tree, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a shell command in folder; returns its exit status. Standard output
// goes to *output when given.
int RunShell(const std::string& folder, const std::string& command, std::string* output = nullptr);

// True when a program is on PATH.
bool HaveProgram(const std::string& name);

// Writes bytes to path.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Python of Debian with its own modules.
inline const char* PYTHON = "/usr/bin/python3";

// Lists path with type into a fresh document; the result of GetDirTree.
bool List(const std::string& path, uint8_t type, ListingDocument& document, ListContext* context = nullptr);

// One listed entry in a flat form for comparisons.
struct FlatEntry {
    std::string path; // components joined with "/", folders end with "/"
    int64_t size = 0;
    int64_t packedSize = -1;
    int64_t time = 0;
    uint32_t crc = 0;
    std::string comment;
};
std::vector<FlatEntry> Flatten(const ListingDocument& document);
// Finds an entry by its flat path; nullptr when missing.
const FlatEntry* FindEntry(const std::vector<FlatEntry>& entries, const std::string& path);

// Local time of a test is UTC, so that times compare with peers' output.
void UseUtc();

} // namespace decomptest
