// The SAX handler that matches one content document, or the records of one
// archive listings stream, against the search criteria.
//
// It keeps the names of the open folders and of the current item on a
// stack, so that a hit's text is the item's path inside the entry (inside
// the archive for listings). An item's hits wait among the pending hits
// until its date and size were checked; they move to the hit list when the
// item ends or its first child starts.
//
// Invariants:
//  1. m_names[0, m_nameCount) holds one name per open folder or file element, outermost
//     first; an item without a name element keeps an empty name.
//  2. m_text never holds more than MAX_TEXT_CHARACTERS characters.
//  3. m_pending holds hits of the innermost open item only, at most the
//     hit limit of them.
#pragma once

#include "catalogue/CSAXContentHandlerBase.h"
#include "reports/search/ElementNameSet.h"
#include "reports/search/SearchHit.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct SearchCriteria;
class SearchMatcher;

class CSearchContentHandler final : public CSAXContentHandlerBase {
public:
    // Texts are matched on at most this many characters.
    static constexpr size_t MAX_TEXT_CHARACTERS = 259;
    // Element names are compared on at most this many characters.
    static constexpr size_t MAX_NAME_CHARACTERS = 29;
    // A hit's path is cut to this many bytes (a path of the file system is
    // shorter), so that deep nesting cannot make the hits huge.
    static constexpr size_t MAX_HIT_TEXT_BYTES = 4096;

    CSearchContentHandler(const SearchCriteria* criteria, const SearchMatcher* matcher,
                          const std::atomic<int>* stopFlag);

    void SetNames(const ElementNameSet* names, bool archiveMode);
    // Where finished hits go; the text is emptied.
    void SetHitList(std::vector<SearchHit>* hits);
    void SetEntry(const std::vector<uint16_t>& categoryPath, uint16_t entryNumber);
    // Listings: the archive's path from the last record's "b".
    std::string GetArchivePath() const { return m_archivePath; }
    // At most limit hits reach the hit list; the parse ends once it is full.
    void SetHitLimit(size_t limit) { m_hitLimit = limit; }
    bool HitLimitReached() const { return m_limitReached; }
    // The element names of folders and files, and whether items are filtered
    // by date or size (their checks then count for what follows them).
    std::string_view FolderElement() const { return m_folderElement; }
    std::string_view FileElement() const { return m_fileElement; }
    bool FiltersItems() const;
    // An element inside a file that can be left out of the events when its
    // text cannot match: no item, no folder path of a continuation part, no
    // archive path.
    bool MayPassOver(std::string_view name);
    // What startElement and endElement of an empty file element named name
    // do together, with nothing read between them: for a file the quick
    // reader passed over. The same return value as the pair.
    bool PassOverFile(std::string_view name);

    bool startDocument() override;
    bool startPrefixMapping(std::string_view, std::string_view) override { return true; }
    bool endPrefixMapping(std::string_view) override { return true; }
    bool startElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName,
                      const orbica::xml::SaxAttributes& attributes) override;
    bool endElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName) override;
    bool characters(std::string_view text) override;
    bool ignorableWhitespace(std::string_view) override { return true; }
    bool processingInstruction(std::string_view, std::string_view) override { return true; }
    bool skippedEntity(std::string_view) override { return true; }

private:
    // What an element is to the handler.
    enum Role : uint8_t { ROLE_NONE, ROLE_NAME, ROLE_PART_PATH, ROLE_DATE, ROLE_SIZE, ROLE_FIELD };
    struct ElementKind {
        bool known = false;       // worked out (for the cache)
        uint8_t role = ROLE_NONE;
        uint8_t field = 0;        // ROLE_FIELD: the field id
        bool item = false;        // a folder or a file
        bool folder = false;
        bool archivePath = false; // listings: the archive's path
    };
    static constexpr size_t KIND_SLOTS_PER_LETTER = 37; // the letter alone, then with 0-9 and a-z
    ElementKind Classify(std::string_view name) const;
    const ElementKind& KindOf(std::string_view name); // valid until the next call

    bool Stopped() const;
    void MatchField(uint8_t fieldId);
    void FlushPending();
    bool CheckDate();
    // A size limit is set (it passes files only).
    bool SizeLimited() const;
    bool CheckSize();

    const SearchCriteria* m_criteria;       // not owned
    const SearchMatcher* m_matcher;         // the criteria's pattern; not owned
    const std::atomic<int>* m_stopFlag;     // the engine's; non-zero: stop
    ElementNameSet m_set;                   // content or archive names
    std::string_view m_nameElement;         // the set's names with roles, looked up once
    std::string_view m_dateElement;
    std::string_view m_sizeElement;
    std::string_view m_folderElement;
    std::string_view m_fileElement;
    std::array<ElementKind, 26 * KIND_SLOTS_PER_LETTER> m_kinds{}; // of the short names met so far
    ElementKind m_otherKind;                // of the last longer name
    bool m_archiveMode = false;             // parsing archive listings
    std::vector<std::string> m_names;       // invariant 1; the strings past m_nameCount are kept for reuse
    size_t m_nameCount = 0;                 // open folders and files
    std::string m_text;                     // characters since the last end of an element (invariant 2)
    size_t m_textCharacters = 0;            // characters in m_text
    std::string m_basePath;                 // continuation parts: the folder path they continue
    std::vector<SearchHit>* m_hits = nullptr; // the worker's hit list
    std::vector<SearchHit> m_pending;       // invariant 3
    HitCategoryPath m_categoryPath;         // of the job's entry, shared by its hits
    uint16_t m_entryNumber = NO_ENTRY_NUMBER;
    bool m_passes = true;                   // the open item passes the date and size filters
    std::string m_archivePath;              // listings: text of "b"
    size_t m_hitLimit = SIZE_MAX;           // most hits the hit list takes
    bool m_limitReached = false;            // the hit list is full
};
