#include "OrbicaDecomp/rar/RarHeaderReader.h"

#include "platform/core/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using orbica::Error;
using orbica::ErrorCode;

namespace {

// "Rar!\x1A\x07" followed by 0x00 (RAR 1.5-4.x) or 0x01 0x00 (RAR 5).
constexpr char SIGNATURE_STEM[] = {'R', 'a', 'r', '!', 0x1A, 0x07};
constexpr size_t STEM_SIZE = sizeof(SIGNATURE_STEM);
constexpr size_t LONGEST_SIGNATURE = 8;
constexpr size_t SEARCH_CHUNK = 64 * 1024;

} // namespace

RarHeaderReader::RarHeaderReader(const orbica::RegularFile& file) : m_file(file) {}

bool RarHeaderReader::FindSignature(uint64_t& offset, bool& rar5, Error& error) const
{
    const uint64_t end = std::min<uint64_t>(m_file.size(), SFX_SEARCH_LIMIT + LONGEST_SIGNATURE);
    std::vector<uint8_t> chunk;
    // Chunks overlap by a signature's length so one split between two is found.
    for (uint64_t start = 0; start < end; start += SEARCH_CHUNK) {
        const uint64_t count = std::min<uint64_t>(SEARCH_CHUNK + LONGEST_SIGNATURE, end - start);
        if ((error = m_file.readRange(start, count, chunk, SEARCH_CHUNK + LONGEST_SIGNATURE)))
            return false;
        const std::string_view bytes(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        for (size_t at = bytes.find(std::string_view(SIGNATURE_STEM, STEM_SIZE)); at != std::string_view::npos;
             at = bytes.find(std::string_view(SIGNATURE_STEM, STEM_SIZE), at + 1)) {
            const std::string_view rest = bytes.substr(at + STEM_SIZE);
            if (!rest.empty() && rest[0] == 0x00) {
                offset = start + at;
                rar5 = false;
                return true;
            }
            if (rest.size() >= 2 && rest[0] == 0x01 && rest[1] == 0x00) {
                offset = start + at;
                rar5 = true;
                return true;
            }
        }
    }
    return false;
}

Error RarHeaderReader::Open()
{
    bool rar5 = false;
    Error error;
    if (!FindSignature(m_signatureOffset, rar5, error))
        return m_error = error ? error : Error(ErrorCode::NotThisFormat, "no RAR signature");
    if (rar5) {
        m_rar5 = std::make_unique<Rar5HeaderReader>(m_file, m_signatureOffset);
        m_error = m_rar5->ReadMainHeader(m_comment);
    } else {
        m_rar4 = std::make_unique<Rar4HeaderReader>(m_file, m_signatureOffset);
        m_error = m_rar4->ReadMainHeader(m_comment);
    }
    return m_error;
}

RarReadStatus RarHeaderReader::ReadNext(RarEntry& entry)
{
    if (m_rar5)
        return m_rar5->ReadNext(entry);
    if (m_rar4)
        return m_rar4->ReadNext(entry);
    return RarReadStatus::Failed;
}

const Error& RarHeaderReader::LastError() const
{
    if (m_rar5 && !m_rar5->LastError().ok())
        return m_rar5->LastError();
    if (m_rar4 && !m_rar4->LastError().ok())
        return m_rar4->LastError();
    return m_error;
}
