// XPath with the content prefix: the same expressions select the same nodes
// whether a content document uses a default namespace or a prefix, values are
// matched through variables, and bad expressions fail without throwing.
#include "platform/xml/XPath.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orbica;
using namespace orbica::xml;

namespace {

// The same content document three ways: as the program writes it, with a
// prefix of its own, and with the namespace declared below the root.
const char* const CONTENT_FORMS[] = {
    "<a1 xmlns='urn:CDs' i='3'><a><c>Music</c><b><c>x.mp3</c></b><a><c>Live</c></a></a>"
    "<a><c>Say \"hi\" [1]</c></a><b><c>readme</c></b></a1>",
    "<p:a1 xmlns:p='urn:CDs' i='3'><p:a><p:c>Music</p:c><p:b><p:c>x.mp3</p:c></p:b><p:a><p:c>Live</p:c></p:a></p:a>"
    "<p:a><p:c>Say \"hi\" [1]</p:c></p:a><p:b><p:c>readme</p:c></p:b></p:a1>",
    "<w><a1 xmlns='urn:CDs' i='3'><a><c>Music</c><b><c>x.mp3</c></b><a><c>Live</c></a></a>"
    "<a><c>Say \"hi\" [1]</c></a><b><c>readme</c></b></a1></w>",
};

std::vector<std::string> Texts(const pugi::xpath_node_set& nodes)
{
    std::vector<std::string> texts;
    for (const pugi::xpath_node& node : nodes)
        texts.push_back(node.node() ? TextOf(node.node()) : node.attribute().value());
    return texts;
}

class ContentPrefix : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ParseXml(m_document, GetParam()).ok());
        m_root = m_document.document_element();
        if (std::string(m_root.name()) == "w")
            m_root = m_root.first_child();
    }
    pugi::xml_document m_document;
    pugi::xml_node m_root;
};

TEST_P(ContentPrefix, SelectsByLocalNameInTheNamespace)
{
    EXPECT_EQ(Texts(SelectNodes(m_root, "a:a/a:c")), (std::vector<std::string>{"Music", "Say \"hi\" [1]"}));
    EXPECT_EQ(Texts(SelectNodes(m_root, ".//a:b/a:c")), (std::vector<std::string>{"x.mp3", "readme"}));
    EXPECT_EQ(SelectNodes(m_root, "a:*").size(), 3u);
    EXPECT_EQ(Texts(SelectNodes(m_root, "child::a:b/child::a:c")), (std::vector<std::string>{"readme"}));
    EXPECT_EQ(std::string(SelectSingleNode(m_root, "a:a[a:c='Music']/a:a/a:c").first_child().value()), "Live");
    EXPECT_EQ(Texts(SelectNodes(m_root, "@i")), (std::vector<std::string>{"3"}));
}

TEST_P(ContentPrefix, ValuesAreMatchedThroughVariables)
{
    XPathVariables variables;
    ASSERT_TRUE(variables.set("name", "Say \"hi\" [1]"));
    XPathQuery query("a:a[a:c = $name]", &variables);
    ASSERT_TRUE(query.error().ok()) << query.error().describe();
    EXPECT_EQ(query.select(m_root).size(), 1u);
    ASSERT_TRUE(variables.set("name", "Music"));
    EXPECT_EQ(Texts(query.select(m_root)), (std::vector<std::string>{"Musicx.mp3Live"}));
    ASSERT_TRUE(variables.set("name", "'] | //*[1"));
    EXPECT_EQ(query.select(m_root).size(), 0u);
}

std::string FormName(const testing::TestParamInfo<const char*>& info)
{
    static const char* const NAMES[] = {"default_namespace", "own_prefix", "declared_below"};
    return NAMES[info.index];
}

INSTANTIATE_TEST_SUITE_P(Forms, ContentPrefix, testing::ValuesIn(CONTENT_FORMS), FormName);

TEST(XPath, LibraryDocumentAndUnchangedLiterals)
{
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, "<a><b g='1'><c>a:a</c><b g='3'><c>In</c><e g='4'/></b></b><e g='2'/>"
                                   "<b g='9'><c>x</c></b></a>")
                    .ok());
    const pugi::xml_node root = document.document_element();
    EXPECT_EQ(Texts(SelectNodes(root, "b[@g=\"1\"]/b[@g=\"3\"]/c")), (std::vector<std::string>{"In"}));
    EXPECT_EQ(SelectNodes(root, "b[@g=3]").size(), 0u);
    EXPECT_EQ(Texts(SelectNodes(root, "*/@g")), (std::vector<std::string>{"1", "2", "9"}));
    EXPECT_EQ(SelectNodes(root, ".//e").size(), 2u);
    // A literal that looks like a prefixed name is left alone.
    EXPECT_EQ(SelectNodes(root, "b[c='a:a']").size(), 1u);
    // No content namespace here: prefixed steps find nothing.
    EXPECT_EQ(SelectNodes(root, "a:b").size(), 0u);
}

TEST(XPath, BadExpressionsFailWithoutThrowing)
{
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, "<a><b/></a>").ok());
    for (const char* expression : {"b[", "", "count(b)", "b/@", "$undefined", "a:b[", "///"}) {
        Error error;
        EXPECT_EQ(SelectNodes(document.document_element(), expression, nullptr, &error).size(), 0u) << expression;
        EXPECT_EQ(error.code, ErrorCode::InvalidArgument) << expression;
        EXPECT_FALSE(SelectSingleNode(document.document_element(), expression));
    }
    Error error;
    EXPECT_EQ(SelectNodes(pugi::xml_node(), "b", nullptr, &error).size(), 0u);
}

} // namespace
