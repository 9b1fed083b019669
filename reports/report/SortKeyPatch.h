// The chosen sort keys as xsl:sort elements of the sorting stylesheet.
//
// The sorting stylesheet holds, for each sortable level, xsl:apply-templates
// elements whose select is the level's name. Each patch replaces their
// children by the xsl:sort elements of the level's keys, so keys of an
// earlier report never stay behind. Text keys carry the collation language.
#pragma once

#include "reports/report/ReportFieldDocument.h"

#include <pugixml.hpp>

#include <string>

namespace orbica::report {

// Replaces the sort keys of every level of choices in stylesheet. lang
// ("de", "sv-SE"; empty for none) goes on every text key.
void PatchSortKeys(pugi::xml_document& stylesheet, const ReportChoices& choices, const std::string& lang);

// The collation language of the user's locale (LC_ALL, LC_COLLATE, LANG):
// "de_DE.UTF-8" gives "de-DE"; "C", "POSIX" and nothing give "".
std::string UserCollationLanguage();

} // namespace orbica::report
