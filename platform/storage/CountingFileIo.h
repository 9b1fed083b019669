// A FileIo that passes everything to another and counts what goes through:
// for benchmarks and tests that measure what a commit costs the disk.
#pragma once

#include "platform/storage/FileIo.h"

#include <cstdint>
#include <memory>

namespace orbica::storage {

struct FileIoCounts {
    uint64_t bytesWritten = 0; // by writeAt
    uint64_t writes = 0;       // writeAt calls
    uint64_t bytesRead = 0;    // by readAt
    uint64_t syncs = 0;        // sync calls
};

class CountingFileIo : public FileIo {
public:
    // The counts live apart so that they can be read while (and after) a
    // compound file owns this object.
    CountingFileIo(std::unique_ptr<FileIo> inner, std::shared_ptr<FileIoCounts> counts)
        : m_inner(std::move(inner)), m_counts(std::move(counts)) {}

    Error readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) override;
    Error writeAt(uint64_t offset, const void* data, size_t count) override;
    Error sync() override;
    Error resize(uint64_t size) override { return m_inner->resize(size); }
    uint64_t size() const override { return m_inner->size(); }
    bool writable() const override { return m_inner->writable(); }
    Error checkPath() const override { return m_inner->checkPath(); }
    Error checkLength() const override { return m_inner->checkLength(); }
    void setPath(const std::string& path) override { m_inner->setPath(path); }

private:
    std::unique_ptr<FileIo> m_inner;       // the file itself
    std::shared_ptr<FileIoCounts> m_counts; // what went through
};

} // namespace orbica::storage
