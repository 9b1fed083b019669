// Finding the nodes of a library document by their place.
//
// Every place in the library is a category path (the numbers "g" of the
// nested categories "b", top down; empty for the root element "a") and, for
// an entry "e", the entry's own number (0: no entry). Lookups compare numbers
// and names as values; nothing here pastes a name into an XPath.
//
// Lookups report absence by an empty node, 0, false or an empty text, and
// never throw. Without a root (no library loaded, or a catalogue that did not
// parse) every lookup finds nothing.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orbica::library {

// Text shown for the library as a whole in path texts, when the caller has
// no text of the interface language at hand.
inline constexpr std::string_view LIBRARY_NODE_TEXT = "Library";

// The category at path: the document element for the empty path, an empty
// node when some number of the path does not exist.
pugi::xml_node FindCategory(const CCatalogXmlDoc& doc, const CategoryPath& path);

// Entry n of the category at path (the root for the empty path). With n = 0
// the category itself, except for the empty path, which gives an empty node.
pugi::xml_node FindDisc(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n);

// The child category of parent numbered number (an element "b" whose "g" is
// the decimal text of number); empty when none.
pugi::xml_node FindChildCategory(const pugi::xml_node& parent, uint16_t number);
// The child entry of parent numbered number; empty when none.
pugi::xml_node FindChildDisc(const pugi::xml_node& parent, uint16_t number);

// Categories below from (the root when from is empty): its children only, or
// all of them at any depth, in document order. Returns the count; out is
// emptied first. 0 without root.
int SelectCategories(const CCatalogXmlDoc& doc, std::vector<pugi::xml_node>* out, bool directOnly,
                     const pugi::xml_node& from = {});
// Entries below from: children only or at any depth. An empty from selects
// nothing (unlike SelectCategories).
int SelectDiscs(const pugi::xml_node& from, std::vector<pugi::xml_node>* out, bool directOnly);
// The same below the category at path (the root for the empty path); 0 when
// the category does not exist.
int SelectDiscsOfCategory(const CCatalogXmlDoc& doc, const CategoryPath& path, std::vector<pugi::xml_node>* out,
                          bool directOnly);

// The first child category whose name "c" is exactly name (category true), or
// the first child entry whose label "h" is exactly name. Letter case counts.
// out (when given) receives the node.
bool FindChildByName(const pugi::xml_node& parent, std::string_view name, bool category, pugi::xml_node* out);

// Puts the numbers of node and its ancestors up to (not including) the root
// element in front of what path holds: a category gives its path, an entry
// its category path followed by its own number. Nodes without a valid "g"
// add nothing. Always true.
bool GetNodePath(const CCatalogXmlDoc& doc, const pugi::xml_node& node, CategoryPath* path);

// The names of the categories along path joined by separator; libraryText
// for the empty path or without a document. Stops at the first number that
// does not exist.
void GetCategoryPathText(const CCatalogXmlDoc& doc, std::string* out, const CategoryPath& path,
                         std::string_view separator, std::string_view libraryText = LIBRARY_NODE_TEXT);
// The names from the top down to node, joined by separator; libraryText for
// the root element.
void GetNodePathText(const CCatalogXmlDoc& doc, std::string* out, const pugi::xml_node& node,
                     std::string_view separator, std::string_view libraryText = LIBRARY_NODE_TEXT);

// The trimmed location "i" of entry n at path; empty when there is none.
std::string GetDiscLocation(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n);

// The creation time "d" of node (hexadecimal seconds since 1970) as a date
// and time text in the user's locale form, at most 19 characters. False when
// node has no "d".
bool GetCreationDateText(const pugi::xml_node& node, std::string* out);

} // namespace orbica::library
