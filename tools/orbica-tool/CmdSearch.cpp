// orbica-tool search: searches a library as the find command does and
// prints one line per hit, in library order:
//
//   category position \t entry number \t field index \t "archive" or "-" \t text [\t archive path]
//
// The entry number is "-" for category hits; the field index is the matched
// element's index in its name table (the catalogue's short names, or the
// listing names for archive hits). TEXT is taken as the find dialog takes
// it: blanks trimmed and, unless --exact, found anywhere inside a text.
// Dates are YYYY-MM-DD in local time and cover whole days. A stream that
// could not be read is named on standard error and the exit status is 1.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"
#include "catalogue/library/NodeLookup.h"
#include "reports/search/CCatalogSearch.h"
#include "reports/search/OpenLibraryForSearch.h"
#include "reports/search/SearchHitLines.h"
#include "reports/search/SearchNotifier.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>

namespace {

using orbica::tool::Arguments;
using orbica::tool::Fail;

constexpr const char* USAGE =
    "search FILE TEXT [--case] [--exact] [--in BITS] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
    "[--min-kb N] [--max-kb N] [--scope POS] [--no-archives] [--limit N]";

int Usage() { return orbica::tool::UsageError(USAGE); }

// Waits for the end of a search.
class WaitingNotifier final : public SearchNotifier {
public:
    void SearchEnded(size_t, bool) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_ended = true;
        m_condition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_ended; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_ended = false;
};

bool ParseNumber(const std::string& text, uint64_t* out)
{
    int base = 10;
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *out, base);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

// noon of a local date; false for anything but YYYY-MM-DD.
bool ParseDate(const std::string& text, int64_t* out)
{
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970)
        return false;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    std::time_t value = std::mktime(&local);
    if (value == static_cast<std::time_t>(-1))
        return false;
    *out = value;
    return true;
}

int RunSearchCommand(const Arguments& args)
{
    if (args.size() < 2)
        return Usage();
    SearchCriteria criteria;
    criteria.dateFrom = std::numeric_limits<int64_t>::min();
    criteria.dateTo = std::numeric_limits<int64_t>::max();
    size_t limit = 0;
    bool exact = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& option = args[i];
        const bool hasValue = i + 1 < args.size();
        uint64_t number = 0;
        int64_t date = 0;
        if (option == "--case") {
            criteria.caseSensitive = true;
        } else if (option == "--exact") {
            exact = true;
        } else if (option == "--no-archives") {
            criteria.searchArchives = false;
        } else if (option == "--in" && hasValue && ParseNumber(args[i + 1], &number) && number <= SEARCH_IN_ALL) {
            criteria.searchIn = static_cast<uint16_t>(number);
            ++i;
        } else if ((option == "--from" || option == "--to") && hasValue && ParseDate(args[i + 1], &date)) {
            criteria.dateFilter = true;
            if (option == "--from")
                criteria.dateFrom = StartOfLocalDay(date);
            else
                criteria.dateTo = EndOfLocalDay(date);
            ++i;
        } else if ((option == "--min-kb" || option == "--max-kb") && hasValue && ParseNumber(args[i + 1], &number)) {
            criteria.sizeFilter = true;
            (option == "--min-kb" ? criteria.minimumKb : criteria.maximumKb) = number;
            ++i;
        } else if (option == "--scope" && hasValue &&
                   orbica::library::ParseCategoryPosition(args[i + 1], &criteria.scope)) {
            ++i;
        } else if (option == "--limit" && hasValue && ParseNumber(args[i + 1], &number)) {
            limit = static_cast<size_t>(number);
            ++i;
        } else {
            return Usage();
        }
    }
    criteria.exact = exact;
    criteria.text = FormCriteriaText(args[1], exact);
    if (criteria.text.empty())
        return Fail("the search text is empty");

    orbica::library::CLibraryFile library;
    std::unique_ptr<StreamPrecheck> precheck;
    if (orbica::Error error = OpenLibraryForSearch(args[0], criteria, &library, &precheck))
        return Fail(error.describe());
    // A scope that names no category would find nothing and look like a
    // search without hits.
    if (!criteria.scope.empty() && !orbica::library::FindCategory(library.GetCatalogDoc(), criteria.scope))
        return Fail("category " + orbica::library::FormatCategoryPosition(criteria.scope) + " does not exist");
    orbica::LibraryLock lock;
    WaitingNotifier notifier;
    CCatalogSearch search(criteria, &notifier, SearchLibrary{&library, &lock});
    search.SetPrecheck(precheck.get());
    search.KeepWorkersAtCallerPriority(); // no user interface to keep quick
    if (limit)
        search.SetHitLimit(limit);
    search.Start();
    notifier.Wait();
    search.DetachControllerThread();
    precheck.reset(); // its threads end after the stream each reads

    if (!WriteSearchHitLines(search.GetHits(), stdout))
        return Fail("the hits could not be written");
    if (search.HitLimitReached())
        std::fprintf(stderr, "orbica-tool: more hits were found than the %zu shown\n", search.GetHits().size());
    // The hits above are all that could be read; a stream that could not be
    // read may have held more, so the search did not succeed.
    for (const UnreadableStream& stream : search.GetUnreadableStreams())
        std::fprintf(stderr, "orbica-tool: cannot read %s\n", DescribeUnreadableStream(stream).c_str());
    // The library was only read and every thread has ended: the catalogue,
    // the directory and the hits are left for the system to free.
    orbica::tool::ExitAfterReading(search.GetUnreadableStreams().empty() ? 0 : 1);
}

orbica::tool::ToolCommandRegistrar registrar("search", USAGE, RunSearchCommand);

} // namespace
