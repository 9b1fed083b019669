// The RTF file being written: bytes go to a temporary file beside the
// target, every write is checked (the first failure is kept), and only a
// complete document is renamed over the target. An unfinished or failed
// document never appears under the target's name.
#pragma once

#include "platform/core/Error.h"

#include <string>
#include <string_view>

namespace orbica::docforge {

class RtfOutputFile {
public:
    RtfOutputFile() = default;
    ~RtfOutputFile(); // an unfinished file is removed
    RtfOutputFile(const RtfOutputFile&) = delete;
    RtfOutputFile& operator=(const RtfOutputFile&) = delete;

    // Starts a new document for path (an unfinished one is removed first).
    Error Create(const std::string& path);
    // Appends text; after a failure nothing more is written.
    void Write(std::string_view text);
    // Flushes, syncs and renames the document over the target; on any
    // failure (also an earlier write's) the temporary file is removed.
    Error Commit();
    // Closes and removes the unfinished document.
    void Abandon();

    bool isOpen() const { return m_fd >= 0; }
    const Error& failure() const { return m_failure; }

private:
    bool Flush();
    void Fail(const std::string& what, int error);

    int m_fd = -1;
    std::string m_target;
    std::string m_temporary;
    std::string m_buffer; // written out in large pieces
    Error m_failure;
};

} // namespace orbica::docforge
