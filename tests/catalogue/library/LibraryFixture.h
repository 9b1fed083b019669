// A small library built through the catalogue's own operations, in a fresh
// temporary folder per test:
//
//   1     category "Music"
//   1:1     entry "Abbey Road"    audio CD, 17 tracks, price 12.5
//   1/2     category "Jazz"
//   1/2:1     entry "Kind of Blue"  CD-Extra, 6 tracks, price 7, two content parts
//   2     category "Films"
//   :3    entry "Loose disc" directly under the root, data CD, price "abc"
//
// Every entry has all its streams (content, parts, cover, thumbnails,
// archive listings); each stream's bytes name the stream it was made as, so
// a test can tell where a renamed stream came from.
#pragma once

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orbica::library::test {

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside this test's folder.
    std::string TempPath(const std::string& name) const { return m_folder + "/" + name; }

    // Makes the fixture library at path and leaves it open in m_library.
    void BuildFixture(const std::string& path);
    // Adds an entry with all its streams (parts 1..parts).
    uint16_t AddEntryWithStreams(const CategoryPath& path, const std::string& label, const std::string& mediaType,
                                 int parts);
    void WriteStream(const std::string& name, const std::string& bytes);

    // Stream name -> bytes of every stream of the open library but "categories".
    std::map<std::string, std::string> EntryStreams() const;
    // Saves, closes and opens the library again.
    void SaveAndReopen();
    // The catalogue as XML, to compare before and after a refused change.
    std::string CatalogueXml() const;

    static std::string ReadFileBytes(const std::string& path);

    std::string m_folder;
    std::string m_path;
    CLibraryFile m_library;
};

} // namespace orbica::library::test
