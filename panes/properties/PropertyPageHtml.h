// The HTML of the six property pages, made by the program itself: every
// element id the fillers write, inputs for the editable fields, the links
// "app:commit" and "app:reset", and the page scripts format(), reset(),
// disableInput() and setScanRows(rows). The markup holds no library data:
// values go in afterwards as text only.
#pragma once

#include "panes/properties/PropertyPageKind.h"

#include <string>

namespace orbica::panes {

std::string PropertyPageHtml(PropertyPageKind kind);

// The English text of a label element ("t_cats"), which the page carries
// until the language's text is written; the id itself when unknown.
const char* PropertyLabelText(const char* id);

} // namespace orbica::panes
