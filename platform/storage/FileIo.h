// The positional I/O under a compound file. Everything the compound-file code
// does to its file goes through this interface, so that tests can replace the
// file with memory or make the n-th write fail.
#pragma once

#include "platform/core/Error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orbica::storage {

class FileIo {
public:
    virtual ~FileIo() = default;

    // Reads up to count bytes at offset; *bytesRead is short only at the end.
    virtual Error readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) = 0;
    // Writes all count bytes at offset (the file grows as needed).
    virtual Error writeAt(uint64_t offset, const void* data, size_t count) = 0;
    // Makes every write so far durable (fsync).
    virtual Error sync() = 0;
    // Sets the file's length.
    virtual Error resize(uint64_t size) = 0;
    virtual uint64_t size() const = 0;
    virtual bool writable() const = 0;
    // Whether readAt may run on several threads at once (no other call
    // running then); false unless the file says so.
    virtual bool concurrentReads() const { return false; }

    // Conflict when the file's path no longer names this file (it was
    // deleted, moved away or replaced by another file since we opened it).
    // Files without a path always pass.
    virtual Error checkPath() const { return {}; }
    // Conflict when the file's length on disk is not what our own writes
    // left (another program wrote to it). Always passes for memory.
    virtual Error checkLength() const { return {}; }
    // The file now goes by path (it was renamed into place).
    virtual void setPath(const std::string& path) { (void)path; }
};

// Opens a regular file (O_NONBLOCK then fstat: anything else is refused) for
// reading, or for reading and writing, and takes an advisory lock on it:
// shared for reading, exclusive for writing. A file locked by another open
// gives AccessDenied. On a file system without locks the file opens unlocked.
Error OpenPosixFileIo(const std::string& path, bool writable, std::unique_ptr<FileIo>& out);

// A new, empty, exclusively locked file at path (which must not exist).
Error CreatePosixFileIo(const std::string& path, std::unique_ptr<FileIo>& out);

} // namespace orbica::storage
