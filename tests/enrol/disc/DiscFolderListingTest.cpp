// Listing a folder of a data disc from its mount point for the preview.
#include "DiscTestSupport.h"

#include "enrol/disc/DiscFolderListing.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace orbica::enrol::test {
namespace {

// Builds a small disc folder on the file system, lists it through its mount point and compares the
// result as a list of names, where a trailing slash marks a folder. One listing object serves
// every call, so a successful call has to replace its contents and a refused one has to leave them
// alone.
std::vector<std::string> Names(const DiscFolderListing& listing)
{
    std::vector<std::string> names;
    for (const DiscFolderItem& item : listing.items)
        names.push_back(item.name + (item.folder ? "/" : ""));
    return names;
}

TEST(DiscFolderListing, FoldersFirstByNameAndNeverOutsideTheDisc)
{
    TempFolder disc;
    disc.File("b.TXT", "12345");
    disc.File("A.txt");
    disc.File("noext");
    disc.Folder("zeta");
    disc.File("Alpha/inner.txt", "x");
    TempFolder outside;
    // The link leads to a folder outside the disc. It is listed among the files, without a slash,
    // so it offers no way out.
    ASSERT_EQ(::symlink(outside.path().c_str(), (disc.path() + "/link").c_str()), 0);

    DiscFolderListing listing;
    Error error;
    ASSERT_TRUE(ListDiscFolder(disc.path(), "", &listing, &error)) << error.describe();
    EXPECT_FALSE(listing.HasParent());
    EXPECT_EQ(Names(listing), (std::vector<std::string> {"Alpha/", "zeta/", "A.txt", "b.TXT", "link", "noext"}));
    // Item 3 is "b.TXT": the extension comes without its dot and keeps its capitals.
    EXPECT_EQ(listing.items[3].extension, "TXT");
    EXPECT_EQ(listing.items[3].size, 5);
    EXPECT_EQ(listing.items[5].extension, "");
    EXPECT_EQ(listing.items[0].size, -1);
    EXPECT_GT(listing.items[3].modified, 0);

    ASSERT_TRUE(ListDiscFolder(disc.path(), "Alpha", &listing, &error));
    EXPECT_TRUE(listing.HasParent());
    EXPECT_EQ(Names(listing), (std::vector<std::string> {"inner.txt"}));
    // An empty path stands for the top folder of the disc.
    EXPECT_EQ(ParentDiscFolder("Alpha"), "");
    EXPECT_EQ(ParentDiscFolder("Alpha/b"), "Alpha");
    EXPECT_EQ(ChildDiscFolder("", "Alpha"), "Alpha");
    EXPECT_EQ(ChildDiscFolder("Alpha", "b"), "Alpha/b");

    // Names that would leave the disc, and folders that cannot be read,
    // keep the listing as it was.
    for (const char* refused : {"..", "../x", "/etc", "Alpha/../..", "Alpha/", "./Alpha", "missing", "A.txt"}) {
        EXPECT_FALSE(ListDiscFolder(disc.path(), refused, &listing, &error)) << refused;
        // "Alpha" is left from the last successful call. "Alpha/" and "./Alpha" name a folder that
        // exists, yet only the plain spelling is accepted.
        EXPECT_EQ(listing.relative, "Alpha") << refused;
    }
}

} // namespace
} // namespace orbica::enrol::test
