#include "catalogue/ResourceFolder.h"
#include "catalogue/settings/CUISettingXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace orbica {
namespace {

const std::string OWN_FILE = ORBICA_SOURCE_DIR "/resources/uiassets/UISetting.XML";

TEST(UISettingXmlTest, OurFileHoldsEveryTableTheProgramReads)
{
    CUISettingXml settings = CUISettingXml::FromFile(OWN_FILE);
    ASSERT_TRUE(settings.GetLoadError().ok()) << settings.GetLoadError().describe();

    std::vector<std::string> texts;
    ASSERT_TRUE(settings.GetToolBarTexts(&texts));
    EXPECT_EQ(texts.size(), 14u); // 13 buttons and the find button's text while searching
    EXPECT_EQ(texts[7], "Find");
    settings.GetToolBarTexts(&texts);
    EXPECT_EQ(texts.size(), 28u); // appended, not replaced

    const struct {
        const char* xpath;
        size_t count;
    } tables[] = {
        {"//UIGeneralXMLNameDesc/n", 31},   {"//UICDPartXMLFullNames/n", 69}, {"//ArchivePartXMLFullNames/n", 12},
        {"//MediaTypes/n", 19},             {"//ExposurePrograms/n", 10},
    };
    for (const auto& table : tables) {
        texts.clear();
        EXPECT_TRUE(settings.GetTextList(table.xpath, &texts));
        EXPECT_EQ(texts.size(), table.count) << table.xpath;
    }
    texts.clear();
    settings.GetTextList("//MediaTypes/n", &texts);
    EXPECT_EQ(texts[1], "Audio CD");
    EXPECT_EQ(texts[13], "Hard disk folder");

    const struct {
        const char* view;
        size_t columns;
    } views[] = {{"UIDlgSubFolderSetting", 6}, {"UIDlgAddCDDrives", 6}, {"UICategoryListView", 7},
                 {"UIDataListView", 5},        {"UIAduioListView", 7},  {"UIArchiveListView", 7},
                 {"UISearchListView", 3}};
    for (const auto& view : views) {
        std::vector<ListColumnDef> columns;
        EXPECT_TRUE(settings.GetListColumns(view.view, &columns));
        ASSERT_EQ(columns.size(), view.columns) << view.view;
        for (const ListColumnDef& column : columns) {
            EXPECT_FALSE(column.heading.empty());
            EXPECT_GT(column.width, 0);
        }
    }
}

TEST(UISettingXmlTest, ColumnValuesAndMissingParts)
{
    // Other test runs on the machine use the temporary folder too.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("orbica-uisetting-test-" + std::to_string(::getpid()) + ".xml")).string();
    std::ofstream(path) << "<UISetting><V><col><cn>A</cn><ca>1</ca><cw>wide</cw></col><col><ca>x</ca></col></V>"
                           "<W name=\"it's\"/></UISetting>";
    CUISettingXml settings = CUISettingXml::FromFile(path);
    ASSERT_TRUE(settings.GetLoadError().ok());
    std::vector<ListColumnDef> columns;
    EXPECT_TRUE(settings.GetListColumns("V", &columns));
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].heading, "A");
    EXPECT_EQ(columns[0].format, 1);
    EXPECT_EQ(columns[0].width, 0);
    EXPECT_EQ(columns[1].heading, "");
    EXPECT_EQ(columns[1].format, 0);
    columns.clear();
    EXPECT_TRUE(settings.GetListColumns("Missing", &columns));
    EXPECT_TRUE(settings.GetListColumns("V']/col | //*[x='", &columns));
    EXPECT_TRUE(columns.empty());
    std::vector<std::string> texts = {"kept"};
    EXPECT_TRUE(settings.GetTextList("//Nothing", &texts));
    EXPECT_EQ(texts, std::vector<std::string>{"kept"});
    EXPECT_FALSE(settings.GetTextList("//[", &texts));

    std::ofstream(path) << "<UISetting><unclosed></UISetting>";
    CUISettingXml broken = CUISettingXml::FromFile(path);
    EXPECT_FALSE(broken.GetLoadError().ok());
    EXPECT_FALSE(broken.GetLoadError().message.empty());
    EXPECT_TRUE(broken.GetToolBarTexts(&texts));
    EXPECT_EQ(texts.size(), 1u);
    std::filesystem::remove(path);
}

TEST(UISettingXmlTest, TheCopyBesideTheProgramsIsFound)
{
    // The build copies resources/ beside the programs; tests live there too.
    std::string folder = FindResourceFolder();
    ASSERT_FALSE(folder.empty());
    CUISettingXml settings;
    EXPECT_TRUE(settings.GetLoadError().ok()) << settings.GetPath();
    std::vector<std::string> texts;
    settings.GetToolBarTexts(&texts);
    EXPECT_EQ(texts.size(), 14u);

    ::setenv("ORBICA_RESOURCE_DIR", ORBICA_SOURCE_DIR "/resources", 1);
    EXPECT_EQ(FindResourceFolder(), ORBICA_SOURCE_DIR "/resources");
    ::unsetenv("ORBICA_RESOURCE_DIR");
}

} // namespace
} // namespace orbica
