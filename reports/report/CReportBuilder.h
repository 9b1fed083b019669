// Writes the report XML of the whole library in one pass, through the
// escaping XML writer, while holding the library lock.
//
//   report  xmlns:dt title           root
//     category name hasProperty      one per category (and the root's own
//       creation-date audio-tracks     entries), siblings in document order;
//       comment price cddvd-number     left out, with its fields, when the
//       file-structure cd-name         category level is off
//         file-items type ...        top-level folders, then files
//         cd-capacity media-type recording-depth cover-image location tracks price
//       audio-details                audio CDs and CD-Extras
//         album artist genre year cd-type tracks length catalog-number price
//         location cover-image track-item...
//     summary                        counts and totals of the whole library
//
// Field element names come from the report-fields document by position.
// Counts are 64-bit; prices are summed in whole cents.
#pragma once

#include "reports/report/ReportFieldDocument.h"
#include "reports/report/ReportLibrary.h"

#include "platform/core/Error.h"

#include <atomic>
#include <string>
#include <vector>

namespace orbica::report {

// Texts of the interface language the report XML carries.
struct ReportTexts {
    std::string libraryName = "Library";      // "name" of the part of entries under the root
    std::vector<std::string> mediaTypeNames;  // by media-type code
};

class CReportBuilder {
public:
    CReportBuilder(const ReportLibrary& library, const ReportChoices& choices, const ReportNames& names,
                   ReportTexts texts);

    // Writes the report into *xml. REPORT_DONE, REPORT_NO_LEVEL,
    // REPORT_NO_LIBRARY, REPORT_FAILED (*error says why) or, when stop was
    // set, REPORT_STOPPED (with an incomplete *xml). Entries whose contents
    // the report needed but could not read are left without them and named
    // in *unreadable (their labels, once each).
    ReportResult Build(const std::string& title, const std::atomic<bool>* stop, std::string* xml, Error* error,
                       std::vector<std::string>* unreadable = nullptr);

private:
    struct Run;
    ReportLibrary m_library;
    ReportChoices m_choices;
    ReportNames m_names;
    ReportTexts m_texts;
};

} // namespace orbica::report
