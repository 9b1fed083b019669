// Writing the edited fields of a property page back into the library
// document. Every typed value is checked before anything is written: a
// price or year that does not read in the user's form refuses the whole
// commit with a message, and nothing changes. Prices and years are stored
// in the C form; the other fields as typed. A text holding "<", ">" or "&"
// is stored as CDATA by the catalogue document.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CTreePosition.h"
#include "panes/properties/PropertyNumberLocale.h"
#include "panes/properties/PropertyPageKind.h"
#include "platform/core/Error.h"

#include <map>
#include <string>
#include <vector>

namespace orbica::panes {

enum class FieldRule { Text, Price, Year };

// One editable field: element id on the page, child of the node by index.
struct EditableField {
    const char* id;
    int nameIndex;
    FieldRule rule;
};

// The editable fields of a page, in commit order (none on the library page).
const std::vector<EditableField>& EditableFields(PropertyPageKind kind);
// The field of that id on the page, nullptr when it is not editable there.
const EditableField* FindEditableField(PropertyPageKind kind, std::string_view id);

struct CommitResult {
    bool changed = false;                // some field was written: the library is modified
    std::vector<std::string> writtenIds; // the fields written, in commit order
};

// Commits pageTexts (element id -> text on the page) into the node at
// position, which must still have the page kind pageKind. Ids that are not
// editable fields of the page are ignored; a field missing from pageTexts
// is left as stored. A field whose text is what the page shows for the
// stored value is unchanged (a stored "0" year shown empty stays "0").
// Errors, each with nothing written: AccessDenied for a read-only library,
// NotFound when the node is gone, InvalidArgument when the node now gets
// another page or a price or year does not read, IoError when a write failed
// (the fields before it are written; result tells which).
Error CommitPropertyPage(CCatalogXmlDoc& doc, const CTreePosition& position, PropertyPageKind pageKind,
                         const std::map<std::string, std::string>& pageTexts, const NumberLocale& locale,
                         bool readOnly, CommitResult* result);

} // namespace orbica::panes
