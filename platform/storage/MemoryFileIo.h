// A FileIo over bytes in memory: for reading compound files handed over as
// bytes, and for tests. An optional failure point makes the n-th write (or
// sync) fail, leaving exactly the bytes a crash at that moment would leave.
#pragma once

#include "platform/storage/FileIo.h"

#include <memory>
#include <string>

namespace orbica::storage {

class MemoryFileIo : public FileIo {
public:
    // The bytes live in a shared buffer so a test can look at them after the
    // compound file that owns this object is gone.
    explicit MemoryFileIo(std::shared_ptr<std::string> bytes, bool writable = true)
        : m_bytes(std::move(bytes)), m_writable(writable) {}

    Error readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) override;
    Error writeAt(uint64_t offset, const void* data, size_t count) override;
    Error sync() override;
    Error resize(uint64_t size) override;
    uint64_t size() const override { return m_bytes->size(); }
    bool writable() const override { return m_writable; }
    bool concurrentReads() const override { return true; } // a copy out of the bytes

    // After this many more successful writes, every write fails (IoError)
    // and changes nothing; -1 (the default) never fails. With tear, the
    // first failing write still stores its first half, cut down to whole
    // 512-byte sectors (a write torn by a crash).
    void failAfterWrites(int64_t writes, bool tear = false)
    {
        m_writesLeft = writes;
        m_tear = tear;
    }
    int64_t writesDone() const { return m_writesDone; }

    // The content as it stands (after a failure: what a crash would leave).
    const std::string& bytes() const { return *m_bytes; }

private:
    std::shared_ptr<std::string> m_bytes; // the file's content
    bool m_writable = true;               // writes allowed
    int64_t m_writesLeft = -1;            // writes before the injected failure, -1 none
    int64_t m_writesDone = 0;             // successful writes so far
    bool m_tear = false;                  // the failing write stores a part
};

} // namespace orbica::storage
