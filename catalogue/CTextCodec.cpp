#include "catalogue/CTextCodec.h"

#include "catalogue/FileHelpers.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/RegularFile.h"

#include <vector>

static_assert(CTextCodec::BASE_ALPHABET.size() == 64, "the alphabet has 64 symbols");

CTextCodec::CTextCodec(int mode, uint8_t key) : m_mode(mode)
{
    const unsigned k = key ? key : DEFAULT_KEY;
    std::array<bool, 64> taken{};
    for (unsigned j = 0; j < 64; ++j) {
        unsigned p = (((j ^ PERMUTE_XOR_IN) * k) ^ PERMUTE_XOR_OUT) % 64;
        while (taken[p])
            p = (p + 1) % 64;
        taken[p] = true;
        m_symbols[p] = BASE_ALPHABET[j];
    }
    m_values.fill(0);
    for (unsigned v = 0; v < 64; ++v)
        m_values[static_cast<uint8_t>(m_symbols[v])] = static_cast<uint8_t>(v);
}

std::string CTextCodec::Encode(std::string_view bytes) const
{
    std::string out;
    out.reserve((bytes.size() * 8 + 5) / 6);
    uint32_t bits = 0;  // pending bits, right-aligned
    int pending = 0;    // how many
    for (char c : bytes) {
        bits = (bits << 8) | static_cast<uint8_t>(c);
        pending += 8;
        while (pending >= 6) {
            pending -= 6;
            out.push_back(m_symbols[(bits >> pending) & 0x3F]);
        }
        bits &= (1u << pending) - 1;
    }
    if (pending > 0)
        out.push_back(m_symbols[(bits << (6 - pending)) & 0x3F]);
    return out;
}

std::string CTextCodec::Decode(std::string_view symbols) const
{
    std::string out;
    if (symbols.size() < 2)
        return out;
    out.reserve(symbols.size() * 6 / 8);
    uint8_t group[4];
    size_t count = 0;
    auto flush = [&](size_t values) {
        if (values >= 2)
            out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
        if (values >= 3)
            out.push_back(static_cast<char>(((group[1] << 4) | (group[2] >> 2)) & 0xFF));
        if (values >= 4)
            out.push_back(static_cast<char>(((group[2] << 6) | group[3]) & 0xFF));
    };
    for (char c : symbols) {
        group[count++] = m_values[static_cast<uint8_t>(c)];
        if (count == 4) {
            flush(4);
            count = 0;
        }
    }
    flush(count);
    return out;
}

int64_t CTextCodec::EncodeStreamToFile(std::string_view input, const std::string& path, orbica::Error* error) const
{
    if (error)
        *error = orbica::Error();
    if (input.empty())
        return 0;
    const std::string symbols = Encode(input);
    orbica::Error result = orbica::AtomicFileWriter::WriteFile(path, symbols);
    if (result) {
        if (error)
            *error = result;
        return -1;
    }
    return static_cast<int64_t>(symbols.size());
}

int64_t CTextCodec::DecodeFileToStream(const std::string& path, std::string& out, orbica::Error* error) const
{
    out.clear();
    if (error)
        *error = orbica::Error();
    std::vector<uint8_t> bytes;
    orbica::Error result = orbica::RegularFile::ReadAll(path, bytes, MAX_ENCODED_SIZE);
    if (result) {
        if (error)
            *error = result;
        return 0;
    }
    out = Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return static_cast<int64_t>(out.size());
}

int64_t CTextCodec::DecodeResourceToStream(const std::string& folder, std::string_view name, std::string_view type,
                                           std::string& out, orbica::Error* error) const
{
    out.clear();
    if (error)
        *error = orbica::Error();
    std::string bytes;
    if (!LoadResourceToStream(name, type, bytes, folder)) {
        ShowErrorMessage("Invalid xsl file!");
        if (error)
            *error = orbica::Error(orbica::ErrorCode::NotFound, "Invalid xsl file!");
        return 0;
    }
    out = Decode(bytes);
    return static_cast<int64_t>(out.size());
}
