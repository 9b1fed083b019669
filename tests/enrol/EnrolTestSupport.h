// Helpers of the enrolment tests: temporary folder trees, a temporary
// library with one category, and the content documents an enrolment wrote.
#pragma once

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "enrol/CEnrolmentRun.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace orbica::enrol::test {

// A folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    // Creates the folder rel (and its parents) below the temporary folder.
    std::string Folder(const std::string& rel) const;
    // Creates the file rel with the bytes (parents made as needed).
    std::string File(const std::string& rel, const std::string& bytes = {}) const;
    // Creates count empty files "f0000" ... in rel.
    void Files(const std::string& rel, int count) const;

private:
    std::string m_path;
};

// A new library file in its own temporary folder with category 1 "Folders".
class TestLibrary {
public:
    TestLibrary();
    library::CLibraryFile& file() { return m_file; }
    CCatalogXmlDoc& doc() { return m_file.GetCatalogDoc(); }
    const std::string& path() const { return m_libraryPath; }
    LibraryLock& lock() { return m_lock; }
    const library::CategoryPath& category() const { return m_category; }

    // Runs an enrolment of root into the category; label "Test" unless set.
    EnrolResult Enrol(EnrolRequest request, Error* error = nullptr, IEnrolmentObserver* observer = nullptr,
                      uint16_t* number = nullptr);
    // The bytes of a stream, empty when it does not exist.
    std::string Stream(const std::string& name);
    bool HasStream(const std::string& name);
    // Parses stream name into document; fails the test when it is no XML.
    void Parse(const std::string& name, pugi::xml_document& document);
    pugi::xml_node Entry(uint16_t n);

private:
    TempFolder m_folder;
    std::string m_libraryPath;
    library::CLibraryFile m_file;
    LibraryLock m_lock;
    library::CategoryPath m_category;
};

// The request every test starts from: all readings off, no filter.
EnrolRequest PlainRequest(const std::string& root);

// The child element texts of node named name (in document order).
std::vector<std::string> ChildNames(const pugi::xml_node& node);
// All character data of node's children (CDATA sections joined).
std::string AllText(const pugi::xml_node& node);
// The "a" or "b" child of node whose "c" is name; empty when none.
pugi::xml_node ChildByName(const pugi::xml_node& node, const char* element, const std::string& name);

} // namespace orbica::enrol::test
