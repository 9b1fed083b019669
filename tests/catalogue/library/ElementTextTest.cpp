// The catalogue keeps its texts in their elements (one node less per text).
// Every way the program reads and changes catalogue texts must give what it
// gives on a catalogue whose texts are nodes: the same edits on both end in
// the same saved bytes, and a text is never lost or written twice.
#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTreeSink.h"
#include "catalogue/library/MemoryLibraryTree.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/storage/CompoundFile.h"
#include "platform/xml/SaxContentHandler.h"
#include "platform/xml/SaxReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orbica::library::test {
namespace {

using xml::ElementText;

// Plain, escaped, CDATA and mixed texts, empty elements, a stray text before
// a category's children, a comment, nested scan settings.
const char* const CATALOGUE =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<a><!-- kept -->\n"
    "<b g=\"1\"><c>Music</c><d>6B265C65</d><f>Kept &amp; shelved</f>\n"
    "  <e g=\"1\"><h>Abbey Road</h><i>/media/cd</i><n>17</n><p>1</p><f><![CDATA[a <b> c]]></f></e>\n"
    "  <e g=\"2\"><h>Rock <![CDATA[& Roll]]> tail</h><k></k><q>  spaced  </q>"
    "<a1><a2>1F</a2><a3><a4>/tmp</a4><a5>3</a5></a3></a1></e>\n"
    "  <b g=\"3\">stray<c>Jazz</c><e g=\"1\"><h><![CDATA[<Kind>]]> of Blue</h><s>7</s></e></b>\n"
    "</b>\n"
    "<b g=\"2\"><c>Films</c></b>\n"
    "<e g=\"3\"><h>Loose disc</h><s>abc</s><x>1</x></e>\n"
    "</a>\n";

class ElementTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbica-element-text-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    static void Load(CCatalogXmlDoc& doc, std::string_view bytes, ElementText text)
    {
        xml::XmlBuffer buffer(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.data());
        ASSERT_FALSE(doc.LoadXml(std::move(buffer), text));
    }

    static std::string Saved(const CCatalogXmlDoc& doc)
    {
        std::string out;
        EXPECT_FALSE(doc.SaveXml(out));
        return out;
    }

    std::string m_folder;
};

int Occurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Every event of a DOM walk, one line each.
class EventLog final : public xml::SaxContentHandler {
public:
    std::string log;
    bool startElement(std::string_view, std::string_view, std::string_view qName,
                      const xml::SaxAttributes&) override
    {
        log += "<" + std::string(qName) + ">";
        return true;
    }
    bool endElement(std::string_view, std::string_view, std::string_view qName) override
    {
        log += "</" + std::string(qName) + ">";
        return true;
    }
    bool characters(std::string_view text) override
    {
        log += text;
        return true;
    }
    bool startCDATA() override
    {
        log += "[";
        return true;
    }
    bool endCDATA() override
    {
        log += "]";
        return true;
    }
};

// What a reader of the catalogue sees: every element's text by name, the
// library tree, the DOM walk and an XPath string value.
std::string ReadAll(const CCatalogXmlDoc& doc)
{
    std::string seen;
    std::vector<pugi::xml_node> nodes;
    SelectCategories(doc, &nodes, false);
    std::vector<pugi::xml_node> entries;
    SelectDiscs(doc.GetRoot(), &entries, false);
    nodes.insert(nodes.end(), entries.begin(), entries.end());
    for (const pugi::xml_node& node : nodes)
        for (int index = 0; index < 40; ++index) {
            std::string text;
            if (CCatalogXmlDoc::GetChildText(node, &text, index, nullptr))
                seen += std::to_string(index) + "=" + text + "|";
        }
    MemoryLibraryTree tree("root");
    EXPECT_FALSE(LoadLibraryTree(doc, tree));
    for (size_t i = 1; i <= tree.size(); ++i)
        seen += "tree " + tree.node(static_cast<LibraryTreeSink::Item>(i)).text + " " +
                std::to_string(tree.node(static_cast<LibraryTreeSink::Item>(i)).data) + "|";
    EventLog events;
    EXPECT_FALSE(xml::WalkSax(*doc.GetDocument(), events));
    seen += events.log;
    seen += std::to_string(doc.SelectNodes("//e[h='Abbey Road']", nullptr)) + "|";
    seen += pugi::xpath_query("string(//e[contains(h, 'Roll')]/q)").evaluate_string(doc.GetRoot());
    return seen;
}

// The edits the program makes to texts and entries, in one sequence.
void Edit(CCatalogXmlDoc& doc, CCatalogXmlDoc& other, storage::Storage& storage)
{
    pugi::xml_node abbey = FindDisc(doc, {1}, 1);
    pugi::xml_node rock = FindDisc(doc, {1}, 2);
    pugi::xml_node loose = FindDisc(doc, {}, 3);
    ASSERT_TRUE(abbey && rock && loose);
    EXPECT_TRUE(doc.SetChildText(abbey, INDEX_LABEL, "Abbey Road (remastered)", nullptr)); // replaced
    EXPECT_TRUE(doc.SetChildText(abbey, INDEX_COMMENT, "plain now", nullptr));              // CDATA to text
    EXPECT_TRUE(doc.SetChildText(abbey, INDEX_LOCATION, "Tom & Jerry <1>", nullptr));       // text to CDATA
    EXPECT_TRUE(doc.SetChildText(abbey, INDEX_TRACKS, "", nullptr));                        // cleared
    EXPECT_TRUE(doc.SetChildText(abbey, INDEX_MEDIA_TYPE, "", nullptr));
    EXPECT_TRUE(doc.SetChildText(abbey, INDEX_MEDIA_TYPE, "12", nullptr)); // set again once empty
    EXPECT_TRUE(doc.SetChildText(rock, INDEX_LABEL, "Rock and Roll", nullptr)); // mixed to text
    EXPECT_TRUE(doc.SetChildText(rock, 10, "VOL", nullptr));                   // empty element
    EXPECT_TRUE(doc.SetChildText(rock, 17, "New album", nullptr));             // created
    EXPECT_TRUE(doc.SetChildText(FindCategory(doc, {1, 3}), INDEX_NAME, "Jazz & Blues", nullptr));
    EXPECT_TRUE(doc.CopyChildText(abbey, loose, INDEX_LABEL));    // into an existing child
    EXPECT_TRUE(doc.CopyChildText(abbey, loose, INDEX_LOCATION)); // the child moves over
    EXPECT_TRUE(doc.CopyChildText(rock, abbey, 16));

    CategoryPath shelf;
    ASSERT_TRUE(AddCategory(doc, "New shelf", "described", &shelf));
    const uint16_t added = AddDisc(doc, shelf, "Added");
    ASSERT_TRUE(added);
    EXPECT_TRUE(doc.SetChildText(FindDisc(doc, shelf, added), INDEX_PRICE, "9.99", nullptr));
    EXPECT_TRUE(MoveDisc(doc, 1, {1, 3}, shelf, storage));
    EXPECT_TRUE(MoveCategory(doc, {2}, {1}, storage));
    EXPECT_TRUE(DeleteDisc(doc, {}, 3, storage));

    // An entry copied to another library and back, as a transfer does.
    pugi::xml_node copy = other.GetRoot().append_copy(FindDisc(doc, {1}, 2));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(other.SetChildText(copy, INDEX_LABEL, "Copied", nullptr));
    EXPECT_TRUE(other.SetChildText(copy, INDEX_TRACKS, "3", nullptr));
    pugi::xml_node back = FindCategory(doc, shelf).append_copy(other.GetRoot().child(ELEMENT_ENTRY));
    ASSERT_TRUE(back);
    EXPECT_TRUE(CCatalogXmlDoc::SetAttribute(back, ATTR_NUMBER, int64_t{7}));
    EXPECT_TRUE(doc.SetChildText(back, INDEX_LOCATION, "", nullptr));
}

TEST_F(ElementTextTest, EditsSaveTheSameBytesAsOnTextNodes)
{
    std::unique_ptr<storage::CompoundFile> scratch = storage::CompoundFile::Create(m_folder + "/scratch.cds");
    ASSERT_TRUE(scratch);
    storage::Storage storage = scratch->root();

    CCatalogXmlDoc nodes, inElement;
    Load(nodes, CATALOGUE, ElementText::Nodes);
    Load(inElement, CATALOGUE, ElementText::InElement);
    // The texts really are in the elements: no child below a label.
    const pugi::xml_node label = FindDisc(inElement, {1}, 1).child("h");
    EXPECT_FALSE(label.first_child());
    EXPECT_STREQ(label.value(), "Abbey Road");

    EXPECT_EQ(ReadAll(inElement), ReadAll(nodes));
    EXPECT_EQ(Saved(inElement), Saved(nodes));

    CCatalogXmlDoc otherNodes, otherInElement;
    Load(otherNodes, "<a><e g=\"1\"><h>There</h></e></a>", ElementText::Nodes);
    Load(otherInElement, "<a><e g=\"1\"><h>There</h></e></a>", ElementText::InElement);
    Edit(nodes, otherNodes, storage);
    Edit(inElement, otherInElement, storage);
    EXPECT_EQ(ReadAll(inElement), ReadAll(nodes));
    const std::string saved = Saved(nodes);
    EXPECT_EQ(Saved(inElement), saved);
    EXPECT_EQ(Saved(otherInElement), Saved(otherNodes));
    for (const char* text : {"Abbey Road (remastered)", "plain now", "Rock and Roll", "<![CDATA[Jazz & Blues]]>",
                             "<k>VOL</k>", "<r>New album</r>", "<p>12</p>"})
        EXPECT_EQ(Occurrences(saved, text), 1) << text; // there, and once
    EXPECT_NE(Saved(otherInElement).find("<h>Copied</h><k>VOL</k>"), std::string::npos);
    EXPECT_NE(Saved(otherInElement).find("<n>3</n></e></a>"), std::string::npos);

    // Saved, read again with the texts in the elements, saved again: the
    // same bytes, nothing doubled.
    CCatalogXmlDoc again;
    Load(again, saved, ElementText::InElement);
    EXPECT_EQ(ReadAll(again), ReadAll(nodes));
    EXPECT_EQ(Saved(again), saved);
}

TEST_F(ElementTextTest, LibraryOpensWithTextsInElementsAndSavesThemOnce)
{
    const std::string path = m_folder + "/library.cds";
    {
        std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::Create(path);
        ASSERT_TRUE(file);
        std::unique_ptr<storage::StorageStream> stream = file->root().createStream("categories");
        ASSERT_TRUE(stream);
        ASSERT_FALSE(stream->write(std::string(CATALOGUE)));
        stream.reset();
        ASSERT_FALSE(file->commit());
    }
    std::unique_ptr<storage::CompoundFile> scratch = storage::CompoundFile::Create(m_folder + "/scratch.cds");
    ASSERT_TRUE(scratch);
    storage::Storage scratchRoot = scratch->root();
    CCatalogXmlDoc expected, otherExpected, other;
    Load(expected, CATALOGUE, ElementText::Nodes);
    Load(otherExpected, "<a/>", ElementText::Nodes);
    Load(other, "<a/>", ElementText::Nodes);
    Edit(expected, otherExpected, scratchRoot);

    CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(path, &readOnly, &created));
    EXPECT_FALSE(FindDisc(library.GetCatalogDoc(), {1}, 1).child("h").first_child());
    storage::Storage root = library.GetStorage();
    Edit(library.GetCatalogDoc(), other, root);
    ASSERT_FALSE(library.Save());
    library.Close();

    // Reopened and saved once more without a change: the stream is what the
    // edits made on text nodes save.
    ASSERT_FALSE(library.OpenLibrary(path, &readOnly, &created));
    ASSERT_FALSE(library.Save());
    std::unique_ptr<storage::StorageStream> stream =
        library.GetStorage().openStream("categories", storage::OpenMode::ReadOnly);
    ASSERT_TRUE(stream);
    std::string bytes;
    ASSERT_FALSE(stream->readToEnd(bytes, 1 << 20));
    EXPECT_EQ(bytes, Saved(expected));
}

} // namespace
} // namespace orbica::library::test
