// A picture file open for reading with its leading bytes in memory: read
// once at open as far as a header usually reaches, and further only when a
// header says it goes on. One object serves one file after another and
// keeps its buffer, so a scan does not allocate per file.
//
// Invariants:
//  1. Bytes() is the file's first Bytes().size() bytes; its size never
//     passes the file's size (at open) or MAX_BYTES.
//  2. m_capacity >= m_held; m_buffer holds m_capacity bytes.
#pragma once

#include "platform/core/Error.h"
#include "platform/core/RegularFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orbica::enrol {

class FileHead {
public:
    // Read at open: the headers of common pictures fit, EXIF blocks and
    // large leading segments are read on demand.
    static constexpr size_t FIRST_BYTES = 4096;
    // Leading bytes held at most (a JPEG's frame may follow an EXIF block
    // and colour profiles); a header reaching further goes to the decoder.
    static constexpr size_t MAX_BYTES = 1 << 20;

    // Opens name in folderFd (a path with AT_FDCWD) as a regular file (see
    // RegularFile) and reads its first FIRST_BYTES. On failure the object
    // holds no file.
    Error Open(int folderFd, const std::string& name);
    void Close();

    const RegularFile& File() const { return m_file; }
    uint64_t FileSize() const { return m_file.size(); }
    std::string_view Bytes() const { return {m_buffer.get(), m_held}; }
    bool HoldsWholeFile() const { return m_file.isOpen() && m_held == m_file.size(); }

    // Makes Bytes() at least min(count, file size) long, reading ahead so
    // that a walk asking for a little more at a time reads rarely. False
    // when count passes MAX_BYTES, the read fails or no byte was added (count
    // was held already, or the file ends): a header walk asking again stops.
    bool Extend(size_t count);

private:
    bool ReadUpTo(size_t count);

    RegularFile m_file;
    std::unique_ptr<char[]> m_buffer; // see invariant 2
    size_t m_capacity = 0;
    size_t m_held = 0;                // see invariant 1
};

} // namespace orbica::enrol
