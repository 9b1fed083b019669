// orbica-tool props: the property page of a node, and edits written back
// through the same code as the page's commit.
//
//   props FILE POS [--locale NAME] [--number-form PG]
//   props FILE POS --set ID=VALUE... [--locale NAME] [--number-form PG]
//
// POS: "/" (or "") the library, "1/2" a category, "1/2:3" an entry. Prints
// "page=NAME", then one "id=value" line per element of the page in the
// order the page is filled, then the rows of the scan-settings table as
// "ttsubsetting.N=cell<TAB>cell...". Line breaks and backslashes in values
// are written "\n" and "\\", and read the same way in --set values. Prices
// and years are shown and read in the number form of the locale NAME (the
// environment's LC_NUMERIC by default), or of --number-form: its first
// character is the decimal point, the rest the digit grouping (",." reads
// "1.234,50"). --set refuses the whole change, with
// a message and exit status 1, when a field is not editable on the page or
// a value does not read; otherwise the library is saved when anything
// changed and the page is printed as it reads afterwards.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"
#include "panes/properties/PropertyPageFiller.h"
#include "panes/properties/PropertyWriteBack.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <cstdio>
#include <map>
#include <string>

namespace orbica::tool {

namespace {

constexpr const char* USAGE = "props FILE POS [--locale NAME] [--number-form PG]";
constexpr const char* SET_USAGE = "props FILE POS --set ID=VALUE... [--locale NAME] [--number-form PG]";

bool ParseNodePosition(const std::string& text, CTreePosition* position)
{
    position->Reset();
    library::CategoryPath path;
    uint16_t entry = 0;
    if (text.find(':') != std::string::npos) {
        if (!library::ParseEntryPosition(text, &path, &entry))
            return false;
        position->kind = CTreePosition::KIND_ENTRY;
        position->entryNumber = entry;
    } else {
        if (!library::ParseCategoryPosition(text, &path))
            return false;
        position->kind = path.empty() ? CTreePosition::KIND_LIBRARY : CTreePosition::KIND_CATEGORY;
    }
    position->assign(path.begin(), path.end());
    return true;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void PrintPage(const panes::PropertyPageContent& page)
{
    std::printf("page=%s\n", std::string(panes::PropertyPageName(page.node.kind)).c_str());
    for (const auto& [id, text] : page.values)
        std::printf("%s=%s\n", id.c_str(), Escape(text).c_str());
    for (size_t row = 0; row < page.scanRows.size(); ++row) {
        std::string cells;
        for (const std::string& cell : page.scanRows[row])
            cells += (cells.empty() ? "" : "\t") + Escape(cell);
        std::printf("ttsubsetting.%zu=%s\n", row + 1, cells.c_str());
    }
}

int RunProps(const Arguments& args)
{
    std::vector<std::string> words;
    std::map<std::string, std::string> edits;
    bool setting = false;
    std::string localeName, numberForm;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--locale" && i + 1 < args.size()) {
            localeName = args[++i];
        } else if (args[i] == "--number-form" && i + 1 < args.size()) {
            numberForm = args[++i];
            if (numberForm.empty())
                return UsageError(setting ? SET_USAGE : USAGE);
        } else if (args[i] == "--set") {
            setting = true;
        } else if (setting) {
            const size_t equals = args[i].find('=');
            if (equals == std::string::npos || equals == 0)
                return UsageError(SET_USAGE);
            edits[args[i].substr(0, equals)] = Unescape(args[i].substr(equals + 1));
        } else {
            words.push_back(args[i]);
        }
    }
    CTreePosition position;
    if (words.size() != 2 || (setting && edits.empty()) || !ParseNodePosition(words[1], &position))
        return UsageError(setting ? SET_USAGE : USAGE);

    library::CLibraryFile file;
    bool readOnly = true, created = false;
    if (Error error = file.OpenLibrary(words[0], &readOnly, &created))
        return Fail(words[0] + ": " + error.describe());
    panes::PropertyFillOptions options;
    if (!panes::NumberLocale::FromLocaleName(localeName, &options.locale))
        return Fail(localeName + ": no such locale on this system");
    if (!numberForm.empty()) {
        options.locale.decimalPoint = numberForm.substr(0, 1);
        options.locale.groupSeparator = numberForm.substr(1);
    }
    panes::PropertyPageContent page = FillPropertyPage(file.GetCatalogDoc(), position, options);
    if (!page.node.found)
        return Fail(words[1] + ": no such category or entry");

    if (setting) {
        for (const auto& [id, value] : edits)
            if (!panes::FindEditableField(page.node.kind, id))
                return Fail(id + ": not an editable field of the page " +
                            std::string(panes::PropertyPageName(page.node.kind)));
        panes::CommitResult result;
        if (Error error = panes::CommitPropertyPage(file.GetCatalogDoc(), position, page.node.kind, edits,
                                                    options.locale, readOnly, &result))
            return Fail(error.message);
        if (result.changed) {
            if (Error error = file.Save())
                return Fail(words[0] + ": " + error.describe());
        }
        page = FillPropertyPage(file.GetCatalogDoc(), position, options);
    }
    PrintPage(page);
    return 0;
}

ToolCommandRegistrar registrar("props", USAGE, RunProps);
ToolUsageRegistrar setUsage("props", SET_USAGE);

} // namespace

} // namespace orbica::tool
