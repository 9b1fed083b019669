// The children of one library-document element by short name, found in one
// pass over them: the catalogue walk reads a dozen texts of every entry, and
// looking each up on its own scanned the children a dozen times.
#pragma once

#include "catalogue/CatalogShortNames.h"

#include <pugixml.hpp>

#include <array>
#include <string>

class ShortNameChildren {
public:
    // The first child element of parent with each name of CatalogShortNames.
    explicit ShortNameChildren(const pugi::xml_node& parent);

    // As CCatalogXmlDoc::GetChildTextTrimmed(parent, out, index, nullptr):
    // the text of that child with the blanks at its ends trimmed (empty
    // when there is none); false when there is no such child.
    bool TextTrimmed(int index, std::string* out) const;

private:
    // Raw handles: an array of xml_node costs a constructor call apiece.
    std::array<pugi::xml_node_struct*, CatalogShortNamesCount> m_children{};
};
