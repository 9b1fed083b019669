/*
 * Gives the enrolment tests a temporary folder to fill, a fresh library to enrol into and helpers
 * to read back the XML that results. A test makes its files through TempFolder, starts from
 * PlainRequest and hands the request to TestLibrary, which fills in the missing category and label
 * and runs the enrolment on its own library file. The outcome is then checked by parsing a stored
 * stream or by walking from the entry's node. The folder and all in it are removed when its object
 * goes.
 */
#include "EnrolTestSupport.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace orbica::enrol::test {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string that it can
    // alter.
    std::string pattern = (fs::temp_directory_path() / "orbica-enrol-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    m_path = made ? made : "";
}

TempFolder::~TempFolder()
{
    // The overload with an error code keeps the destructor from throwing. The check for an empty
    // path covers a folder that could not be made.
    std::error_code error;
    if (!m_path.empty())
        fs::remove_all(m_path, error);
}

std::string TempFolder::Folder(const std::string& rel) const
{
    fs::path full = fs::path(m_path) / rel;
    fs::create_directories(full);
    return full.string();
}

std::string TempFolder::File(const std::string& rel, const std::string& bytes) const
{
    fs::path full = fs::path(m_path) / rel;
    fs::create_directories(full.parent_path());
    // Binary mode and the explicit length keep every byte as given, zero bytes included. The
    // stream closes on return, so the file is complete when the caller gets its path.
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

void TempFolder::Files(const std::string& rel, int count) const
{
    Folder(rel);
    for (int i = 0; i < count; ++i) {
        // Four digits with leading zeros make name order equal number order up to f9999. The files
        // stay empty.
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        std::ofstream out(fs::path(m_path) / rel / name);
    }
}

TestLibrary::TestLibrary()
{
    m_libraryPath = m_folder.path() + "/test.cds";
    Error error = m_file.CreateLibrary(m_libraryPath);
    EXPECT_FALSE(error) << error.describe();
    // The category can be added only once the library exists. The path stored here is the default
    // for Enrol and the place where Entry looks.
    EXPECT_EQ(library::AddCategory(doc(), "Folders", "", &m_category), 1);
}

// The request is taken by value, so the defaults are filled into a copy and the caller's object
// stays unchanged.
EnrolResult TestLibrary::Enrol(EnrolRequest request, Error* error, IEnrolmentObserver* observer, uint16_t* number)
{
    if (request.categoryPath.empty())
        request.categoryPath = m_category;
    if (request.label.empty())
        request.label = "Test";
    CEnrolmentRun run(m_file, m_lock);
    Error local;
    // The run gets an error object even when the caller passes none; in that case the message is
    // lost and only the result tells of a failure.
    EnrolResult result = run.Run(request, error ? error : &local, observer);
    if (number)
        *number = run.EntryNumber();
    return result;
}

bool TestLibrary::HasStream(const std::string& name) { return m_file.GetStorage().hasElement(name); }

std::string TestLibrary::Stream(const std::string& name)
{
    std::unique_ptr<storage::StorageStream> stream =
        m_file.GetStorage().openStream(name, storage::OpenMode::ReadOnly);
    std::string bytes;
    // Without a stream the result is an empty string, which Parse then reports as a missing
    // stream.
    if (stream) {
        EXPECT_FALSE(stream->readToEnd(bytes, 1ull << 30)) << name;
    }
    return bytes;
}

// The ASSERT macros need a void function, which is why the document comes back through a
// parameter. They leave only this function, so the calling test goes on after a failure.
void TestLibrary::Parse(const std::string& name, pugi::xml_document& document)
{
    std::string bytes = Stream(name);
    ASSERT_FALSE(bytes.empty()) << name << " is missing";
    pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default,
                                                         pugi::encoding_utf8);
    ASSERT_TRUE(parsed) << name << ": " << parsed.description() << " at " << parsed.offset;
    ASSERT_STREQ(document.document_element().name(), "a1");
    ASSERT_STREQ(document.document_element().attribute("xmlns").value(), "urn:CDs");
}

pugi::xml_node TestLibrary::Entry(uint16_t n) { return library::FindDisc(doc(), m_category, n); }

// Category and label are left empty for TestLibrary to fill in. The boxes and saving are off, so a
// test switches on just what it is about.
EnrolRequest PlainRequest(const std::string& root)
{
    EnrolRequest request;
    request.rootPath = root;
    request.boxes = {false, false, false, false, false, false};
    request.mediaType = 13;
    request.saveLibrary = false;
    return request;
}

std::vector<std::string> ChildNames(const pugi::xml_node& node)
{
    std::vector<std::string> names;
    // Comments and text nodes are skipped, and the names keep document order, so a test can
    // compare the sequence of elements.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            names.emplace_back(child.name());
    return names;
}

// Joins all direct text and CDATA pieces, because a value can be split over several nodes; text
// inside child elements is left out.
std::string AllText(const pugi::xml_node& node)
{
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

pugi::xml_node ChildByName(const pugi::xml_node& node, const char* element, const std::string& name)
{
    // The name is compared with the full text of the c element. An element without one counts as
    // having an empty name, so searching for an empty name finds it. No match gives a null node,
    // which tests as false.
    for (pugi::xml_node child = node.child(element); child; child = child.next_sibling(element))
        if (AllText(child.child("c")) == name)
            return child;
    return {};
}

} // namespace orbica::enrol::test
