// A whole report run: the report XML of the library, sorted by the patched
// sorting stylesheet, then rendered to HTML by the display stylesheet. The
// report window runs it on its worker; orbica-tool runs it directly.
//
// The job is a value: the worker owns a snapshot of the chooser's choices,
// the stylesheets' texts and the parameters, so nothing of the window is
// touched while it runs. The library is read under its lock only while the
// report XML is written; the transformations need no lock.
#pragma once

#include "reports/report/CReportBuilder.h"
#include "reports/report/ReportFieldDocument.h"
#include "reports/report/ReportLibrary.h"

#include "platform/core/Error.h"
#include "platform/xml/XsltTransform.h"

#include <atomic>
#include <functional>
#include <vector>
#include <string>

namespace orbica::report {

// Resource names: the sorting and display stylesheets in uiassets, the
// report-fields document in the language folder. The RTF stylesheet's
// slot is kept for the RTF save.
inline constexpr std::string_view SORT_STYLESHEET_RESOURCE = "RCDATA_187";
inline constexpr std::string_view DISPLAY_STYLESHEET_RESOURCE = "RCDATA_188";
inline constexpr std::string_view FIELD_DOCUMENT_RESOURCE = "RCDATA_189";
inline constexpr std::string_view RTF_STYLESHEET_RESOURCE = "RCDATA_190";

struct ReportResources {
    std::string sortStylesheet;    // decoded XSLT
    std::string displayStylesheet; // decoded XSLT
    std::string fieldDocument;     // decoded report-fields document
    std::string rtfStylesheet;     // decoded XSLT; empty when the resource is missing
    std::string baseUri;           // a path inside uiassets the stylesheets stand for
};

// Decodes the three resources from resourceFolder (uiassets and
// lang/<languageCode>, English when the language has none).
Error LoadReportResources(const std::string& resourceFolder, const std::string& languageCode, ReportResources* out);

// The display stylesheet's parameters: formats and labels of the interface
// language (text gives a string by number), the summary label and whether
// covers are shown.
xml::XsltParameters DisplayParameters(const ReportNames& names, const ReportChoices& choices,
                                      const std::function<std::string(int)>& text);

// The display stylesheet's date and time formats (Qt's pattern letters);
// the defaults give the ISO form.
void SetDateTimeFormats(xml::XsltParameters* parameters, const std::string& dateFormat, const std::string& timeFormat);

struct ReportJob {
    ReportLibrary library;
    ReportChoices choices;
    ReportNames names;
    ReportTexts texts;
    std::string title;
    ReportResources resources;
    xml::XsltParameters displayParameters;
    std::string collationLanguage; // lang of text sort keys
};

struct ReportOutput {
    ReportResult result = REPORT_FAILED;
    Error error;           // why REPORT_FAILED
    std::string sortedXml; // the report XML after sorting (what "Save as XML" writes)
    std::string html;      // the rendered page
    std::vector<std::string> unreadableEntries; // labels of entries shown without their contents
};

// A job over the choices the chooser wrote into fieldDocument. text gives
// interface strings by number (null or "" for a string: the stylesheet's
// English default); mediaTypeNames are the media-type names by code.
ReportJob MakeReportJob(const ReportLibrary& library, const pugi::xml_document& fieldDocument,
                        const ReportResources& resources, const std::string& title,
                        const std::function<std::string(int)>& text, std::vector<std::string> mediaTypeNames);

// Runs the job; stop may be set from another thread at any time.
ReportOutput RunReport(const ReportJob& job, const std::atomic<bool>* stop);

// The sorting stylesheet with the job's sort keys (the texts of a copy).
Error PatchedSortStylesheet(const ReportJob& job, std::string* out);

} // namespace orbica::report
