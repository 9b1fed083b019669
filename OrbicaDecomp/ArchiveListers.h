// The listers by archive type and what they share: the context of one
// listing (cancel flag, limits, the reason of a failure) and the one table
// that maps a type code to its lister (ArchiveListers.cpp).
//
// A lister takes the archive's path and the document, adds the archive
// comment (CExtract::SetArchiveComments) and the entries
// (CExtract::CreateNode), and returns true on success. It opens the file with
// orbica::RegularFile, reads with bounds checks, never throws, and on failure
// puts the reason into context.error; what it added before the failure stays.
#pragma once

#include "platform/core/Error.h"

#include <atomic>
#include <cstdint>
#include <string>

class ListingDocument;

struct ListContext {
    static constexpr uint64_t DEFAULT_MAX_DECODED_BYTES = 8ull << 30; // decompressed bytes a lister may produce
    static constexpr uint64_t DEFAULT_MAX_ENTRIES = 2'000'000;        // entries a lister may add

    const std::atomic<bool>* cancel = nullptr; // set by another thread to stop the listing
    uint64_t maxDecodedBytes = DEFAULT_MAX_DECODED_BYTES;
    uint64_t maxEntries = DEFAULT_MAX_ENTRIES;
    orbica::Error error; // why the last lister failed (Ok after a success)

    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

using ArchiveLister = bool (*)(const std::string& path, ListingDocument& document, ListContext& context);

// The listers. Each lives in its format's folder; one not yet built into the
// library is a null entry of the table and its type fails.
bool ListCabinet(const std::string& path, ListingDocument& document, ListContext& context) __attribute__((weak));
bool ListZip(const std::string& path, ListingDocument& document, ListContext& context) __attribute__((weak));
bool ListRar(const std::string& path, ListingDocument& document, ListContext& context) __attribute__((weak));
bool ListGzipTar(const std::string& path, ListingDocument& document, ListContext& context) __attribute__((weak));
bool ListArj(const std::string& path, ListingDocument& document, ListContext& context) __attribute__((weak));
bool ListAce(const std::string& path, ListingDocument& document, ListContext& context) __attribute__((weak));
bool ListLha(const std::string& path, ListingDocument& document, ListContext& context) __attribute__((weak));

namespace ARCHIVE {

struct ArchiveListerEntry {
    uint8_t type;        // ARCHIVE::TYPE_* code
    const char* name;    // "zip", "gzip/tar", ... for messages and the tool
    ArchiveLister lister; // null when not built in
};

// The listers in the order TYPE_UNKNOWN tries them (cabinet, zip, RAR,
// gzip/tar, ARJ, ACE, LHA); count receives their number.
const ArchiveListerEntry* ArchiveListerTable(size_t& count);
// The entry of one type; nullptr for a code that has none (TYPE_UNKNOWN included).
const ArchiveListerEntry* FindArchiveLister(uint8_t type);

} // namespace ARCHIVE
