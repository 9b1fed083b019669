#include "tests/panes/BrowseFixture.h"

#include "catalogue/StorageHelpers.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"

namespace orbica::browsefixture {

namespace {

std::string PutStream(library::CLibraryFile* file, const std::string& name, const std::string& xml)
{
    CCatalogXmlDoc doc;
    if (Error error = doc.LoadXml(xml))
        return "fixture XML of " + name + ": " + error.describe();
    if (!SaveXmlToStorageStream(*doc.GetDocument(), name, file->GetCompoundFile()))
        return "cannot write " + name;
    return {};
}

} // namespace

std::string MainContentXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<a1 xmlns=\"urn:CDs\" i=\"13\">"
           "<a><c>Docs \"q\" [1]</c><d>5F5E1000</d>"
           "<b><c>b.txt</c><e>20</e><d>5F5E1001</d></b>"
           "<b><c>a.txt</c><e>10</e><d>5F5E1003</d></b>"
           "<a><c>inner</c><d>0</d></a></a>"
           "<a><c>Big</c><d>5F5E1000</d><d7>1</d7></a>"
           "<a><c>BigSister</c><d>5F5E1000</d></a>"
           "<b><c><![CDATA[root & file.mp3]]></c><e>4096</e><d>5F5E1002</d><m>MPEG 1 Layer 3</m></b>"
           "<b><c>Zed.TXT</c><e>5</e><d>5F5E1000</d><e3>mine</e3></b>"
           "<b><c>pad </c><e>-2</e><d>5F5E1000</d></b>"
           "<e1><d8><d9>Big</d9><e0>1</e0></d8><d8><d9>Big\\Deep</d9><e0>2</e0></d8></e1>"
           "</a1>";
}

std::string PartOneXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<a1 xmlns=\"urn:CDs\" i=\"-1\"><e2>Big</e2>"
           "<b><c>p1.bin</c><e>3000000000</e><d>5F5E1000</d></b>"
           "<a><c>Deep</c><d>0</d><d7>2</d7></a>"
           "<a><c>Shallow</c><d>0</d></a></a1>";
}

std::string PartTwoXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<a1 xmlns=\"urn:CDs\" i=\"-1\"><e2>Big\\Deep</e2>"
           "<b><c>deep.txt</c><e>1</e><d>5F5E1000</d></b></a1>";
}

std::string MakeBrowseLibrary(const std::string& path, library::CLibraryFile* file)
{
    if (Error error = file->CreateLibrary(path))
        return error.describe();
    CCatalogXmlDoc& doc = file->GetCatalogDoc();
    library::CategoryPath music, films, empty;
    if (!library::AddCategory(doc, "Music", "", &music) || !library::AddCategory(doc, FILMS_NAME, "", &films) ||
        !library::AddCategory(doc, "Empty", "", &empty))
        return "categories";
    uint16_t audio = library::AddDisc(doc, music, "Best of \"Live\"");
    uint16_t folder = library::AddDisc(doc, films, FOLDER_ENTRY_LABEL);
    library::CategoryPath sub = films;
    if (!audio || !folder || !library::AddCategory(doc, "Sub", "", &sub))
        return "entries";
    doc.SetChildText(library::FindDisc(doc, music, audio), library::INDEX_MEDIA_TYPE, "1", nullptr);
    pugi::xml_node entry = library::FindDisc(doc, films, folder);
    doc.SetChildText(entry, library::INDEX_MEDIA_TYPE, "13", nullptr);
    doc.SetChildText(entry, library::INDEX_LOCATION, "/media/films/", nullptr);
    doc.SetChildText(entry, 23, "2", nullptr); // "x": two continuation parts
    for (auto [name, xml] : {std::pair{library::ContentStreamName(films, folder), MainContentXml()},
                             std::pair{library::GetContentPartStreamName(films, folder, 1), PartOneXml()},
                             std::pair{library::GetContentPartStreamName(films, folder, 2), PartTwoXml()},
                             std::pair{library::GetThumbnailStreamName(films, folder), std::string("<a1/>")}})
        if (std::string failure = PutStream(file, name, xml); !failure.empty())
            return failure;
    if (Error error = file->Save())
        return error.describe();
    return {};
}

} // namespace orbica::browsefixture
