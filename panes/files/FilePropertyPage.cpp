/*
 * Describes the properties page of each document kind and supplies its contents in two separate
 * steps. PageHtml builds a page with labels and empty value cells from the kind's field table,
 * while Values reads the filled record into pairs of cell id and text. The ids are the one link
 * between them, so a field needs the same value id in its table and in Values. Keeping the steps
 * apart means that text taken from files does not enter the markup built here.
 */
#include "panes/files/FilePropertyPage.h"

#include "panes/files/FileDetailsLogic.h"

namespace orbica::panes {

namespace {

// Label texts, numbered from 9242.
const std::vector<FilePropertyField> HTML_FIELDS = {
    {"t_title", 9242, "Title", "title"},
    {"t_desc", 9243, "Description", "desc"},
    {"t_key", 9244, "Keywords", "keys"},
};

// Rows appear on the page in table order. The id "Modified" has a capital, unlike its neighbours,
// and Values uses the same spelling; ids are case-sensitive, so change both or neither.
const std::vector<FilePropertyField> PDF_FIELDS = {
    {"t_title", 9242, "Title", "title"},
    {"t_subj", 9245, "Subject", "subj"},
    {"t_auth", 9246, "Author", "auth"},
    {"t_key", 9244, "Keywords", "keys"},
    {"t_creator", 9247, "Creator", "creator"},
    {"t_producer", 9248, "Producer", "producer"},
    {"t_pdfver", 9249, "PDF version", "ver"},
    {"t_ctime", 9250, "Created", "created"},
    {"t_mtime", 9251, "Modified", "Modified"},
    {"t_pnum", 9252, "Pages", "pages"},
};

// A label shared between kinds keeps its number and label id, as 9245 "Subject" does here and for
// PDF. Value ids may repeat across tables, since a page is built from one table, but must differ
// within one.
const std::vector<FilePropertyField> OFFICE_FIELDS = {
    {"t_title", 9242, "Title", "title"},
    {"t_subj", 9245, "Subject", "subj"},
    {"t_auth", 9246, "Author", "auth"},
    {"t_key", 9244, "Keywords", "keys"},
    {"t_comment", 9253, "Comments", "comments"},
    {"t_temp", 9254, "Template", "templ"},
    {"t_lauth", 9255, "Last saved by", "lastauth"},
    {"t_appn", 9256, "Application", "app"},
    {"t_revnum", 9257, "Revision", "revnum"},
    {"t_ctime", 9250, "Created", "created"},
    {"t_etime", 9258, "Total editing time", "edited"},
    {"t_lptime", 9259, "Last printed", "print"},
    {"t_lstime", 9260, "Last saved", "saved"},
    {"t_pnum", 9252, "Pages", "pages"},
};

// The numbers in use end at 9270 in this table; a new label text needs one that no table has
// taken.
const std::vector<FilePropertyField> MODULE_FIELDS = {
    {"t_filever", 9261, "File version", "fver"},
    {"t_desc", 9243, "Description", "desc"},
    {"t_legcopy", 9262, "Copyright", "copyright"},
    {"t_prodn", 9263, "Product name", "pname"},
    {"t_prodv", 9264, "Product version", "pver"},
    {"t_compn", 9265, "Company", "compN"},
    {"t_intn", 9266, "Internal name", "inname"},
    {"t_legt", 9267, "Trademarks", "trademarks"},
    {"t_comment", 9253, "Comments", "comments"},
    {"t_orin", 9268, "Original file name", "orifname"},
    {"t_speb", 9269, "Special build", "spbuild"},
    {"t_langs", 9270, "Languages", "langs"},
};

// The label column asks for 1% but may not wrap, so it shrinks to its widest label and leaves the
// rest to the values. pre-wrap keeps line breaks inside a value, and break-all lets a long file
// name without spaces wrap in the heading.
const char* STYLE = "body{font:13px sans-serif;margin:8px;color:#222;background:#fff}"
                    "h1{font-size:14px;margin:0 0 8px;word-break:break-all}"
                    "table{border-collapse:collapse;width:100%}"
                    "td{padding:3px 10px 3px 0;vertical-align:top}"
                    "td.l{color:#555;white-space:nowrap;width:1%}"
                    "td.v{white-space:pre-wrap;word-break:break-word}";

} // namespace

const std::vector<FilePropertyField>& FilePropertyPage::Fields(int kind)
{
    // Static because a reference is returned: a local vector would be gone by the time the caller
    // reads it.
    static const std::vector<FilePropertyField> none;
    switch (kind) {
    case DOCUMENT_HTML: return HTML_FIELDS;
    case DOCUMENT_PDF: return PDF_FIELDS;
    case DOCUMENT_OFFICE: return OFFICE_FIELDS;
    case DOCUMENT_MODULE: return MODULE_FIELDS;
    default: return none;
    }
}

// The record comes untyped, so kind must be the one that FillDocumentRecord filled it for; the
// casts below check nothing. Its null for an unknown kind may be passed straight in and gives an
// empty list.
std::vector<std::pair<std::string, std::string>> FilePropertyPage::Values(int kind, const void* record)
{
    std::vector<std::pair<std::string, std::string>> values;
    if (!record)
        return values;
    // Empty texts are put as well, so the list has one pair for every row of the kind's table,
    // whatever the file lacks.
    auto put = [&values](const char* id, const std::string& text) { values.emplace_back(id, text); };
    switch (kind) {
    case DOCUMENT_HTML: {
        const auto& html = *static_cast<const CHTMLExtract::tag_HTMLInfo*>(record);
        put("title", html.title);
        put("desc", html.description);
        put("keys", html.keywords);
        break;
    }
    case DOCUMENT_PDF: {
        const auto& pdf = *static_cast<const CPDFExtract::tag_PDFSummary*>(record);
        put("title", pdf.title);
        put("subj", pdf.subject);
        put("auth", pdf.author);
        put("keys", pdf.keywords);
        put("creator", pdf.creator);
        put("producer", pdf.producer);
        put("ver", pdf.pdfVersion);
        put("created", pdf.creationDate);
        put("Modified", pdf.modDate);
        // A missing count is stored as 0, so 0 leaves the cell blank instead of claiming a
        // document without pages.
        put("pages", pdf.pageCount > 0 ? std::to_string(pdf.pageCount) : std::string());
        break;
    }
    case DOCUMENT_OFFICE: {
        const auto& office = *static_cast<const COfficeExtract::tag_OFFICEPROPS*>(record);
        put("title", office.title);
        put("subj", office.subject);
        put("auth", office.author);
        put("keys", office.keywords);
        put("comments", office.comments);
        put("templ", office.templateName);
        put("lastauth", office.lastAuthor);
        put("app", office.appName);
        // Unlike the page count, a revision of 0 is shown as "0"; a negative one counts as unset.
        // FillDocumentRecord caps large revisions at INT32_MAX, so they cannot turn negative and
        // vanish here.
        put("revnum", office.revNumber >= 0 ? std::to_string(office.revNumber) : std::string());
        put("created", office.created);
        put("edited", office.editTime);
        put("print", office.lastPrinted);
        put("saved", office.lastSaved);
        put("pages", office.pageCount > 0 ? std::to_string(office.pageCount) : std::string());
        break;
    }
    case DOCUMENT_MODULE: {
        const auto& module = *static_cast<const CExecutable::tag_ModuleInfo*>(record);
        put("fver", module.fileVersion);
        put("desc", module.fileDescription);
        put("copyright", module.legalCopyright);
        put("pname", module.productName);
        put("pver", module.productVersion);
        put("compN", module.companyName);
        put("inname", module.internalName);
        put("trademarks", module.legalTrademarks);
        put("comments", module.comments);
        put("orifname", module.originalFilename);
        put("spbuild", module.specialBuild);
        put("langs", module.languages);
        break;
    }
    default:
        break;
    }
    return values;
}

std::string FilePropertyPage::PageHtml(int kind)
{
    // Only our own fixed texts and ids go into the markup.
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>";
    html += STYLE;
    html += "</style></head><body><h1 id=\"";
    // The heading stays empty like the value cells; its id is there for the file name to be set
    // later.
    html += FILE_NAME_ID;
    html += "\"></h1><table>";
    // Ids and labels go in unescaped, so table texts must hold no "<", "&" or quotes. The HTML
    // kind gives three rows, the first with "Title" in cell t_title and an empty cell title; an
    // unknown kind gives a table without rows.
    for (const FilePropertyField& field : Fields(kind)) {
        html += "<tr><td class=\"l\" id=\"";
        html += field.labelId;
        html += "\">";
        html += field.label;
        html += "</td><td class=\"v\" id=\"";
        html += field.valueId;
        html += "\"></td></tr>";
    }
    html += "</table></body></html>";
    return html;
}

} // namespace orbica::panes
