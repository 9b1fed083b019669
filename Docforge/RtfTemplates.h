// The fixed RTF texts of the writer, with their colour placeholders
// completed. Colour numbers are positions in the document's colour table.
#pragma once

#include <array>
#include <string>

namespace orbica::docforge {

// The document start, up to and including the information group; the
// document's own group stays open.
extern const std::string DOCUMENT_START;
// Page header (title, date) and footer (page numbers): one "%s", the title.
extern const std::string HEADER_FOOTER;
// Summary lines: one "%s" each.
extern const std::string SUMMARY_TITLE;
extern const std::string SUMMARY_VALUE;

// Category tables.
extern const std::string CAT_HEADING_ROW_START; // opens a group the stylesheet closes
extern const std::string CAT_HEADING_CELL;      // %d width, %d right edge
extern const std::string CAT_ROW_START;
extern const std::string CAT_ROW_CELL;          // %d shading, %d width, %d shading, %d right edge
extern const std::string CAT_COMMENT_CELLS;     // twice the four fields of CAT_ROW_CELL

// The title block of a category in a detailed report: "%s", the name.
extern const std::string CATEGORY_BLOCK;

// Disc rows and list headings, by slot (7 - layout code for a disc row;
// 8 and 9 the list headings).
const std::array<std::string, 10>& RowTemplates();

// 16 x 16 PNG icons of the file lists, as picture groups.
extern const std::string FOLDER_ICON;
extern const std::string FILE_ICON;

} // namespace orbica::docforge
