#include "catalogue/library/CategoryOperations.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CatalogueDepth.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/xml/XmlDocument.h"

#include <cstdio>
#include <ctime>

namespace orbica::library {

namespace {

bool Fail(Error* error, ErrorCode code, std::string message)
{
    if (error)
        *error = Error(code, std::move(message));
    return false;
}

std::string PositionText(const CategoryPath& path)
{
    return path.empty() ? std::string("the root") : "category " + JoinCategoryPath(path, "/");
}

// ASCII lower-casing, the C library's in its default locale.
std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The next number of parent, or 0 (with *error) when parent is full.
uint16_t TakeNextNumber(const pugi::xml_node& parent, const CategoryPath& parentPath, Error* error)
{
    int next = GetNextChildNumber(parent);
    if (next > MAX_CHILD_NUMBER) {
        Fail(error, ErrorCode::InvalidArgument,
             PositionText(parentPath) + " already holds a child numbered " + std::to_string(MAX_CHILD_NUMBER) +
                 "; no further number fits");
        return 0;
    }
    return static_cast<uint16_t>(next);
}

bool CheckNames(const std::vector<std::pair<std::string, std::string>>& renames, Error* error)
{
    for (const auto& [oldName, newName] : renames) {
        if (!FitsStreamName(newName))
            return Fail(error, ErrorCode::InvalidArgument,
                        "the stream name \"" + newName + "\" would exceed " + std::to_string(MAX_STREAM_NAME_LENGTH) +
                            " characters; the library is nested too deeply for this move");
    }
    return true;
}

void ApplyRenames(const std::vector<std::pair<std::string, std::string>>& renames, storage::Storage& storage)
{
    for (const auto& [oldName, newName] : renames) {
        if (oldName == newName)
            continue;
        // The results are not needed: a stream that is not there just gets no new name.
        (void)storage.destroyElement(newName);
        (void)storage.renameElement(oldName, newName);
    }
}

bool IsSameOrInside(const pugi::xml_node& node, const pugi::xml_node& ancestor)
{
    for (pugi::xml_node current = node; current; current = current.parent())
        if (current == ancestor)
            return true;
    return false;
}

uint16_t NumberOf(const pugi::xml_node& node)
{
    uint16_t number = 0;
    CCatalogXmlDoc::GetAttributeU16(node, ATTR_NUMBER, &number);
    return number;
}

// Stream names are built from the numbers of a node and its ancestors, so a
// category or entry without a number (missing, 0, not a number) would name
// another node's streams: without its "-n" tail, "thu1-2" is also entry 2 of
// category 1. Any such node in or below the subtree makes the catalogue
// damaged, and an operation over the subtree is refused before it begins.
bool CheckSubtreeNumbers(const pugi::xml_node& top, const CategoryPath& path, Error* error)
{
    auto numbered = [](const pugi::xml_node& node) {
        std::string_view name = node.name();
        if (name != ELEMENT_CATEGORY && name != ELEMENT_ENTRY)
            return true;
        uint16_t number = 0;
        return CCatalogXmlDoc::GetAttributeU16(node, ATTR_NUMBER, &number) && number != 0;
    };
    // Document order without recursion: down first, then along, then up.
    pugi::xml_node node = top.first_child();
    while (node && node != top) {
        if (node.type() == pugi::node_element && !numbered(node))
            return Fail(error, ErrorCode::Corrupt,
                        "the library is damaged: " + PositionText(path) +
                            " holds a category or entry without a valid number; nothing was changed");
        if (node.first_child() && std::string_view(node.name()) == ELEMENT_CATEGORY) {
            node = node.first_child();
            continue;
        }
        while (node != top && !node.next_sibling())
            node = node.parent();
        if (node != top)
            node = node.next_sibling();
    }
    return true;
}

std::string HexTime()
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu));
    return text;
}

pugi::xml_node AppendTextChild(pugi::xml_node parent, int nameIndex, std::string_view text)
{
    pugi::xml_node child = parent.append_child(CatalogShortName(nameIndex).data());
    if (child && !orbica::xml::SetText(child, text, false))
        return {};
    return child;
}

} // namespace

int GetNextChildNumber(const pugi::xml_node& parent)
{
    int largest = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        std::string_view name = child.name();
        if (name != ELEMENT_CATEGORY && name != ELEMENT_ENTRY)
            continue;
        uint16_t number = 0;
        if (CCatalogXmlDoc::GetAttributeU16(child, ATTR_NUMBER, &number) && number > largest)
            largest = number;
    }
    return largest + 1;
}

bool GetContentStreamName(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t* n, std::string* out)
{
    out->clear();
    if (*n == 0) {
        pugi::xml_node category = FindCategory(doc, path);
        if (!category)
            return false;
        uint16_t next = TakeNextNumber(category, path, nullptr);
        if (next == 0)
            return false;
        *n = next;
    }
    *out = ContentStreamName(path, *n);
    return true;
}

uint16_t AddCategory(CCatalogXmlDoc& doc, std::string_view name, std::string_view description, CategoryPath* path,
                     Error* error)
{
    pugi::xml_node parent = FindCategory(doc, *path);
    if (!parent || !doc.GetRoot()) {
        Fail(error, ErrorCode::NotFound, PositionText(*path) + " does not exist");
        return 0;
    }
    if (path->size() >= size_t(MAX_CATEGORY_DEPTH)) {
        Fail(error, ErrorCode::InvalidArgument,
             "categories nest at most " + std::to_string(MAX_CATEGORY_DEPTH) + " levels deep");
        return 0;
    }
    std::string wanted = LowerAscii(name);
    std::string existingName;
    for (pugi::xml_node child = parent.child(ELEMENT_CATEGORY); child; child = child.next_sibling(ELEMENT_CATEGORY)) {
        uint16_t number = 0;
        if (!CCatalogXmlDoc::GetAttributeU16(child, ATTR_NUMBER, &number))
            continue;
        if (CCatalogXmlDoc::GetChildText(child, &existingName, INDEX_NAME, nullptr) &&
            LowerAscii(existingName) == wanted) {
            path->push_back(number);
            return number;
        }
    }
    uint16_t number = TakeNextNumber(parent, *path, error);
    if (number == 0)
        return 0;
    pugi::xml_node category = parent.append_child(ELEMENT_CATEGORY);
    bool made = category && CCatalogXmlDoc::SetAttribute(category, ATTR_NUMBER, static_cast<int64_t>(number)) &&
                AppendTextChild(category, INDEX_NAME, name) && AppendTextChild(category, INDEX_CREATED, HexTime()) &&
                (description.empty() || AppendTextChild(category, INDEX_COMMENT, description));
    if (!made) {
        if (category)
            parent.remove_child(category);
        Fail(error, ErrorCode::OutOfMemory, "the category could not be created");
        return 0;
    }
    path->push_back(number);
    return 1;
}

uint16_t AddDisc(CCatalogXmlDoc& doc, const CategoryPath& path, std::string_view label, Error* error)
{
    pugi::xml_node parent = FindCategory(doc, path);
    if (!parent || !doc.GetRoot()) {
        Fail(error, ErrorCode::NotFound, PositionText(path) + " does not exist");
        return 0;
    }
    uint16_t number = TakeNextNumber(parent, path, error);
    if (number == 0)
        return 0;
    pugi::xml_node entry = parent.append_child(ELEMENT_ENTRY);
    if (!entry || !CCatalogXmlDoc::SetAttribute(entry, ATTR_NUMBER, static_cast<int64_t>(number)) ||
        !doc.SetChildText(entry, INDEX_LABEL, label, nullptr)) {
        if (entry)
            parent.remove_child(entry);
        Fail(error, ErrorCode::OutOfMemory, "the entry could not be created");
        return 0;
    }
    return number;
}

std::vector<std::pair<std::string, std::string>> DiscStreamRenames(const CategoryPath& oldPath, uint16_t oldN,
                                                                   const CategoryPath& newPath, uint16_t newN,
                                                                   int partCount, bool keepImage)
{
    std::vector<std::pair<std::string, std::string>> renames;
    renames.emplace_back(ContentStreamName(oldPath, oldN), ContentStreamName(newPath, newN));
    for (int k = 1; k <= partCount; ++k)
        renames.emplace_back(GetContentPartStreamName(oldPath, oldN, static_cast<uint32_t>(k)),
                             GetContentPartStreamName(newPath, newN, static_cast<uint32_t>(k)));
    renames.emplace_back(GetThumbnailStreamName(oldPath, oldN), GetThumbnailStreamName(newPath, newN));
    renames.emplace_back(GetArchiveStreamName(oldPath, oldN), GetArchiveStreamName(newPath, newN));
    if (!keepImage)
        renames.emplace_back(GetImageStreamName(oldPath, oldN), GetImageStreamName(newPath, newN));
    return renames;
}

bool RenameDiscStreams(const CCatalogXmlDoc& doc, const CategoryPath& oldPath, uint16_t oldN,
                       const CategoryPath& newPath, uint16_t newN, storage::Storage& storage, bool keepImage,
                       Error* error)
{
    if (oldPath == newPath && oldN == newN)
        return true;
    pugi::xml_node entry = FindDisc(doc, oldPath, oldN);
    if (!entry || oldN == 0)
        entry = FindDisc(doc, newPath, newN);
    int parts = newN == 0 && oldN == 0 ? 0 : GetDiscPartCount(entry);
    auto renames = DiscStreamRenames(oldPath, oldN, newPath, newN, parts, keepImage);
    if (!CheckNames(renames, error))
        return false;
    ApplyRenames(renames, storage);
    return true;
}

bool MoveCategory(CCatalogXmlDoc& doc, const CategoryPath& path, const CategoryPath& targetPath,
                  storage::Storage& storage, Error* error, CategoryPath* newPath)
{
    if (path.empty())
        return Fail(error, ErrorCode::InvalidArgument, "the root of the library is not a category and cannot be moved");
    pugi::xml_node category = FindCategory(doc, path);
    if (!category)
        return Fail(error, ErrorCode::NotFound, PositionText(path) + " does not exist");
    pugi::xml_node target = FindCategory(doc, targetPath);
    if (!target)
        return Fail(error, ErrorCode::NotFound, "the target " + PositionText(targetPath) + " does not exist");
    if (IsSameOrInside(target, category))
        return Fail(error, ErrorCode::InvalidArgument,
                    "a category cannot be moved into itself or into one of its sub-categories");
    if (targetPath.size() + size_t(CategoryHeight(category)) > size_t(MAX_CATEGORY_DEPTH))
        return Fail(error, ErrorCode::InvalidArgument,
                    "the move would nest categories more than " + std::to_string(MAX_CATEGORY_DEPTH) + " levels deep");
    if (!CheckSubtreeNumbers(category, path, error))
        return false;
    uint16_t number = TakeNextNumber(target, targetPath, error);
    if (number == 0)
        return false;

    CategoryPath movedPath = targetPath;
    movedPath.push_back(number);

    // Every rename is planned, and every new name checked, before anything changes.
    std::vector<pugi::xml_node> entries;
    SelectDiscs(category, &entries, false);
    std::vector<std::pair<std::string, std::string>> renames;
    for (const pugi::xml_node& entry : entries) {
        CategoryPath oldEntryPath;
        GetNodePath(doc, entry.parent(), &oldEntryPath);
        CategoryPath newEntryPath = movedPath;
        newEntryPath.insert(newEntryPath.end(), oldEntryPath.begin() + static_cast<std::ptrdiff_t>(path.size()),
                            oldEntryPath.end());
        uint16_t g = NumberOf(entry);
        auto entryRenames = DiscStreamRenames(oldEntryPath, g, newEntryPath, g, GetDiscPartCount(entry), false);
        renames.insert(renames.end(), entryRenames.begin(), entryRenames.end());
    }
    if (!CheckNames(renames, error))
        return false;

    if (!target.append_move(category))
        return Fail(error, ErrorCode::OutOfMemory, "the category could not be moved");
    CCatalogXmlDoc::SetAttribute(category, ATTR_NUMBER, static_cast<int64_t>(number));
    ApplyRenames(renames, storage);
    if (newPath)
        *newPath = movedPath;
    return true;
}

bool MoveDisc(CCatalogXmlDoc& doc, uint16_t n, const CategoryPath& path, const CategoryPath& targetPath,
              storage::Storage& storage, Error* error, uint16_t* newNumber)
{
    pugi::xml_node entry = n == 0 ? pugi::xml_node() : FindDisc(doc, path, n);
    if (!entry)
        return Fail(error, ErrorCode::NotFound, "entry " + std::to_string(n) + " of " + PositionText(path) +
                                                    " does not exist");
    pugi::xml_node target = FindCategory(doc, targetPath);
    if (!target || !doc.GetRoot())
        return Fail(error, ErrorCode::NotFound, "the target " + PositionText(targetPath) + " does not exist");
    uint16_t number = TakeNextNumber(target, targetPath, error);
    if (number == 0)
        return false;
    auto renames = DiscStreamRenames(path, n, targetPath, number, GetDiscPartCount(entry), false);
    if (!CheckNames(renames, error))
        return false;

    CCatalogXmlDoc::SetAttribute(entry, ATTR_NUMBER, static_cast<int64_t>(number));
    if (!target.append_move(entry))
        return Fail(error, ErrorCode::OutOfMemory, "the entry could not be moved");
    ApplyRenames(renames, storage);
    if (newNumber)
        *newNumber = number;
    return true;
}

void DestroyDiscStreams(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n, storage::Storage& storage)
{
    if (n != 0) {
        (void)storage.destroyElement(ContentStreamName(path, n));
        int parts = GetDiscPartCount(doc, path, n);
        for (int k = 1; k <= parts; ++k)
            (void)storage.destroyElement(GetContentPartStreamName(path, n, static_cast<uint32_t>(k)));
    }
    (void)storage.destroyElement(GetThumbnailStreamName(path, n));
    (void)storage.destroyElement(GetArchiveStreamName(path, n));
    (void)storage.destroyElement(GetImageStreamName(path, n));
}

bool DeleteCategory(CCatalogXmlDoc& doc, const CategoryPath& path, storage::Storage& storage, Error* error)
{
    if (path.empty())
        return Fail(error, ErrorCode::InvalidArgument, "the whole library cannot be deleted as a category");
    pugi::xml_node category = FindCategory(doc, path);
    if (!category)
        return Fail(error, ErrorCode::NotFound, PositionText(path) + " does not exist");
    if (!CheckSubtreeNumbers(category, path, error))
        return false;
    std::vector<pugi::xml_node> entries;
    SelectDiscs(category, &entries, false);
    for (const pugi::xml_node& entry : entries) {
        CategoryPath entryPath;
        GetNodePath(doc, entry.parent(), &entryPath);
        DestroyDiscStreams(doc, entryPath, NumberOf(entry), storage);
    }
    if (!category.parent().remove_child(category))
        return Fail(error, ErrorCode::InvalidArgument, "the category could not be removed");
    return true;
}

bool DeleteDisc(CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n, storage::Storage& storage, Error* error)
{
    pugi::xml_node entry = n == 0 ? pugi::xml_node() : FindDisc(doc, path, n);
    if (!entry)
        return Fail(error, ErrorCode::NotFound, "entry " + std::to_string(n) + " of " + PositionText(path) +
                                                    " does not exist");
    DestroyDiscStreams(doc, path, n, storage);
    if (!entry.parent().remove_child(entry))
        return Fail(error, ErrorCode::InvalidArgument, "the entry could not be removed");
    return true;
}

bool CopyDiscStreams(const CCatalogXmlDoc& doc, uint16_t* srcN, const CategoryPath& srcPath, uint16_t* tgtN,
                     const CategoryPath& tgtPath, int partCount, const storage::Storage& source,
                     storage::Storage& target, Error* error)
{
    std::string sourceName;
    std::string targetName;
    if (*srcN == 0 || !GetContentStreamName(doc, tgtPath, tgtN, &targetName))
        return Fail(error, ErrorCode::InvalidArgument, "Error");
    sourceName = ContentStreamName(srcPath, *srcN);
    if (!FitsStreamName(targetName))
        return Fail(error, ErrorCode::InvalidArgument, "the stream name \"" + targetName + "\" is too long");

    auto copy = [&](const std::string& from, const std::string& to) -> bool {
        Error copyError = source.copyElementTo(from, target, to);
        if (copyError) {
            if (error)
                *error = copyError;
            return false;
        }
        return true;
    };
    if (!copy(sourceName, targetName))
        return false;
    int parts = partCount < 0 ? 0 : (partCount > MAX_CONTENT_PARTS ? MAX_CONTENT_PARTS : partCount);
    for (int k = 1; k <= parts; ++k) {
        std::string part = GetContentPartStreamName(srcPath, *srcN, static_cast<uint32_t>(k));
        if (source.hasElement(part) &&
            !copy(part, GetContentPartStreamName(tgtPath, *tgtN, static_cast<uint32_t>(k))))
            return false;
    }
    std::string image = GetImageStreamName(srcPath, *srcN);
    if (source.hasElement(image) && !copy(image, GetImageStreamName(tgtPath, *tgtN)))
        return false;
    std::string thumbnails = GetThumbnailStreamName(srcPath, *srcN);
    if (source.hasElement(thumbnails) && !copy(thumbnails, GetThumbnailStreamName(tgtPath, *tgtN)))
        return false;
    std::string archives = GetArchiveStreamName(srcPath, *srcN);
    if (source.hasElement(archives))
        (void)source.copyElementTo(archives, target, GetArchiveStreamName(tgtPath, *tgtN));
    return true;
}

} // namespace orbica::library
