#include "LibraryFixture.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orbica::library::test {

void LibraryFixture::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orbica-library-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
}

void LibraryFixture::TearDown()
{
    m_library.Close();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void LibraryFixture::WriteStream(const std::string& name, const std::string& bytes)
{
    storage::Storage root = m_library.GetStorage();
    Error error;
    std::unique_ptr<storage::StorageStream> stream = root.createStream(name, &error);
    ASSERT_TRUE(stream) << error.describe();
    ASSERT_FALSE(stream->write(bytes)) << name;
}

uint16_t LibraryFixture::AddEntryWithStreams(const CategoryPath& path, const std::string& label,
                                             const std::string& mediaType, int parts)
{
    CCatalogXmlDoc& doc = m_library.GetCatalogDoc();
    Error error;
    uint16_t n = AddDisc(doc, path, label, &error);
    EXPECT_NE(n, 0) << error.describe();
    pugi::xml_node entry = FindDisc(doc, path, n);
    doc.SetChildText(entry, INDEX_MEDIA_TYPE, mediaType, nullptr);
    if (parts > 0)
        doc.SetChildText(entry, INDEX_PART_COUNT, std::to_string(parts), nullptr);
    std::vector<std::string> names = {ContentStreamName(path, n), GetImageStreamName(path, n),
                                      GetThumbnailStreamName(path, n), GetArchiveStreamName(path, n)};
    for (int k = 1; k <= parts; ++k)
        names.push_back(GetContentPartStreamName(path, n, static_cast<uint32_t>(k)));
    for (const std::string& name : names)
        WriteStream(name, "made as " + name);
    return n;
}

void LibraryFixture::BuildFixture(const std::string& path)
{
    m_path = path;
    ASSERT_FALSE(m_library.CreateLibrary(path));
    CCatalogXmlDoc& doc = m_library.GetCatalogDoc();

    CategoryPath music;
    ASSERT_EQ(AddCategory(doc, "Music", "", &music), 1);
    uint16_t abbey = AddEntryWithStreams(music, "Abbey Road", "1", 0);
    doc.SetChildText(FindDisc(doc, music, abbey), INDEX_TRACKS, "17", nullptr);
    doc.SetChildText(FindDisc(doc, music, abbey), INDEX_PRICE, "12.5", nullptr);
    CategoryPath jazz = music;
    ASSERT_EQ(AddCategory(doc, "Jazz", "cool", &jazz), 1);
    CategoryPath films;
    ASSERT_EQ(AddCategory(doc, "Films", "", &films), 1);
    ASSERT_EQ(music, CategoryPath({1}));
    ASSERT_EQ(jazz, CategoryPath({1, 2}));
    ASSERT_EQ(films, CategoryPath({2}));

    uint16_t blue = AddEntryWithStreams(jazz, "Kind of Blue", "3", 2);
    doc.SetChildText(FindDisc(doc, jazz, blue), INDEX_TRACKS, "6", nullptr);
    doc.SetChildText(FindDisc(doc, jazz, blue), INDEX_PRICE, "7", nullptr);
    uint16_t loose = AddEntryWithStreams({}, "Loose disc", "2", 0);
    doc.SetChildText(FindDisc(doc, {}, loose), INDEX_PRICE, "abc", nullptr);
    ASSERT_EQ(abbey, 1);
    ASSERT_EQ(blue, 1);
    ASSERT_EQ(loose, 3);
    ASSERT_FALSE(m_library.Save());
}

std::map<std::string, std::string> LibraryFixture::EntryStreams() const
{
    std::map<std::string, std::string> streams;
    storage::Storage root = m_library.GetStorage();
    std::vector<storage::ElementInfo> elements;
    EXPECT_FALSE(root.list(elements));
    for (const storage::ElementInfo& element : elements) {
        if (element.name == CATEGORIES_STREAM)
            continue;
        std::unique_ptr<storage::StorageStream> stream = root.openStream(element.name, storage::OpenMode::ReadOnly);
        std::string bytes;
        if (stream) {
            EXPECT_FALSE(stream->readToEnd(bytes, 1 << 20));
        }
        streams[element.name] = bytes;
    }
    return streams;
}

void LibraryFixture::SaveAndReopen()
{
    ASSERT_FALSE(m_library.Save());
    m_library.Close();
    bool readOnly = true;
    bool created = true;
    Error error = m_library.OpenLibrary(m_path, &readOnly, &created);
    ASSERT_FALSE(error) << error.describe();
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(created);
}

std::string LibraryFixture::CatalogueXml() const
{
    std::string xml;
    EXPECT_FALSE(m_library.GetCatalogDoc().SaveXml(xml));
    return xml;
}

std::string LibraryFixture::ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace orbica::library::test
