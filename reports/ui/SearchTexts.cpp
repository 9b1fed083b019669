/*
 * Looks up interface texts by number: SearchText asks the installed source first and falls back to
 * the built-in English when there is no source or its answer is empty. A number unknown to both
 * gives an empty string.
 */
#include "reports/ui/SearchTexts.h"

namespace orbica::search_ui {

namespace {

// A local static is made on first use, so it exists whenever a text is asked for.
std::function<std::string(int)>& Source()
{
    static std::function<std::string(int)> source;
    return source;
}

const char* BuiltIn(int id)
{
    switch (id) {
    case TEXT_NO_HITS: return "Nothing was found.";
    case TEXT_PROGRESS_HEADING: return "Search progress";
    case TEXT_WORKER_DONE: return "done";
    case TEXT_PANE_CAPTION: return "Search results";
    case TEXT_LIBRARY: return "Library";
    case TEXT_SEARCHING: return "Searching for";
    case TEXT_HITS_FOUND: return "items found for";
    case TEXT_HIT_FOUND: return "item found for";
    case TEXT_LIMIT_REACHED: return "(the search stopped at this number of hits)";
    case TEXT_UNREADABLE: return "Hits may be missing: these parts of the library could not be read:";
    default: return "";
    }
}

} // namespace

void SetSearchTextSource(std::function<std::string(int)> source) { Source() = std::move(source); }

QString SearchText(int id)
{
    if (Source()) {
        std::string text = Source()(id);
        if (!text.empty())
            return QString::fromStdString(text);
    }
    return QString::fromUtf8(BuiltIn(id));
}

QString HitsFoundSummary(size_t count, const QString& query)
{
    // The two-string arg fills both places in one pass, so a query such as "%1" stays as typed.
    // Zero hits take the plural.
    return QStringLiteral(" %1 %2 %3").arg(count).arg(SearchText(count == 1 ? TEXT_HIT_FOUND : TEXT_HITS_FOUND), query);
}

} // namespace orbica::search_ui
