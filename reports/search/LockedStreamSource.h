// Reading the open library's streams from a worker thread.
//
// The user-interface thread may change the library's document and storage
// while a search runs; every change holds the library lock. A worker opens a
// stream and reads each block of it with the lock held shared, so that no
// read overlaps a change while the workers read side by side, and never
// holds the lock between two blocks.
#pragma once

#include "catalogue/LibraryLock.h"
#include "platform/storage/StorageStream.h"
#include "platform/xml/XmlStreams.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orbica::library {
class CLibraryFile;
}

// The library the search reads: the open library and its lock.
struct SearchLibrary {
    orbica::library::CLibraryFile* library = nullptr;
    orbica::LibraryLock* lock = nullptr;
};

// One stream of the library, opened under the lock.
class LockedLibraryStream {
public:
    // Opens name for reading; IsOpen() is false when the library is closed or
    // the stream does not exist (no message: workers never show one).
    LockedLibraryStream(const SearchLibrary& library, const std::string& name);
    bool IsOpen() const { return m_stream != nullptr; }
    // The stream's size as of the open.
    uint64_t Size() const { return m_size; }
    // Up to count bytes at offset, read with the lock held; -1 on an error.
    int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
    // A copy of the whole stream taken with the lock held once; false on an
    // error or when the stream is larger than maxBytes (out is then empty).
    bool ReadAll(std::string* out, uint64_t maxBytes) const;

private:
    SearchLibrary m_library;
    std::unique_ptr<orbica::storage::StorageStream> m_stream;
    uint64_t m_size = 0;
};

// The bytes [begin, end) of a stream as an XML source; end is cut to the
// stream's size.
class LockedStreamSource final : public orbica::xml::XmlByteSource {
public:
    LockedStreamSource(const LockedLibraryStream& stream, uint64_t begin, uint64_t end);
    int64_t read(void* buffer, size_t size) override;

private:
    const LockedLibraryStream& m_stream;
    uint64_t m_position;
    uint64_t m_end;
};
