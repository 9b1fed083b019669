#include "reports/search/CCatalogSearch.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "reports/search/SearchNotifier.h"
#include "reports/search/SearchWorkers.h"
#include "reports/search/ShortNameChildren.h"
#include "reports/search/StreamPrecheck.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace {

// Short-name indexes of the library document's elements that are matched.
constexpr int NAME_C = 2;  // category name
constexpr int NAME_F = 5;  // comment
constexpr int NAME_H = 7;  // entry label
constexpr int NAME_X = 23; // number of continuation parts

// The entry texts matched, in the order their hits are made.
constexpr int ENTRY_FIELDS[] = {
    7,  // "h" label
    17, // "r" album
    16, // "q" artist
    21, // "v" genre
    19, // "t" catalogue number
    9,  // "j" year
    20, // "u" cover picture text
    10, // "k" volume label
    8,  // "i" location
    5,  // "f" comment
};

// A category element ("b"), told without measuring the name first.
bool IsCategoryElement(const pugi::xml_node& node)
{
    const char* name = node.name();
    return name[0] == 'b' && name[1] == '\0';
}

// More continuation parts than this are taken for a damaged count.
constexpr int MAX_CONTINUATION_PARTS = 65535;

} // namespace

CCatalogSearch::CCatalogSearch(const SearchCriteria& criteria, SearchNotifier* notifier, const SearchLibrary& library)
    : m_criteria(criteria),
      m_matcher(criteria.text, criteria.caseSensitive, criteria.exact),
      m_notifier(notifier),
      m_library(library)
{
    BuildContentFieldMap(m_criteria.searchIn, &m_contentMap);
    BuildArchiveFieldMap(&m_archiveMap);
    m_contentNames = ContentNameSet(&m_contentMap);
    m_archiveNames = ArchiveNameSet(&m_archiveMap);
}

int CCatalogSearch::WorkerCount()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : static_cast<int>(std::min<unsigned>(processors, MAX_WORKER_COUNT));
}

CCatalogSearch::~CCatalogSearch()
{
    m_deleting.store(true);
    m_stopFlag.store(1);
    if (m_precheck)
        m_precheck->StopStarting(); // the controller may be waiting for it
    if (m_controller.joinable())
        m_controller.join();
}

void CCatalogSearch::DetachControllerThread()
{
    if (m_controller.joinable())
        m_controller.join();
}

bool CCatalogSearch::Start()
{
    m_started = true;
    m_query = "[\"" + m_criteria.text + "\"]";
    if (m_notifier)
        m_notifier->SearchStarted(m_query);

    if (m_library.library && m_library.lock) {
        std::lock_guard<orbica::LibraryLock> guard(*m_library.lock);
        const CCatalogXmlDoc& doc = m_library.library->GetCatalogDoc();
        pugi::xml_node scope = orbica::library::FindCategory(doc, m_criteria.scope);
        if (scope)
            MatchScope(doc, scope);
    }

    if (m_jobs.empty()) {
        CollectHits();
        if (m_notifier)
            m_notifier->SearchEnded(m_hits.size(), m_limitReached);
        return false;
    }
    AdvanceDonePrefix(); // the catalogue slots at the front are complete already
    try {
        m_controller = std::thread(SearchControllerThread, this);
    } catch (const std::system_error&) {
        SearchControllerThread(this); // no thread to spare: search here
    }
    return true;
}

void CCatalogSearch::MatchScope(const CCatalogXmlDoc& doc, const pugi::xml_node& scope)
{
    // One walk in document order that keeps the path of numbers and the text
    // of names as it goes down and up, so that each category costs the same
    // however deep it lies (working the path out again for every category
    // made deep catalogues quadratic).
    std::vector<uint16_t> path = m_criteria.scope;
    m_pathText.clear();
    if (!path.empty())
        orbica::library::GetCategoryPathText(doc, &m_pathText, path, "->");
    if (!path.empty())
        MatchCategory(path, scope);
    MatchEntries(scope, path);

    struct Level {
        pugi::xml_node node; // an element entered below scope
        bool numbered;       // its number is on path
        size_t textLength;   // m_pathText before its name
    };
    auto enter = [&](const pugi::xml_node& node) {
        Level level{node, false, m_pathText.size()};
        uint16_t number = 0;
        // Most elements are texts without attributes: no lookup for them.
        if (node.first_attribute() && CCatalogXmlDoc::GetAttributeU16(node, "g", &number)) {
            std::string name;
            if (IsCategoryElement(node) &&
                CCatalogXmlDoc::GetChildTextTrimmed(node, &name, NAME_C, nullptr)) {
                if (!path.empty())
                    m_pathText.append("->");
                m_pathText.append(name);
            }
            path.push_back(number);
            level.numbered = true;
        }
        return level;
    };
    auto leave = [&](const Level& level) {
        if (level.numbered)
            path.pop_back();
        m_pathText.resize(level.textLength);
    };

    std::vector<Level> levels; // the open elements from scope down
    pugi::xml_node node = scope.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            Level level = enter(node);
            if (IsCategoryElement(node)) {
                MatchCategory(path, node);
                MatchEntries(node, path);
            }
            if (node.first_child()) {
                levels.push_back(level);
                node = node.first_child();
                continue;
            }
            leave(level);
        }
        while (node && !node.next_sibling()) {
            if (levels.empty()) {
                node = pugi::xml_node(); // back at scope: done
                break;
            }
            node = levels.back().node;
            leave(levels.back());
            levels.pop_back();
        }
        if (node)
            node = node.next_sibling();
    }
}

void CCatalogSearch::MatchEntries(const pugi::xml_node& category, const std::vector<uint16_t>& path)
{
    std::vector<pugi::xml_node> entries;
    orbica::library::SelectDiscs(category, &entries, true);
    for (const pugi::xml_node& entry : entries) {
        uint16_t number = NO_ENTRY_NUMBER;
        if (!CCatalogXmlDoc::GetAttributeU16(entry, "g", &number))
            number = NO_ENTRY_NUMBER;
        MatchEntry(entry, path, number);
    }
}

void CCatalogSearch::AddCatalogueHit(const std::string& text, const std::vector<uint16_t>& path, uint16_t entryNumber,
                                     int fieldId)
{
    if (!m_lastSlotIsCatalogue) {
        AddSlot(true);
        m_lastSlotIsCatalogue = true;
    }
    SearchHit hit;
    hit.text = text;
    hit.categoryPath = path;
    hit.entryNumber = entryNumber;
    hit.field = static_cast<uint16_t>(fieldId);
    m_slots.back().push_back(std::move(hit));
    ++m_catalogueHits;
}

void CCatalogSearch::MatchCategory(const std::vector<uint16_t>& path, const pugi::xml_node& category)
{
    // Categories have neither a date nor a size: a filter leaves none.
    if (m_criteria.dateFilter || m_criteria.sizeFilter)
        return;
    for (int field : {NAME_C, NAME_F}) {
        std::string text;
        CCatalogXmlDoc::GetChildTextTrimmed(category, &text, field, nullptr);
        if (!text.empty() && m_matcher.Matches(text))
            AddCatalogueHit(text, path, NO_ENTRY_NUMBER, field);
    }
}

void CCatalogSearch::MatchEntry(const pugi::xml_node& entry, const std::vector<uint16_t>& path, uint16_t entryNumber)
{
    const ShortNameChildren children(entry);
    std::string label;
    children.TextTrimmed(NAME_H, &label);
    if (!m_criteria.dateFilter && !m_criteria.sizeFilter) {
        std::string text;
        for (int field : ENTRY_FIELDS) {
            children.TextTrimmed(field, &text);
            if (!text.empty() && m_matcher.Matches(text))
                AddCatalogueHit(text, path, entryNumber, field);
        }
    }
    if (entryNumber == NO_ENTRY_NUMBER)
        return;

    const CCatalogXmlDoc& doc = m_library.library->GetCatalogDoc();
    SearchJob job;
    std::string categories = m_pathText;
    if (path.empty())
        orbica::library::GetCategoryPathText(doc, &categories, path, "->"); // the library's own text
    job.displayText = categories + HIT_PATH_SEPARATOR + label;
    job.categoryPath = path;
    job.entryNumber = entryNumber;
    job.streamName = orbica::library::ContentStreamName(path, entryNumber);
    job.contentSlot = AddSlot(false);
    m_lastSlotIsCatalogue = false;
    const size_t mainJob = m_jobs.size();

    std::string partText;
    children.TextTrimmed(NAME_X, &partText);
    int parts = ParseLeadingNumber(partText);
    if (parts > MAX_CONTINUATION_PARTS)
        parts = MAX_CONTINUATION_PARTS;
    if (parts > 0)
        m_jobs.push_back(job); // the parts copy it
    else
        m_jobs.push_back(std::move(job));
    for (int part = 1; part <= parts; ++part) {
        SearchJob partJob = job;
        partJob.streamName = orbica::library::GetContentPartStreamName(path, entryNumber, static_cast<uint32_t>(part));
        partJob.continuationPart = true;
        partJob.contentSlot = AddSlot(false);
        m_jobs.push_back(std::move(partJob));
    }
    // The entry's archive members follow its files.
    m_jobs[mainJob].archiveSlot = AddSlot(false);
}

size_t CCatalogSearch::AddSlot(bool done)
{
    m_slots.emplace_back();
    m_slotDone.push_back(done ? 1 : 0);
    return m_slots.size() - 1;
}

void CCatalogSearch::MarkSlotDone(size_t slot)
{
    std::lock_guard<std::mutex> guard(m_doneMutex);
    m_slotDone[slot] = 1;
    AdvanceDonePrefix();
}

void CCatalogSearch::AdvanceDonePrefix()
{
    size_t hits = m_donePrefixHits.load();
    while (m_donePrefix < m_slots.size() && m_slotDone[m_donePrefix])
        hits += m_slots[m_donePrefix++].size();
    m_donePrefixHits.store(hits);
}

void CCatalogSearch::CollectHits()
{
    m_hits.clear();
    m_limitReached = m_slotLimitReached.load();
    size_t total = 0; // of the completed slots in front: moved once, never reallocated
    for (size_t i = 0; i < m_slots.size() && m_slotDone[i] && total < m_hitLimit; ++i)
        total += m_slots[i].size();
    m_hits.reserve(std::min(total, m_hitLimit));
    for (size_t i = 0; i < m_slots.size(); ++i) {
        std::vector<SearchHit>& slot = m_slots[i];
        // Behind a job that was never done (stopped, or left because the hits
        // filled up) later hits would not be the next ones in library order.
        if (!m_slotDone[i]) {
            if (m_stopFlag.load() == 0)
                m_limitReached = true;
            break;
        }
        for (SearchHit& hit : slot) {
            if (m_hits.size() >= m_hitLimit) {
                m_limitReached = true;
                break;
            }
            m_hits.push_back(std::move(hit));
        }
        slot.clear();
        slot.shrink_to_fit();
    }
    m_finished.store(true);
}
