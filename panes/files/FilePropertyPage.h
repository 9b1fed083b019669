// The pages of the file-properties window, one per document kind (HTML
// page, PDF, Office document, program): their label and value elements,
// the values a record gives them, and the page itself. Values are file
// properties, outside text: the page holds none of them; they are written
// into its elements as text after it has loaded.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orbica::panes {

struct FilePropertyField {
    const char* labelId;   // the label element
    unsigned labelString;  // its text in the string table
    const char* label;     // the text when the table has none
    const char* valueId;   // the value element
};

class FilePropertyPage {
public:
    static constexpr unsigned WINDOW_TITLE_STRING = 9240;
    static constexpr const char* FILE_NAME_ID = "filename";

    // The fields of kind (0 to 3), in the page's order; none for another kind.
    static const std::vector<FilePropertyField>& Fields(int kind);
    // The values record (of kind, as FileDetailsLogic fills it) gives, as
    // (value element, text), in writing order, every value element of the
    // page: a count without a value (no pages, no revision) is empty, so a
    // refilled page never keeps the file before's. None for a null record.
    static std::vector<std::pair<std::string, std::string>> Values(int kind, const void* record);
    // The page of kind: the file name heading and a row per field, with
    // the labels' fallback texts; no value.
    static std::string PageHtml(int kind);
};

} // namespace orbica::panes
