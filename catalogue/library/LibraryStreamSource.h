// The open library's streams as the "orbica:" protocol reads them: whole
// streams under the library lock, so a read never overlaps a change.
#pragma once

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "platform/com/RunningObjectTable.h"

namespace orbica::library {

class LibraryStreamSource : public com::ILibraryStreamSource {
public:
    LibraryStreamSource(CLibraryFile& library, LibraryLock& lock) : m_library(library), m_lock(lock) {}

    Error ReadStream(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes) override;

private:
    CLibraryFile& m_library; // outlives the registration (revoked first)
    LibraryLock& m_lock;
};

} // namespace orbica::library
