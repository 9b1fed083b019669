// The files pane's orders against a plain stable sort by its comparison:
// names that differ in case, accents and digits, equal keys, a shared
// prefix, both directions, sorts one after another, and folders large
// enough for the counting passes.
#include "panes/files/FilesPaneLogic.h"

#include "catalogue/CCatalogXmlDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace orbica;
using namespace orbica::panes;

namespace {

struct File {
    std::string name;
    int64_t size;
    int64_t modified;
    std::string ownName;
};

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

// A root folder holding files in this document order.
std::string ContentXml(const std::vector<File>& files)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"13\">";
    char number[40];
    for (const File& file : files) {
        std::snprintf(number, sizeof number, "%llX", static_cast<unsigned long long>(file.modified));
        xml += "<b><c>" + Escaped(file.name) + "</c><e>" + std::to_string(file.size) + "</e><d>" + number + "</d>";
        if (!file.ownName.empty())
            xml += "<e3>" + Escaped(file.ownName) + "</e3>";
        xml += "</b>";
    }
    return xml + "</a1>";
}

// What the pane must show: the previous order stably sorted by column,
// read backwards when descending.
std::vector<std::string> Expected(std::vector<FileListItem>& shown, int column, bool ascending)
{
    std::stable_sort(shown.begin(), shown.end(), [column](const FileListItem& a, const FileListItem& b) {
        return FilesPaneLogic::CompareFileListItems(a, b, column) < 0;
    });
    std::vector<std::string> names;
    for (const FileListItem& item : shown)
        names.push_back(item.name + "|" + std::to_string(item.documentOrder));
    if (!ascending)
        std::reverse(names.begin(), names.end());
    return names;
}

std::vector<std::string> Shown(const FilesPaneLogic& logic)
{
    std::vector<std::string> names;
    for (int row = 0; row < logic.RowCount(); ++row) {
        const FileListItem* item = logic.ItemAtRow(row);
        names.push_back(item->name + "|" + std::to_string(item->documentOrder));
    }
    return names;
}

void CheckEveryOrder(const std::vector<File>& files)
{
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml(ContentXml(files)));
    FilesPaneLogic logic;
    logic.ShowContent(&doc, "content", EntryContext{});
    ASSERT_TRUE(logic.LoadFolder(""));
    ASSERT_EQ(logic.RowCount(), static_cast<int>(files.size()));
    std::vector<FileListItem> reference = logic.files(); // document order
    // The listing is sorted by name first; then each column in turn, each
    // sort starting from the order the one before left.
    EXPECT_EQ(Shown(logic), Expected(reference, FilesPaneLogic::COLUMN_NAME, true));
    const struct { int column; bool ascending; } steps[] = {
        {FilesPaneLogic::COLUMN_NAME, false},     {FilesPaneLogic::COLUMN_SIZE, true},
        {FilesPaneLogic::COLUMN_TYPE, false},     {FilesPaneLogic::COLUMN_MODIFIED, true},
        {FilesPaneLogic::COLUMN_USER_NAME, true}, {FilesPaneLogic::COLUMN_SIZE, false},
        {FilesPaneLogic::COLUMN_NAME, true},      {FilesPaneLogic::COLUMN_TYPE, true},
    };
    for (const auto& step : steps) {
        logic.SortItems(step.column, step.ascending);
        EXPECT_EQ(Shown(logic), Expected(reference, step.column, step.ascending))
            << "column " << step.column << (step.ascending ? " ascending" : " descending");
    }
}

TEST(FileListOrderTest, TrickyNamesSortAsAStableSortByTheComparison)
{
    // Equal keys ("readme"/"README"/"ReadMe", equal sizes and dates) keep
    // document order ascending and read backwards descending.
    const std::vector<File> files = {
        {"readme", 10, 0x60000000, ""},      {"IMG_0010.JPG", 2, 0x60000002, "b"},
        {"README", 10, 0x60000000, "a"},     {"img_0009.jpg", 2, 0x5FFFFFFF, ""},
        {"ReadMe", 9, 0x60000001, "b"},      {"Äpfel.txt", 0, 0x60000000, "Zz"},
        {"äpfel.TXT", 0, 0x60000000, "zz"},  {"apfel.txt", 1, 0x60000000, ""},
        {"file10", 5, 0x60000003, ""},       {"file9", 5, 0x60000003, ""},
        {"file 1", 5, 0x60000003, ""},       {"ÉCOLE", 3, 1, "É"},
        {"école", 3, 1, "é"},                {"ecole", 3, 1, "e"},
        {"a", 7, 0x60000004, ""},            {"a.", 7, 0x60000004, ""},
        {"ab", 7, 0x60000004, ""},           {"A", 7, 0x60000004, ""},
        {"日本語.doc", 4096, 0x61000000, ""}, {"~$tmp.doc", 4096, 0x61000000, ""},
    };
    CheckEveryOrder(files);
}

TEST(FileListOrderTest, LargeFoldersWithASharedPrefixSortTheSameWay)
{
    // Beyond the size where the counting passes take over; many names share
    // their first eight bytes after the common prefix, so the rest decides.
    std::mt19937 random(19);
    const char* extensions[] = {".jpg", ".JPG", ".png", ".mp3", ".txt", ".tar.gz", ""};
    std::vector<File> files;
    for (int i = 0; i < 1500; ++i) {
        File file;
        const int n = static_cast<int>(random() % 700); // repeats: equal names
        char name[64];
        if (i % 2)
            std::snprintf(name, sizeof name, "%s_%08d_%s", random() % 2 ? "IMG" : "img", n / 7,
                          random() % 3 ? "Ümlaut" : "umlaut");
        else // groups of hundreds equal in their first sixteen bytes
            std::snprintf(name, sizeof name, "Holiday %s from the summer of %04d", random() % 2 ? "photos" : "Photos",
                          n % 97);
        file.name = std::string(name) + extensions[random() % 7];
        file.size = static_cast<int64_t>(random() % 50);
        file.modified = 0x50000000 + static_cast<int64_t>(random() % 40);
        file.ownName = random() % 4 ? "" : "own " + std::to_string(random() % 20);
        files.push_back(file);
    }
    CheckEveryOrder(files);
}

} // namespace
