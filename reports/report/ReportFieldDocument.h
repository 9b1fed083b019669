// The report-fields document and the choices read from it.
//
//   ReportFields
//     level            a report level, or a field when it has no "level" child
//       n              its name: the element name in the report XML
//       d              the text the chooser shows (optional)
//       level...       its fields and sub-levels
//     @srt (level)     1: the level's fields can be sorted
//     @sel             written by the chooser: 1 ticked, 0 not
//     @srt (field)     written by the chooser: 1-based sort position, 0 none
//     @dsc (field)     written by the chooser: 1 when the key sorts descending
//
// The levels are "category", "file-structure" (with the sub-level
// "file-items"), "audio-details" (with "track-item") and "summary".
//
// A level's mask has bit 0 when the level is chosen and bit i when, in
// addition, its field number i (from 0, in document order) is chosen: the
// first field is written whenever its level is.
#pragma once

#include "platform/core/Error.h"

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::report {

enum ReportLevel : int {
    LEVEL_CATEGORY = 0,
    LEVEL_FILE_STRUCTURE,
    LEVEL_FILE_ITEMS,
    LEVEL_AUDIO_DETAILS,
    LEVEL_TRACK_ITEM,
    LEVEL_SUMMARY,
    LEVEL_COUNT
};

// The level's name in the field document and the report XML.
std::string_view LevelName(ReportLevel level);
// The XPath of the level's element in the field document (fixed texts).
std::string_view LevelXPath(ReportLevel level);
// The level named name, or LEVEL_COUNT.
ReportLevel LevelByName(std::string_view name);

// One sort key of a level: a field number and where it comes in the order.
struct ReportSortKey {
    uint8_t field = 0;       // field number in its level
    uint8_t position = 0;    // 1-based priority
    bool descending = false; // largest (or last in collation order) first
};

struct ReportLevelChoice {
    uint32_t mask = 0;                 // see the top of this file
    std::vector<ReportSortKey> sortKeys; // in ascending position; equal positions keep document order
    bool chosen() const { return mask != 0; }
    bool has(int field) const { return (mask >> (field & 31)) & 1u; }
};

// Everything a report needs from the chooser, taken at Generate: a value
// the worker owns, so that the chooser may change while the report runs.
struct ReportChoices {
    std::array<ReportLevelChoice, LEVEL_COUNT> levels;
    const ReportLevelChoice& operator[](ReportLevel level) const { return levels[static_cast<size_t>(level)]; }
    ReportLevelChoice& operator[](ReportLevel level) { return levels[static_cast<size_t>(level)]; }
    // Any of category, file-structure, audio-details and summary is chosen.
    bool anyMainLevel() const;
};

// The "n" texts of the field document: element names of the report XML.
struct ReportNames {
    std::vector<std::string> levels;       // "/ReportFields/level/n"
    std::array<std::vector<std::string>, LEVEL_COUNT> fields; // fields of each level, in document order
    std::string summaryLabel;              // the summary level's "d", or its name capitalised

    // The smallest lists the report XML needs (fields a writer looks up).
    Error validate() const;
    const std::string& field(ReportLevel level, size_t index) const { return fields[static_cast<size_t>(level)][index]; }
};

// Parses a field document (refused without root "ReportFields").
Error ParseFieldDocument(std::string_view bytes, pugi::xml_document* out);

// The choices as the chooser last wrote them into the document.
ReportLevelChoice ReadLevelChoices(const pugi::xml_document& document, ReportLevel level);
ReportChoices ReadChoices(const pugi::xml_document& document);
ReportNames ReadNames(const pugi::xml_document& document);

} // namespace orbica::report
