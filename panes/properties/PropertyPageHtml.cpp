/*
 * Builds the complete HTML text of a property page from its kind alone, with style and script
 * inline. PropertyPageHtml walks the value ids of the kind and makes one table row for each, with
 * a label and either an input or a plain span. The scan-settings tables and the commit and reset
 * links follow where the kind has them. The value elements are left empty, to be filled later by
 * the ids that the page filler uses, so the id lists here and the filler's Set calls must be
 * changed together.
 */
#include "panes/properties/PropertyPageHtml.h"

#include "panes/properties/PropertyPageFiller.h"
#include "panes/properties/PropertyWriteBack.h"

#include <map>

namespace orbica::panes {

namespace {

// The English text of every label of the pages.
const std::map<std::string, std::string>& LabelTexts()
{
    static const std::map<std::string, std::string> texts = {
        {"t_lib", "Library"},           {"t_cats", "Categories"},        {"t_cds", "Discs"},
        {"t_atrks", "Audio tracks"},    {"t_folders", "Folders"},        {"t_prices", "Total price"},
        {"t_cdate", "Created"},         {"t_comment", "Comment"},        {"t_reset", "Reset"},
        {"t_commit", "Apply"},          {"t_mtype", "Media type"},       {"t_label", "Label"},
        {"t_orilabel", "Volume label"}, {"t_capacity", "Capacity (MB)"}, {"t_files", "Files"},
        {"t_tracks", "Tracks"},         {"t_depth", "Scan depth"},       {"t_cover", "Cover"},
        {"t_loc", "Location"},          {"t_price", "Price"},            {"t_folder", "File folder"},
        {"t_oripath", "Path"},          {"t_strfilter", "File types"},   {"t_album", "Album"},
        {"t_artist", "Artist"},         {"t_genre", "Genre"},            {"t_year", "Year"},
        {"t_len", "Playing time"},      {"t_catNbr", "Catalogue number"}, {"t_setting", "Scan settings"},
        {"t_archive", "Archives"},      {"tt_archive", "Archives"},      {"t_thumb", "Thumbnails"},
        {"tt_thumb", "Thumbnails"},     {"t_mp3s", "Audio tags"},        {"t_docs", "Documents"},
        {"t_subdir", "Sub-folder exceptions"}, {"tt_subpath", "File folder"}, {"tt_Add", "Sub-folders"},
    };
    return texts;
}

// The label element of each value element, where the page shows one.
const std::map<std::string, std::string>& ValueLabels()
{
    // "price" and "tracks" lead to the labels of totals, which is right for the library and
    // category pages only; PropertyPageHtml picks other labels for them on entry pages.
    static const std::map<std::string, std::string> labels = {
        {"cats", "t_cats"},       {"cds", "t_cds"},         {"folders", "t_folders"},   {"price", "t_prices"},
        {"tracks", "t_atrks"},    {"date", "t_cdate"},      {"comment", "t_comment"},   {"cdtype", "t_mtype"},
        {"label", "t_label"},     {"orilabel", "t_orilabel"}, {"capacity", "t_capacity"}, {"foldernum", "t_folders"},
        {"filenum", "t_files"},   {"depth", "t_depth"},     {"cover", "t_cover"},       {"loc", "t_loc"},
        {"album", "t_album"},     {"artist", "t_artist"},   {"genre", "t_genre"},       {"year", "t_year"},
        {"length", "t_len"},      {"catalognbr", "t_catNbr"}, {"strfilter", "t_strfilter"},
    };
    return labels;
}

// The value elements of a page, as the filler writes them (scan marks apart).
std::vector<std::string> ValueIds(PropertyPageKind kind)
{
    // The order here is the order of the rows on the page and need not be the filler's, as values
    // are matched by id. "filename" is left out because it is the heading, not a row.
    switch (kind) {
    case PropertyPageKind::Library: return {"cats", "cds", "folders", "price", "tracks"};
    case PropertyPageKind::Category: return {"date", "cds", "folders", "price", "tracks", "comment"};
    case PropertyPageKind::DataDisc:
        return {"cdtype", "label", "orilabel", "capacity", "foldernum", "filenum", "depth", "cover", "loc", "price",
                "tracks", "comment"};
    case PropertyPageKind::Folder:
        return {"cdtype", "label", "orilabel", "strfilter", "capacity", "foldernum", "filenum", "depth", "cover",
                "loc", "comment"};
    case PropertyPageKind::AudioDisc:
        return {"cdtype", "album", "artist", "genre", "year", "tracks", "length", "cover", "catalognbr", "loc",
                "price", "comment"};
    case PropertyPageKind::ExtraDisc:
        return {"cdtype", "label", "album", "artist", "genre", "year", "tracks", "orilabel", "capacity",
                "foldernum", "filenum", "length", "depth", "cover", "catalognbr", "loc", "price", "comment"};
    }
    return {};
}

// Must name the same kinds whose fillers call SetScanSettings; otherwise marks and rows would have
// no elements to go to.
bool HasScanSettings(PropertyPageKind kind)
{
    return kind == PropertyPageKind::DataDisc || kind == PropertyPageKind::ExtraDisc ||
           kind == PropertyPageKind::Folder;
}

// The script depends on two of these classes: "changed" marks an edited input, and "hidden" takes
// the link bar away.
const char* STYLE = R"(body{font:13px sans-serif;margin:6px;color:#222}
h1{font-size:14px;margin:0 0 6px}
table.p{border-collapse:collapse}td{padding:2px 8px 2px 0;vertical-align:top}
td.l{color:#555;white-space:nowrap}
input,textarea{font:inherit;width:22em}textarea{height:3.2em}
input.changed,textarea.changed{background:#fff6d8}
input[readonly],textarea[readonly]{background:#eee}
.a{margin-top:6px}.a a{margin-right:12px}
table.s{border-collapse:collapse;margin-top:4px}table.s td,table.s th{border:1px solid #ccc;padding:1px 6px}
.hidden{display:none})";

// The baseline object holds, by element id, the text an input is compared with to decide whether
// it is marked as changed. reset() takes the current values as that baseline, so it has to run
// after the values are written. rebase() moves the baseline only for the ids it is given and
// leaves the inputs alone: with baseline "10" and "12" typed, rebase({price: "12"}) clears the
// mark on price. disableInput() has no counterpart here that undoes it. setScanRows() keeps row 0,
// the heading, and writes cells through textContent, so a path containing "<" stays text.
const char* SCRIPT = R"(var baseline = {};
function editables() { return document.querySelectorAll('input[id],textarea[id]'); }
function mark(e) { e.classList.toggle('changed', e.value !== baseline[e.id]); }
function format() {
  var list = editables();
  for (var i = 0; i < list.length; ++i) list[i].setAttribute('title', list[i].value);
}
function reset() {
  var list = editables();
  for (var i = 0; i < list.length; ++i) { baseline[list[i].id] = list[i].value; mark(list[i]); }
}
function rebase(texts) {
  var list = editables();
  for (var i = 0; i < list.length; ++i)
    if (Object.prototype.hasOwnProperty.call(texts, list[i].id)) { baseline[list[i].id] = texts[list[i].id]; mark(list[i]); }
}
function disableInput() {
  var list = editables();
  for (var i = 0; i < list.length; ++i) list[i].readOnly = true;
  var links = document.querySelectorAll('.a');
  for (var j = 0; j < links.length; ++j) links[j].classList.add('hidden');
}
function setScanRows(rows) {
  var table = document.getElementById('ttsubsetting');
  if (!table || !table.tBodies.length) return;
  var body = table.tBodies[0];
  while (body.rows.length > 1) body.deleteRow(1);
  for (var i = 0; i < rows.length; ++i) {
    var row = body.insertRow(-1);
    for (var k = 0; k < rows[i].length; ++k) row.insertCell(-1).textContent = rows[i][k];
  }
}
document.addEventListener('input', function (ev) { if (ev.target && ev.target.id) mark(ev.target); }, true);)";

// The id goes into the markup unescaped and is also the key of the text, so only plain fixed ids
// may be passed.
std::string Label(const std::string& id)
{
    return "<span id=\"" + id + "\">" + PropertyLabelText(id.c_str()) + "</span>";
}

} // namespace

// A known id gives a pointer into the static map, valid for the rest of the program. An unknown id
// gives back the caller's own pointer, which lasts only as long as the caller's string.
const char* PropertyLabelText(const char* id)
{
    const auto text = LabelTexts().find(id);
    return text == LabelTexts().end() ? id : text->second.c_str();
}

// The script can stand in the head, before any element exists, because loading it only defines
// functions and adds one listener on the document. Elements are looked up when the functions are
// called.
std::string PropertyPageHtml(PropertyPageKind kind)
{
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    html += PropertyPageName(kind);
    html += "</title><style>";
    html += STYLE;
    html += "</style><script>";
    html += SCRIPT;
    html += "</script></head><body>";
    // The library page shows a fixed label as its heading. The others get an empty heading with
    // the id "filename", which their fillers set.
    html += kind == PropertyPageKind::Library ? "<h1>" + Label("t_lib") + "</h1>" : "<h1 id=\"filename\"></h1>";
    html += "<table class=\"p\">";
    for (const std::string& id : ValueIds(kind)) {
        const bool entryPage = kind != PropertyPageKind::Library && kind != PropertyPageKind::Category;
        const auto label = ValueLabels().find(id);
        html += "<tr><td class=\"l\">";
        // On an entry page these two ids mean the entry's own price and track count, not totals,
        // so the label map is bypassed for them.
        if (entryPage && (id == "price" || id == "tracks"))
            html += Label(id == "price" ? "t_price" : "t_tracks");
        else if (label != ValueLabels().end())
            html += Label(label->second);
        html += "</td><td>";
        // The write-back's field list decides what can be edited, so a field added there becomes
        // an input here without further change. "comment" gets a textarea, which can hold several
        // lines; the script treats both element types alike.
        if (FindEditableField(kind, id))
            html += id == "comment" ? "<textarea id=\"comment\"></textarea>" : "<input id=\"" + id + "\">";
        else
            html += "<span id=\"" + id + "\"></span>";
        html += "</td></tr>";
    }
    html += "</table>";
    if (HasScanSettings(kind)) {
        html += "<div class=\"set\"><b>" + Label("t_setting") + "</b><table class=\"p\">";
        for (const auto& [label, mark] : std::vector<std::pair<std::string, std::string>>{
                 {"t_archive", "arflag"}, {"t_thumb", "thflag"}, {"t_mp3s", "mpflag"}, {"t_docs", "docflag"}})
            html += "<tr><td class=\"l\">" + Label(label) + "</td><td><span id=\"" + mark + "\"></span></td></tr>";
        // The heading row sits inside the tbody as the row that setScanRows() keeps. Its columns
        // are path, sub-folders, thumbnails and archives, the order in which SetScanSettings
        // builds each row.
        html += "</table>" + Label("t_subdir") + "<table class=\"s\" id=\"ttsubsetting\"><tbody><tr><th>" +
                Label("tt_subpath") + "</th><th>" + Label("tt_Add") + "</th><th>" + Label("tt_thumb") + "</th><th>" +
                Label("tt_archive") + "</th></tr></tbody></table></div>";
    }
    // The "a" class is what disableInput() looks for to hide the links. A page without editable
    // fields gets no links at all.
    if (!EditableFields(kind).empty())
        html += "<div class=\"a\"><a href=\"app:commit\">" + Label("t_commit") + "</a><a href=\"app:reset\">" +
                Label("t_reset") + "</a></div>";
    html += "</body></html>";
    return html;
}

} // namespace orbica::panes
