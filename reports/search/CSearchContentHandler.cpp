#include "reports/search/CSearchContentHandler.h"

#include "OrbicaDecomp/ArchiveNames.h"
#include "catalogue/TextHelpers.h"
#include "platform/xml/SaxAttributes.h"
#include "platform/xml/XmlText.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// The continuation part's folder path (content documents only).
constexpr std::string_view PART_PATH_ELEMENT = "e2";

std::string_view CutName(std::string_view name)
{
    return name.substr(0, CSearchContentHandler::MAX_NAME_CHARACTERS);
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The hexadecimal time text of the catalogue and of listings; false for an
// empty text, other characters or more digits than 64 bits hold.
bool ReadHexTime(std::string_view text, int64_t* out)
{
    if (text.empty() || text.size() > 15)
        return false;
    size_t used = 0;
    uint64_t value = HexTextToUInt64(text, text.size(), &used);
    if (used != text.size())
        return false;
    *out = static_cast<int64_t>(value);
    return true;
}

// A decimal size; an empty or unreadable text is 0.
int64_t ReadSize(std::string_view text)
{
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

uint64_t KilobytesToBytes(uint64_t kilobytes)
{
    constexpr uint64_t MAX_KB = std::numeric_limits<uint64_t>::max() / 1024;
    return kilobytes > MAX_KB ? std::numeric_limits<uint64_t>::max() : kilobytes * 1024;
}

} // namespace

CSearchContentHandler::CSearchContentHandler(const SearchCriteria* criteria, const SearchMatcher* matcher,
                                             const std::atomic<int>* stopFlag)
    : m_criteria(criteria), m_matcher(matcher), m_stopFlag(stopFlag)
{
}

void CSearchContentHandler::SetNames(const ElementNameSet* names, bool archiveMode)
{
    m_set = *names;
    m_archiveMode = archiveMode;
    m_nameElement = m_set.Name(m_set.nameIndex);
    m_dateElement = m_set.Name(m_set.dateIndex);
    m_sizeElement = m_set.Name(m_set.sizeIndex);
    m_folderElement = m_set.Name(m_set.folderIndex);
    m_fileElement = m_set.Name(m_set.fileIndex);
    m_kinds.fill(ElementKind());
}

void CSearchContentHandler::SetHitList(std::vector<SearchHit>* hits)
{
    m_hits = hits;
    m_text.clear();
    m_textCharacters = 0;
}

void CSearchContentHandler::SetEntry(const std::vector<uint16_t>& categoryPath, uint16_t entryNumber)
{
    m_categoryPath = categoryPath;
    m_entryNumber = entryNumber;
}

bool CSearchContentHandler::Stopped() const
{
    return m_limitReached || (m_stopFlag && m_stopFlag->load(std::memory_order_relaxed) != 0);
}

bool CSearchContentHandler::startDocument()
{
    // Each listing record is a document of its own: nothing of the record
    // before may reach this one.
    m_nameCount = 0;
    m_archivePath.clear();
    m_pending.clear();
    m_passes = true;
    m_text.clear();
    m_textCharacters = 0;
    return true;
}

CSearchContentHandler::ElementKind CSearchContentHandler::Classify(std::string_view name) const
{
    ElementKind kind;
    kind.known = true;
    if (SameElementName(name, m_nameElement)) {
        kind.role = ROLE_NAME;
    } else if (!m_archiveMode && SameElementName(name, PART_PATH_ELEMENT)) {
        kind.role = ROLE_PART_PATH;
    } else if (SameElementName(name, m_dateElement)) {
        kind.role = ROLE_DATE;
    } else if (SameElementName(name, m_sizeElement)) {
        kind.role = ROLE_SIZE;
    } else if (m_set.map) {
        auto found = m_set.map->find(name);
        if (found != m_set.map->end()) {
            kind.role = ROLE_FIELD;
            kind.field = found->second;
        }
    }
    kind.folder = SameElementName(name, m_folderElement);
    kind.item = kind.folder || SameElementName(name, m_fileElement);
    kind.archivePath = m_archiveMode && SameElementName(name, ARCHIVE::SimpleXSDNames[ARCHIVE::NAME_ARCHIVE_PATH]);
    return kind;
}

const CSearchContentHandler::ElementKind& CSearchContentHandler::KindOf(std::string_view name)
{
    // Names of one letter, or a letter and a digit or letter (all the
    // catalogue's short names), are worked out once per handler.
    const unsigned letter = static_cast<unsigned char>(name.empty() ? 0 : name[0]) - 'a';
    if (letter < 26 && name.size() <= 2) {
        unsigned second = 0; // the letter alone
        if (name.size() == 2) {
            const unsigned c = static_cast<unsigned char>(name[1]);
            second = c - '0' < 10 ? 1 + (c - '0') : c - 'a' < 26 ? 11 + (c - 'a') : KIND_SLOTS_PER_LETTER;
        }
        if (second < KIND_SLOTS_PER_LETTER) {
            ElementKind& kind = m_kinds[letter * KIND_SLOTS_PER_LETTER + second];
            if (!kind.known)
                kind = Classify(name);
            return kind;
        }
    }
    m_otherKind = Classify(name);
    return m_otherKind;
}

bool CSearchContentHandler::MayPassOver(std::string_view name)
{
    const ElementKind& kind = KindOf(CutName(name));
    return !kind.item && kind.role != ROLE_PART_PATH && !kind.archivePath;
}

bool CSearchContentHandler::PassOverFile(std::string_view name)
{
    const ElementKind& kind = KindOf(CutName(name));
    if (!kind.item || kind.folder || kind.role != ROLE_NONE || kind.archivePath) {
        const orbica::xml::SaxAttributeList none;
        return startElement({}, name, name, none) && endElement({}, name, name);
    }
    // The pair's effects: a file passes the filters, the parent's hits are
    // final, and the file's name goes on and off the stack unread.
    m_passes = true;
    FlushPending();
    m_text.clear();
    m_textCharacters = 0;
    return !Stopped() && m_criteria && m_matcher && m_hits;
}

bool CSearchContentHandler::startElement(std::string_view, std::string_view localName, std::string_view,
                                         const orbica::xml::SaxAttributes&)
{
    const ElementKind& kind = KindOf(CutName(localName));
    if (kind.item) {
        // A folder has no size of its own: it never passes a size limit.
        m_passes = !(kind.folder && SizeLimited());
        FlushPending(); // the parent's hits passed its own checks
        // The strings stay for the next item at this depth: no allocation
        // per item.
        if (m_nameCount == m_names.size())
            m_names.emplace_back();
        m_names[m_nameCount++].clear();
    }
    m_text.clear();
    m_textCharacters = 0;
    return !Stopped() && m_criteria && m_matcher && m_hits;
}

bool CSearchContentHandler::characters(std::string_view text)
{
    size_t characters = 0;
    for (char c : text)
        characters += IsContinuationByte(c) ? 0 : 1;
    if (m_textCharacters + characters <= MAX_TEXT_CHARACTERS) {
        m_text.append(text);
        m_textCharacters += characters;
        return !Stopped();
    }
    size_t take = 0;
    while (take < text.size()) {
        if (!IsContinuationByte(text[take])) {
            if (m_textCharacters == MAX_TEXT_CHARACTERS)
                break;
            ++m_textCharacters;
        }
        ++take;
    }
    m_text.append(text.substr(0, take));
    return !Stopped();
}

bool CSearchContentHandler::endElement(std::string_view, std::string_view localName, std::string_view)
{
    const ElementKind& kind = KindOf(CutName(localName));
    switch (kind.role) {
    case ROLE_NAME:
        if (m_nameCount)
            m_names[m_nameCount - 1] = m_text;
        MatchField(static_cast<uint8_t>(m_set.nameIndex));
        break;
    case ROLE_PART_PATH:
        m_basePath = m_text;
        m_passes = false;
        break;
    case ROLE_DATE:
        if (!CheckDate())
            m_pending.clear();
        break;
    case ROLE_SIZE:
        if (!CheckSize())
            m_pending.clear();
        break;
    case ROLE_FIELD: MatchField(kind.field); break;
    default: break;
    }

    if (kind.item) {
        FlushPending();
        if (!m_nameCount)
            return false; // an end without its start: the document is broken
        --m_nameCount;
    }
    if (kind.archivePath)
        m_archivePath = m_text;
    m_text.clear();
    m_textCharacters = 0;
    return !Stopped();
}

bool CSearchContentHandler::CheckDate()
{
    if (!m_criteria->dateFilter)
        return m_passes;
    int64_t value = 0;
    m_passes = ReadHexTime(m_text, &value) && m_criteria->dateFrom <= value && value <= m_criteria->dateTo;
    return m_passes;
}

bool CSearchContentHandler::FiltersItems() const
{
    return m_criteria && (m_criteria->dateFilter || SizeLimited());
}

bool CSearchContentHandler::SizeLimited() const
{
    return m_criteria && m_criteria->sizeFilter && (m_criteria->minimumKb != 0 || m_criteria->maximumKb != 0);
}

bool CSearchContentHandler::CheckSize()
{
    const uint64_t minimum = KilobytesToBytes(m_criteria->minimumKb);
    const uint64_t maximum = KilobytesToBytes(m_criteria->maximumKb);
    if (!SizeLimited())
        return m_passes;
    int64_t value = ReadSize(m_text);
    // Content documents store the low 32 bits of a size as a signed number.
    if (!m_archiveMode && value < 0 && value >= std::numeric_limits<int32_t>::min())
        value += int64_t(1) << 32;
    if (value < 0) {
        m_passes = false;
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(value);
    m_passes = (minimum == 0 || size >= minimum) && (maximum == 0 || size <= maximum);
    return m_passes;
}

void CSearchContentHandler::MatchField(uint8_t fieldId)
{
    // Blanks at the ends of a text do not count, as for the catalogue's own
    // texts: the typed text has none, so a name such as "  notes  " could
    // never be found whole, or by its start.
    if (!m_passes || m_pending.size() >= m_hitLimit || !m_matcher->Matches(orbica::xml::TrimXmlSpace(m_text)))
        return;
    SearchHit hit;
    hit.inArchive = m_archiveMode;
    hit.categoryPath = m_categoryPath;
    hit.entryNumber = m_entryNumber;
    hit.field = static_cast<uint16_t>(fieldId | FIELD_KIND_CONTENT);
    // The names joined by "/", which no name holds, behind the part's folder
    // path when there is one (stored joined by "\").
    if (!m_basePath.empty()) {
        hit.text = m_basePath;
        std::replace(hit.text.begin(), hit.text.end(), '\\', HIT_PATH_SEPARATOR);
        hit.text += HIT_PATH_SEPARATOR;
    }
    for (size_t i = 0; i < m_nameCount && hit.text.size() < MAX_HIT_TEXT_BYTES; ++i) {
        if (i)
            hit.text += HIT_PATH_SEPARATOR;
        hit.text += m_names[i];
    }
    if (hit.text.size() > MAX_HIT_TEXT_BYTES) {
        size_t cut = MAX_HIT_TEXT_BYTES;
        while (cut > 0 && IsContinuationByte(hit.text[cut]))
            --cut;
        hit.text.resize(cut);
    }
    m_pending.push_back(std::move(hit));
}

void CSearchContentHandler::FlushPending()
{
    if (m_pending.empty())
        return; // most items: no hit waits
    if (!m_hits) {
        m_pending.clear();
        return;
    }
    for (SearchHit& hit : m_pending) {
        if (m_hits->size() >= m_hitLimit) {
            m_limitReached = true;
            break;
        }
        m_hits->push_back(std::move(hit));
    }
    m_pending.clear();
}
