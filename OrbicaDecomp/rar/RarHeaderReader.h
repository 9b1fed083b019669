// Lists the headers of a RAR archive, RAR 1.5-4.x or RAR 5, without reading
// file data: finds the signature (also behind a self-extractor's program, in
// the first SFX_SEARCH_LIMIT bytes), reads the main header and the archive
// comment where it is stored uncompressed, then hands out one entry per file
// or folder header.
//
// Usage: Open(), then ReadNext() until it answers End or Failed.
#pragma once

#include "OrbicaDecomp/rar/Rar4HeaderReader.h"
#include "OrbicaDecomp/rar/Rar5HeaderReader.h"
#include "OrbicaDecomp/rar/RarEntry.h"
#include "platform/core/Error.h"

#include <memory>
#include <string>

namespace orbica {
class RegularFile;
}

class RarHeaderReader {
public:
    static constexpr uint64_t SFX_SEARCH_LIMIT = 2 * 1024 * 1024;

    explicit RarHeaderReader(const orbica::RegularFile& file);

    // NotThisFormat when no signature is found; the main header's faults
    // (Corrupt, Truncated, Unsupported for encrypted headers) otherwise.
    orbica::Error Open();
    bool IsRar5() const { return m_rar5 != nullptr; }
    uint64_t SignatureOffset() const { return m_signatureOffset; }
    // The archive comment as UTF-8; empty when there is none or it is packed.
    const std::string& Comment() const { return m_comment; }

    RarReadStatus ReadNext(RarEntry& entry);
    const orbica::Error& LastError() const;

private:
    // Offset of the first RAR signature in the search range; sets rar5.
    bool FindSignature(uint64_t& offset, bool& rar5, orbica::Error& error) const;

    const orbica::RegularFile& m_file;
    uint64_t m_signatureOffset = 0;
    std::string m_comment;
    std::unique_ptr<Rar4HeaderReader> m_rar4;
    std::unique_ptr<Rar5HeaderReader> m_rar5;
    orbica::Error m_error; // Open's failure
};
