/*
 * Carries a report from the decoded resources to the finished HTML page. LoadReportResources()
 * fetches the stylesheets and the field document; once that document is parsed and holds the
 * chooser's choices, MakeReportJob() gathers all a run needs into one job. RunReport() then builds
 * the report XML, sorts it with a stylesheet patched for the chosen keys and renders the sorted
 * XML to HTML. It looks at the stop flag between these stages, as the transformations themselves
 * are not given the flag.
 */
#include "reports/report/ReportPipeline.h"

#include "catalogue/CTextCodec.h"
#include "platform/xml/XmlDocument.h"
#include "reports/report/SortKeyPatch.h"

namespace orbica::report {

namespace {

// The labels of the display stylesheet: parameter and string number.
struct LabelParameter {
    const char* name;
    int stringId;
};

// The name of the part that holds the entries directly under the root.
constexpr int LIBRARY_NAME_STRING = 666;

constexpr LabelParameter LABELS[] = {
    {"Categoryname", 635}, {"Creationdate", 636}, {"cddvds", 609},   {"audiotracks", 610}, {"price", 611},
    {"mediatype", 612},    {"capacity", 613},     {"recdepth", 614}, {"tracks", 615},      {"location", 616},
    {"filesize", 617},     {"trackinfo", 618},    {"isrc", 619},     {"performer", 620},   {"composer", 621},
    {"swriter", 622},      {"artist", 631},       {"genre", 632},    {"year", 633},        {"length", 634},
    {"catlognbr", 623},    {"categories", 624},   {"totalprice", 625}, {"emptytext", 637}, {"filename", 638}, {"modified", 639},
};

// A count of 0 or less is a failure, so an empty resource is refused as well. The codec's own
// error is passed on when it set one; otherwise the resource is reported as missing.
Error Decode(const CTextCodec& codec, const std::string& folder, std::string_view name, std::string* out)
{
    Error error;
    if (codec.DecodeResourceToStream(folder, name, "RCDATA", *out, &error) <= 0)
        return error ? error : Error(ErrorCode::NotFound, "the resource " + std::string(name) + " is missing");
    return {};
}

} // namespace

Error LoadReportResources(const std::string& resourceFolder, const std::string& languageCode, ReportResources* out)
{
    const CTextCodec codec(CTextCodec::MODE_SYMBOLS, CTextCodec::STYLESHEET_KEY);
    const std::string uiassets = resourceFolder + "/uiassets";
    if (Error error = Decode(codec, uiassets, SORT_STYLESHEET_RESOURCE, &out->sortStylesheet))
        return error;
    if (Error error = Decode(codec, uiassets, DISPLAY_STYLESHEET_RESOURCE, &out->displayStylesheet))
        return error;
    std::string language = resourceFolder + "/lang/" + (languageCode.empty() ? "en" : languageCode);
    // The first error is dropped on purpose, because English is the fallback; only if that fails
    // too does loading fail.
    if (Decode(codec, language, FIELD_DOCUMENT_RESOURCE, &out->fieldDocument))
        if (Error error = Decode(codec, resourceFolder + "/lang/en", FIELD_DOCUMENT_RESOURCE, &out->fieldDocument))
            return error;
    if (Decode(codec, uiassets, RTF_STYLESHEET_RESOURCE, &out->rtfStylesheet))
        out->rtfStylesheet.clear(); // only the RTF save needs it, and says so
    out->baseUri = uiassets + "/report.xsl";
    return {};
}

xml::XsltParameters DisplayParameters(const ReportNames& names, const ReportChoices& choices,
                                      const std::function<std::string(int)>& text)
{
    // Both entries must be present from the start, since SetDateTimeFormats() changes existing
    // entries and adds none.
    xml::XsltParameters parameters = {{"dateformat", "yyyy-MM-dd"}, {"timeformat", "HH:mm:ss"}};
    for (const LabelParameter& label : LABELS) {
        std::string value = text ? text(label.stringId) : std::string();
        if (!value.empty()) // else the stylesheet's own default
            parameters.emplace_back(label.name, std::move(value));
    }
    parameters.emplace_back("summary", names.summaryLabel);
    // Field numbers count from 0 in document order. In file-structure, file-items is 0 and
    // cover-image is 4; in audio-details, album is 0 and cover-image is 10. Moving fields in the
    // document would make these two tests look at the wrong ones.
    parameters.emplace_back("showCover_filepart", choices[LEVEL_FILE_STRUCTURE].has(4) ? "1" : "0");
    parameters.emplace_back("showCover_audiopart", choices[LEVEL_AUDIO_DETAILS].has(10) ? "1" : "0");
    return parameters;
}

void SetDateTimeFormats(xml::XsltParameters* parameters, const std::string& dateFormat, const std::string& timeFormat)
{
    for (auto& [name, value] : *parameters) {
        if (name == "dateformat")
            value = dateFormat;
        else if (name == "timeformat")
            value = timeFormat;
    }
}

// Call this after CReportFieldTree::WriteChoices(), or the job gets the choices written before.
// text is used only during this call and not kept in the job. The job copies the pointers in
// library, not what they point to, so the library and its lock must outlive the run.
ReportJob MakeReportJob(const ReportLibrary& library, const pugi::xml_document& fieldDocument,
                        const ReportResources& resources, const std::string& title,
                        const std::function<std::string(int)>& text, std::vector<std::string> mediaTypeNames)
{
    ReportJob job;
    job.library = library;
    job.choices = ReadChoices(fieldDocument);
    job.names = ReadNames(fieldDocument);
    const std::string libraryName = text ? text(LIBRARY_NAME_STRING) : std::string();
    if (!libraryName.empty())
        job.texts.libraryName = libraryName;
    job.texts.mediaTypeNames = std::move(mediaTypeNames);
    job.title = title;
    job.resources = resources;
    // Needs the names and choices read above, for the summary label and the cover switches.
    job.displayParameters = DisplayParameters(job.names, job.choices, text);
    job.collationLanguage = UserCollationLanguage();
    return job;
}

Error PatchedSortStylesheet(const ReportJob& job, std::string* out)
{
    pugi::xml_document stylesheet;
    // Parsed afresh from the job's text on each call, so the patch does not touch the job and the
    // same job can be run again.
    if (Error error = xml::ParseXml(stylesheet, job.resources.sortStylesheet))
        return error;
    PatchSortKeys(stylesheet, job.choices, job.collationLanguage);
    return xml::SaveXml(stylesheet, *out);
}

ReportOutput RunReport(const ReportJob& job, const std::atomic<bool>* stop)
{
    ReportOutput output;
    std::string xml;
    CReportBuilder builder(job.library, job.choices, job.names, job.texts);
    output.result = builder.Build(job.title, stop, &xml, &output.error, &output.unreadableEntries);
    if (output.result != REPORT_DONE)
        return output;
    // Set ahead of the steps below, so that each early return with an error already carries the
    // right result; REPORT_DONE is put back only at the end.
    output.result = REPORT_FAILED;
    std::string sortSource;
    std::unique_ptr<xml::XsltStylesheet> sort;
    std::unique_ptr<xml::XsltStylesheet> display;
    // Both stylesheets are compiled before the first transformation, so a broken display
    // stylesheet is found before time is spent on sorting.
    if ((output.error = PatchedSortStylesheet(job, &sortSource)) ||
        (output.error = xml::XsltStylesheet::Compile(sortSource, job.resources.baseUri, &sort)) ||
        (output.error = xml::XsltStylesheet::Compile(job.resources.displayStylesheet, job.resources.baseUri, &display)))
        return output;
    if (stop && stop->load())
        return {REPORT_STOPPED, {}, {}, {}, {}};
    if ((output.error = sort->Transform(xml, {}, &output.sortedXml)))
        return output;
    // The unsorted XML is no longer needed, and for a large library it would otherwise take up
    // memory next to the sorted copy while the page is rendered.
    xml.clear();
    xml.shrink_to_fit();
    if (stop && stop->load())
        return {REPORT_STOPPED, {}, {}, {}, {}};
    // If this fails, the output still holds the sorted XML, but the result stays REPORT_FAILED.
    if ((output.error = display->Transform(output.sortedXml, job.displayParameters, &output.html)))
        return output;
    output.result = REPORT_DONE;
    return output;
}

} // namespace orbica::report
