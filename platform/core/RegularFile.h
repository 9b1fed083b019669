// Read-only access to a regular file that never blocks on a FIFO or device.
// A path longer than PATH_MAX opens too (folder by folder).
//
// The file is opened with O_NONBLOCK | O_NOCTTY | O_CLOEXEC (so opening a FIFO
// does not wait for a writer), then fstat decides: anything that is not a
// regular file is refused with ErrorCode::Unsupported. Reads are positional
// (pread), so one object may serve several readers of the same file.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica {

class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;

    // Opens path for reading. On failure the object stays closed.
    Error open(const std::string& path);
    // The same for name in the open folder folderFd (AT_FDCWD: the current
    // one): a walk that holds the folder open spares the path lookup.
    Error openAt(int folderFd, const std::string& name);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    uint64_t size() const { return m_size; }       // size at open time
    int64_t modificationTime() const { return m_modificationTime; } // seconds since 1970

    // Reads up to count bytes at offset; returns the number read (short only at
    // end of file), or -1 on an I/O error (detail in *error when given).
    int64_t readAt(uint64_t offset, void* buffer, size_t count, Error* error = nullptr) const;

    // Reads [offset, offset + count) clipped to the file; the result holds what
    // was there. Refuses counts over maxBytes (OutOfMemory) so a length field
    // cannot make us allocate more than the caller allows.
    Error readRange(uint64_t offset, uint64_t count, std::vector<uint8_t>& out, uint64_t maxBytes) const;

    // Whole file, refused when larger than maxBytes.
    static Error ReadAll(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes);

private:
    int m_fd = -1;                  // open descriptor, -1 when closed
    uint64_t m_size = 0;            // st_size at open
    int64_t m_modificationTime = 0; // st_mtime at open
};

} // namespace orbica
