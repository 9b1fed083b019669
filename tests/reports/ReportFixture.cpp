/*
 * Builds the small library on disc that the report tests open. It creates the file, adds two
 * categories and five entries to the catalogue document, writes the content and picture streams,
 * and saves. The paths filled by AddCategory and the numbers returned by AddDisc tie each entry to
 * its streams, so an entry must exist before its fields and streams are written.
 */
#include "tests/reports/ReportFixture.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"

#include <vector>

namespace report_test {

namespace {

// SetChildText wants an index, so the name is looked up in the short name table. A name that is
// not there sets nothing and reports nothing.
void SetChild(CCatalogXmlDoc& doc, const std::vector<uint16_t>& path, uint16_t n, const char* name,
              const std::string& text)
{
    for (int i = 0; i < CatalogShortNamesCount; ++i)
        if (CatalogShortName(i) == name)
            doc.SetChildText(orbica::library::FindDisc(doc, path, n), i, text, nullptr);
}

// write returns an error that is true on failure, hence the negation.
bool Put(orbica::library::CLibraryFile& library, const std::string& name, const std::string& bytes)
{
    auto stream = library.GetStorage().createStream(name);
    return stream && !stream->write(bytes.data(), bytes.size());
}

// The items go in as they stand, so they must already be escaped and well-formed.
std::string Content(const std::string& items)
{
    return "<?xml version=\"1.0\"?><a1 xmlns=\"urn:CDs\" i=\"13\">" + items + "</a1>";
}

} // namespace

bool BuildReportLibrary(const std::string& path, const std::string& picture)
{
    using namespace orbica::library;
    CLibraryFile library;
    if (library.CreateLibrary(path))
        return false;
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    const uint16_t loose = AddDisc(doc, {}, "Loose");
    SetChild(doc, {}, loose, "p", "13");
    std::vector<uint16_t> music;
    AddCategory(doc, "Music", "Rock & pop", &music);
    std::vector<uint16_t> films;
    AddCategory(doc, "Films", "", &films);
    // Émile, Zeta, Eddy is deliberately neither ascending nor descending, so a sorted report
    // differs from the stored order.
    const uint16_t emile = AddDisc(doc, music, "\xC3\x89mile");
    SetChild(doc, music, emile, "p", "1");
    SetChild(doc, music, emile, "r", "\xC3\x89mile");
    SetChild(doc, music, emile, "n", "2");
    SetChild(doc, music, emile, "s", "9.99");
    SetChild(doc, music, emile, "u", "../../evil/x.jpg");
    const uint16_t zeta = AddDisc(doc, music, "Zeta");
    SetChild(doc, music, zeta, "p", "3");
    SetChild(doc, music, zeta, "r", "Zeta");
    SetChild(doc, music, zeta, "n", "2");
    SetChild(doc, music, zeta, "s", "0.02");
    SetChild(doc, music, zeta, "u", "a/b.png");
    const uint16_t eddy = AddDisc(doc, music, "Eddy");
    SetChild(doc, music, eddy, "p", "1");
    SetChild(doc, music, eddy, "r", "Eddy");
    const uint16_t disc = AddDisc(doc, films, "Disc F");
    SetChild(doc, films, disc, "p", "13");
    SetChild(doc, films, disc, "x", "1");
    // The chain stops at the first failure, so Save runs only when all streams were written. Part
    // 1 holds deep.txt, which a report of the top level must not show.
    return Put(library, ContentStreamName(music, emile),
               Content("<b><c>Night</c><e>18000</e><g>ISRC1</g></b><b><c>Day</c><e>750</e></b>")) &&
           Put(library, ContentStreamName(music, zeta),
               Content("<b><c>data.bin</c><f>bin</f><e>5</e></b><b><c>Track02</c><f>cda</f><e>1500</e></b>")) &&
           Put(library, ContentStreamName(films, disc),
               Content("<a><c>docs</c><d>5F000000</d><d7>1</d7></a><b><c>b.txt</c><e>20</e></b>"
                       "<b><c>a.txt</c><e>10</e></b><b><c>  spaced  </c><e>1</e></b>")) &&
           Put(library, GetContentPartStreamName(films, disc, 1), Content("<b><c>deep.txt</c></b>")) &&
           Put(library, GetImageStreamName(music, emile), picture) &&
           Put(library, GetImageStreamName(music, zeta), picture) && !library.Save();
}


} // namespace report_test
