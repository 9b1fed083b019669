// The stored enrolment settings of one entry, handed to an add dialog to
// enrol the entry again. The library tree fills it from the entry's
// element; ReadEnrolSettings does that from the library document.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/EnrolOptions.h"
#include "enrol/ScanSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::enrol {

struct EnrolSettings {
    bool hasSettings = false;                       // the record carries an entry's stored settings
    uint32_t optionBits = DEFAULT_SCAN_OPTIONS;     // "a2" of the entry's "a1"; 0x7C when none
    int depthIndex = 0;                             // 0 all levels, 1 to 255 that many
    std::vector<SubFolderException> exceptions;     // folder path + "a4", "a5"
    std::string label;                              // "h"
    std::string location;                           // "i"
    std::string comment;                            // "f"
    std::string price;                              // "s"
    std::string typeFilter;                         // "w", masks joined by ";"
    std::string folderPath;                         // the entry's folder with one trailing "/"
    library::CategoryPath categoryPath;             // where the entry is
    uint16_t entryNumber = 0;
};

// The settings of entry n at path, for its update command: option bits from
// "a1"/"a2", exceptions from "a3" ("a4" below the folder, "a5" bits), depth
// index 0. False when the entry does not exist.
bool ReadEnrolSettings(const CCatalogXmlDoc& doc, const library::CategoryPath& path, uint16_t n, EnrolSettings* out);

} // namespace orbica::enrol
