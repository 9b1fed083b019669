// One hit of a search and one job of its workers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint16_t NO_ENTRY_NUMBER = 0xFFFF;
inline constexpr uint16_t NO_FIELD = 0xFFFF;
// Joins the names of a hit's path: no file or folder name holds it.
inline constexpr char HIT_PATH_SEPARATOR = '/';
// High byte of SearchHit::field for hits inside content documents and listings.
inline constexpr uint16_t FIELD_KIND_CONTENT = 0x100;

// The category path of a hit, shared by all the hits of one job: a hit
// costs its own text, not a copy of the path. Reads as the vector it holds.
class HitCategoryPath {
public:
    HitCategoryPath() = default;
    HitCategoryPath(std::vector<uint16_t> path) : m_path(std::make_shared<const std::vector<uint16_t>>(std::move(path))) {}
    HitCategoryPath(std::initializer_list<uint16_t> path) : HitCategoryPath(std::vector<uint16_t>(path)) {}

    const std::vector<uint16_t>& Get() const
    {
        static const std::vector<uint16_t> top; // the library's top level
        return m_path ? *m_path : top;
    }
    operator const std::vector<uint16_t>&() const { return Get(); }
    bool empty() const { return Get().empty(); }

    friend bool operator==(const HitCategoryPath& a, const HitCategoryPath& b)
    {
        return a.m_path == b.m_path || a.Get() == b.Get();
    }
    friend bool operator==(const HitCategoryPath& a, const std::vector<uint16_t>& b) { return a.Get() == b; }

private:
    std::shared_ptr<const std::vector<uint16_t>> m_path; // null: the top level
};

struct SearchHit {
    bool inArchive = false;              // the hit lies in an archive listing
    std::string text;                    // category and entry hits: the matched text; others: the item's path
    std::string archivePath;             // archive hits: the archive's full path as its listing stores it
    HitCategoryPath categoryPath;        // "g" numbers of the categories down to the one that holds the hit
    uint16_t entryNumber = NO_ENTRY_NUMBER; // "g" of the entry; NO_ENTRY_NUMBER for category hits
    uint16_t field = NO_FIELD;           // low byte: index in the name table; high byte: FIELD_KIND_CONTENT or 0

    uint8_t FieldIndex() const { return static_cast<uint8_t>(field & 0xFF); }
    bool IsContentField() const { return (field >> 8) == 1; }
};

// One content stream for the workers.
struct SearchJob {
    std::string streamName;              // "col..." main document or a continuation part
    std::string displayText;             // categories joined by "->", "/" and the entry's label
    std::vector<uint16_t> categoryPath;  // as in SearchHit
    uint16_t entryNumber = NO_ENTRY_NUMBER;
    bool continuationPart = false;       // archive listings are searched from the first part's job only
    size_t contentSlot = 0;              // where this job's content hits go (library order)
    size_t archiveSlot = 0;              // where the entry's archive hits go (first part only)
};
