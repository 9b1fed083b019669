// Changing the library: numbering, adding, moving and deleting categories and
// entries, and keeping each entry's streams in step with its place.
//
// An entry's stream names follow from its category path and number
// (LibraryStreamNames.h), so every move renames the streams of the entries
// it moves and every delete destroys them. Stream changes go to the open
// compound file and reach the disk with the next save's commit, together
// with the catalogue.
//
// Before a move or an add changes anything it checks that:
//  1. the source exists, and the target exists and is not the moved
//     category itself or lies inside it;
//  2. the new number fits (numbers run from 1 to 65535; a full parent is an
//     error, the number never wraps to 0);
//  3. every stream name of the moved entries fits into 31 characters.
// A refused operation leaves document and storage as they were.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"
#include "platform/storage/Storage.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbica::library {

// 1 + the largest number ("g") among parent's categories and entries; 1 when
// there are none or parent is empty. May be MAX_CHILD_NUMBER + 1, which no
// node can take.
int GetNextChildNumber(const pugi::xml_node& parent);

// The content stream name of entry *n at path. When *n is 0 the entry is
// first given the next free number of that category (false when the
// category does not exist or is full).
bool GetContentStreamName(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t* n, std::string* out);

// Adds a category named name (with comment description when not empty)
// under the category at *path. When a child category already has that name,
// compared without regard to letter case (A-Z), nothing is made and its
// number is returned; a new category returns 1. In both cases the number is
// appended to *path. 0 on failure (path unchanged, detail in *error).
uint16_t AddCategory(CCatalogXmlDoc& doc, std::string_view name, std::string_view description, CategoryPath* path,
                     Error* error = nullptr);

// Adds an empty entry labelled label as the last child of the category at
// path (the root for the empty path). Returns its number, 0 on failure.
uint16_t AddDisc(CCatalogXmlDoc& doc, const CategoryPath& path, std::string_view label, Error* error = nullptr);

// Moves the category at path with everything in it to the end of the
// category at targetPath, with a new number there; the entries' streams are
// renamed to their new places. *newPath (when given) receives its new path.
bool MoveCategory(CCatalogXmlDoc& doc, const CategoryPath& path, const CategoryPath& targetPath,
                  storage::Storage& storage, Error* error = nullptr, CategoryPath* newPath = nullptr);

// Moves entry n of path to the end of the category at targetPath with a new
// number there (also within its own category); its streams follow.
// *newNumber (when given) receives the new number.
bool MoveDisc(CCatalogXmlDoc& doc, uint16_t n, const CategoryPath& path, const CategoryPath& targetPath,
              storage::Storage& storage, Error* error = nullptr, uint16_t* newNumber = nullptr);

// Destroys the streams of every entry in the category at path and below,
// then removes the category. The empty path (the whole library) is refused;
// a category that does not exist is NotFound.
bool DeleteCategory(CCatalogXmlDoc& doc, const CategoryPath& path, storage::Storage& storage,
                    Error* error = nullptr);

// Destroys entry n's streams, then removes the entry. NotFound when missing.
bool DeleteDisc(CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n, storage::Storage& storage,
                Error* error = nullptr);

// Destroys entry n's content stream and its parts, thumbnails, archive
// listings and cover. Missing streams are no error.
void DestroyDiscStreams(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n, storage::Storage& storage);

// The (old, new) name pairs of an entry's streams for a move from
// (oldPath, oldN) to (newPath, newN): content, parts 1..partCount,
// thumbnails, archive listings and, unless keepImage, the cover.
std::vector<std::pair<std::string, std::string>> DiscStreamRenames(const CategoryPath& oldPath, uint16_t oldN,
                                                                   const CategoryPath& newPath, uint16_t newN,
                                                                   int partCount, bool keepImage);

// Renames entry oldN's streams from its old place to the new one: whatever
// holds a new name is destroyed first, then the old stream is renamed; a
// stream that does not exist gets no new name. The part count is read from
// the entry at the old place, or at the new place when it is already there.
// Nothing happens when both places are the same. False (nothing renamed)
// when a new name does not fit into 31 characters.
bool RenameDiscStreams(const CCatalogXmlDoc& doc, const CategoryPath& oldPath, uint16_t oldN,
                       const CategoryPath& newPath, uint16_t newN, storage::Storage& storage, bool keepImage,
                       Error* error = nullptr);

// Copies entry *srcN's streams (content, parts 1..partCount that exist,
// cover, thumbnails, archive listings) from source into target under the
// names of (*tgtN, tgtPath); a *tgtN of 0 is first given the next free
// number of tgtPath in doc, the target library's document. A failed copy of
// the content, a part, the cover or the thumbnails ends the copy with false
// (what was copied stays); a failed copy of the archive listings is ignored.
bool CopyDiscStreams(const CCatalogXmlDoc& doc, uint16_t* srcN, const CategoryPath& srcPath, uint16_t* tgtN,
                     const CategoryPath& tgtPath, int partCount, const storage::Storage& source,
                     storage::Storage& target, Error* error = nullptr);

} // namespace orbica::library
