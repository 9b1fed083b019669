#include "reports/search/StreamPrecheck.h"

#include "platform/storage/StorageStream.h"
#include "platform/text/CaseFold.h"
#include "platform/text/Utf8.h"

#include <system_error>

namespace {

// Streams read before the share of those that may hold the text decides
// whether the precheck goes on.
constexpr size_t MIN_STREAMS_JUDGED = 64;

// The streams the workers read whole and test (LibraryStreamNames.h).
constexpr std::string_view CONTENT_PREFIX = "col";
constexpr std::string_view LISTINGS_PREFIX = "arc";

} // namespace

StreamPrecheck::StreamPrecheck(orbica::storage::Storage root, const SearchCriteria& criteria, int threads)
    : m_root(std::move(root)),
      m_matcher(criteria.text, criteria.caseSensitive, criteria.exact),
      m_archives(criteria.searchArchives)
{
    if (m_matcher.MayRuleOut() && m_root.isValid()) {
        try {
            m_lead = std::thread(&StreamPrecheck::Lead, this, threads < 1 ? 1 : threads);
            return;
        } catch (const std::system_error&) {
            // no thread to spare: the workers read everything
        }
    }
    m_ready.store(true, std::memory_order_release);
    m_finished.store(true, std::memory_order_release);
}

StreamPrecheck::~StreamPrecheck()
{
    StopStarting();
    Wait();
}

void StreamPrecheck::Wait()
{
    if (m_lead.joinable())
        m_lead.join();
}

void StreamPrecheck::Lead(int threads)
{
    // The helpers start while the streams are listed, and wait for the list.
    for (int i = 1; i < threads; ++i) {
        try {
            m_helpers.emplace_back(&StreamPrecheck::Work, this);
        } catch (const std::system_error&) {
            break; // the threads that started do the work
        }
    }
    std::vector<orbica::storage::ElementInfo> elements;
    if (!m_root.list(elements)) {
        m_listing = true;
        m_listed.reserve(elements.size());
        for (orbica::storage::ElementInfo& element : elements) {
            m_listed.insert(orbica::text::AsciiToUpper(element.name));
            if (element.kind != orbica::storage::ElementKind::Stream || element.size > MAX_READ_BYTES)
                continue;
            const std::string_view name = element.name;
            if (name.substr(0, CONTENT_PREFIX.size()) == CONTENT_PREFIX)
                m_entries.push_back({std::move(element.name), Kind::Document});
            else if (m_archives && name.substr(0, LISTINGS_PREFIX.size()) == LISTINGS_PREFIX)
                m_entries.push_back({std::move(element.name), Kind::Listings});
        }
    }
    m_byName.reserve(m_entries.size());
    m_states = std::make_unique<std::atomic<uint32_t>[]>(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_byName.emplace(m_entries[i].name, i);
        m_states[i].store(UNCLAIMED, std::memory_order_relaxed);
    }
    m_ready.store(true, std::memory_order_release);
    m_ready.notify_all();

    Work();
    for (std::thread& helper : m_helpers)
        helper.join();
    m_finished.store(true, std::memory_order_release);
}

void StreamPrecheck::Work()
{
    m_ready.wait(false, std::memory_order_acquire);
    std::string bytes; // reused from stream to stream
    while (!m_stopStarting.load(std::memory_order_relaxed)) {
        const size_t index = m_next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_entries.size())
            return;
        uint32_t expected = UNCLAIMED;
        if (!m_states[index].compare_exchange_strong(expected, READING, std::memory_order_acq_rel))
            continue; // a worker took it
        const State verdict = Check(m_entries[index], &bytes);
        m_states[index].store(verdict, std::memory_order_release);
        m_states[index].notify_all();
        CountVerdict(verdict);
    }
}

void StreamPrecheck::CountVerdict(State verdict)
{
    // A stream that may hold the text is read again by its worker: when
    // most do (a common text), going on would only read everything twice.
    const size_t checked = m_checked.fetch_add(1, std::memory_order_relaxed) + 1;
    const size_t present = verdict == PRESENT ? m_present.fetch_add(1, std::memory_order_relaxed) + 1
                                              : m_present.load(std::memory_order_relaxed);
    if (checked >= MIN_STREAMS_JUDGED && present * 2 > checked)
        StopStarting();
}

StreamPrecheck::State StreamPrecheck::Check(const Entry& entry, std::string* bytes) const
{
    std::unique_ptr<orbica::storage::StorageStream> stream =
        m_root.openStream(entry.name, orbica::storage::OpenMode::ReadOnly);
    if (!stream || stream->size() > MAX_READ_BYTES)
        return LEFT;
    bytes->resize(static_cast<size_t>(stream->size()));
    size_t read = 0;
    if (stream->readAt(0, bytes->data(), bytes->size(), &read) || read != bytes->size())
        return LEFT;
    const bool may = entry.kind == Kind::Document ? m_matcher.MayMatchInDocument(*bytes)
                                                  : m_matcher.MayMatchInListings(*bytes);
    return may ? PRESENT : ABSENT;
}

std::atomic<uint32_t>* StreamPrecheck::StateOf(std::string_view name, Verdict* verdict) const
{
    m_ready.wait(false, std::memory_order_acquire);
    const auto found = m_byName.find(name);
    if (found != m_byName.end())
        return &m_states[found->second];
    // Element names compare without regard to case; the stream names the
    // search builds are ASCII, and an ASCII name equals another only in
    // ASCII letters' case (so the names are kept upper-cased, AsciiToUpper).
    const bool listed = !m_listing || !orbica::text::IsAscii(name) || m_listed.count(orbica::text::AsciiToUpper(name));
    *verdict = listed ? Verdict::Unknown : Verdict::Missing;
    return nullptr;
}

StreamPrecheck::Verdict StreamPrecheck::Claim(std::string_view name)
{
    Verdict verdict = Verdict::Unknown;
    std::atomic<uint32_t>* state = StateOf(name, &verdict);
    if (!state)
        return verdict;
    uint32_t seen = UNCLAIMED;
    if (state->compare_exchange_strong(seen, LEFT, std::memory_order_acq_rel))
        return Verdict::Unknown; // not begun: the caller's now
    while (seen == READING) {
        state->wait(READING, std::memory_order_acquire);
        seen = state->load(std::memory_order_acquire);
    }
    return seen == ABSENT ? Verdict::Absent : seen == PRESENT ? Verdict::Present : Verdict::Unknown;
}

StreamPrecheck::Verdict StreamPrecheck::Peek(std::string_view name) const
{
    Verdict verdict = Verdict::Unknown;
    const std::atomic<uint32_t>* state = StateOf(name, &verdict);
    if (!state)
        return verdict;
    const uint32_t seen = state->load(std::memory_order_acquire);
    return seen == ABSENT ? Verdict::Absent : seen == PRESENT ? Verdict::Present : Verdict::Unknown;
}
