#include "OrbicaDecomp/deflate/CDeflateDecoder.h"

#include "platform/core/ByteCursor.h"

#include <algorithm>
#include <cstring>

using orbica::Error;
using orbica::ErrorCode;

namespace {

// Length codes 257..285: base and extra bits (RFC 1951, 3.2.5).
constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance codes 0..29.
constexpr uint16_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Order in which the code-length code lengths are stored (3.2.7).
constexpr uint8_t CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned LITERAL_ROOT_BITS = 9;
constexpr unsigned DISTANCE_ROOT_BITS = 6;
constexpr unsigned CODE_LENGTH_ROOT_BITS = 7;
constexpr unsigned FIXED_DISTANCE_ROOT_BITS = 5;
constexpr unsigned MAX_CODE_BITS = 15;
constexpr size_t MAX_LITERAL_CODES = 286;
constexpr size_t MAX_DISTANCE_CODES = 30;

using Code = CDeflateDecoder::Code;

uint16_t ReverseBits(uint16_t code, unsigned length)
{
    uint16_t reversed = 0;
    for (unsigned i = 0; i < length; ++i) {
        reversed = static_cast<uint16_t>((reversed << 1) | (code & 1));
        code >>= 1;
    }
    return reversed;
}

Code SymbolEntry(size_t symbol, CDeflateDecoder::CodeSet set)
{
    using Set = CDeflateDecoder::CodeSet;
    switch (set) {
    case Set::CodeLengths:
        return {CDeflateDecoder::OP_LITERAL, 0, static_cast<uint16_t>(symbol)};
    case Set::Literals:
        if (symbol < 256)
            return {CDeflateDecoder::OP_LITERAL, 0, static_cast<uint16_t>(symbol)};
        if (symbol == 256)
            return {CDeflateDecoder::OP_END, 0, 0};
        if (symbol < 257 + 29)
            return {static_cast<uint8_t>(CDeflateDecoder::OP_BASE | LENGTH_EXTRA[symbol - 257]), 0,
                    LENGTH_BASE[symbol - 257]};
        return {CDeflateDecoder::OP_INVALID, 0, 0};
    case Set::Distances:
        if (symbol < 30)
            return {static_cast<uint8_t>(CDeflateDecoder::OP_BASE | DISTANCE_EXTRA[symbol]), 0,
                    DISTANCE_BASE[symbol]};
        return {CDeflateDecoder::OP_INVALID, 0, 0};
    }
    return {CDeflateDecoder::OP_INVALID, 0, 0};
}

// The tables of fixed-code blocks, built once.
struct FixedTables {
    std::vector<Code> lengths;
    std::vector<Code> distances;
    unsigned lengthBits = 0;
    unsigned distanceBits = 0;

    FixedTables()
    {
        uint8_t lengthCodes[288];
        std::fill(lengthCodes, lengthCodes + 144, 8);
        std::fill(lengthCodes + 144, lengthCodes + 256, 9);
        std::fill(lengthCodes + 256, lengthCodes + 280, 7);
        std::fill(lengthCodes + 280, lengthCodes + 288, 8);
        // All 32 five-bit codes, so that 30 and 31 are invalid codes of a
        // complete set rather than holes.
        uint8_t distanceCodes[32];
        std::fill(distanceCodes, distanceCodes + 32, 5);
        CDeflateDecoder::BuildCodeTable(lengthCodes, 288, CDeflateDecoder::CodeSet::Literals, LITERAL_ROOT_BITS,
                                        lengths, lengthBits);
        CDeflateDecoder::BuildCodeTable(distanceCodes, 32, CDeflateDecoder::CodeSet::Distances,
                                        FIXED_DISTANCE_ROOT_BITS, distances, distanceBits);
    }
};

const FixedTables& Fixed()
{
    static const FixedTables tables;
    return tables;
}

} // namespace

int64_t MemoryDeflateInput::Read(uint8_t* buffer, size_t capacity)
{
    const size_t count = std::min(capacity, m_size - m_position);
    if (count)
        std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return static_cast<int64_t>(count);
}

CDeflateDecoder::CDeflateDecoder() : m_inputBlock(INPUT_BLOCK_SIZE), m_window(WINDOW_SIZE) {}

void CDeflateDecoder::SetLimits(uint64_t maxOutput, const std::atomic<bool>* cancel)
{
    m_maxOutput = maxOutput;
    m_cancel = cancel;
}

int CDeflateDecoder::BuildCodeTable(const uint8_t* lengths, size_t count, CodeSet set, unsigned rootBits,
                                    std::vector<Code>& table, unsigned& usedRootBits)
{
    unsigned counts[MAX_CODE_BITS + 1] = {};
    for (size_t i = 0; i < count; ++i) {
        if (lengths[i] > MAX_CODE_BITS)
            return 2;
        ++counts[lengths[i]];
    }
    counts[0] = 0;
    unsigned maxLength = MAX_CODE_BITS;
    while (maxLength > 0 && counts[maxLength] == 0)
        --maxLength;
    if (maxLength == 0) {
        // No codes: every entry is invalid. Only a distance set may be empty
        // (a block of literals only).
        usedRootBits = 1;
        table.assign(2, Code{OP_INVALID, 1, 0});
        return set == CodeSet::Distances ? 0 : 1;
    }
    unsigned minLength = 1;
    while (counts[minLength] == 0)
        ++minLength;

    int left = 1;
    for (unsigned length = 1; length <= MAX_CODE_BITS; ++length) {
        left <<= 1;
        left -= static_cast<int>(counts[length]);
        if (left < 0)
            return 2; // over-subscribed
    }
    // An incomplete set is accepted only as a single code of one bit.
    if (left > 0 && (set == CodeSet::CodeLengths || maxLength != 1))
        return 1;

    const unsigned root = std::clamp(rootBits, minLength, maxLength);
    const unsigned rootSize = 1u << root;
    const unsigned rootMask = rootSize - 1;

    uint16_t nextCode[MAX_CODE_BITS + 1] = {};
    unsigned code = 0;
    for (unsigned length = 1; length <= MAX_CODE_BITS; ++length) {
        code = (code + counts[length - 1]) << 1;
        nextCode[length] = static_cast<uint16_t>(code);
    }
    std::vector<uint16_t> reversed(count);
    for (size_t i = 0; i < count; ++i) {
        if (lengths[i])
            reversed[i] = ReverseBits(nextCode[lengths[i]]++, lengths[i]);
    }

    table.assign(rootSize, Code{OP_INVALID, static_cast<uint8_t>(root), 0});
    // Each root entry whose codes are longer than the root links to one
    // sub-table, as wide as the longest of those codes needs.
    uint8_t subBits[1u << 10] = {};
    if (maxLength > root) {
        for (size_t i = 0; i < count; ++i) {
            if (lengths[i] > root) {
                uint8_t& bits = subBits[reversed[i] & rootMask];
                bits = std::max<uint8_t>(bits, static_cast<uint8_t>(lengths[i] - root));
            }
        }
        for (unsigned prefix = 0; prefix < rootSize; ++prefix) {
            if (!subBits[prefix])
                continue;
            table[prefix] = Code{static_cast<uint8_t>(OP_LINK | subBits[prefix]), static_cast<uint8_t>(root),
                                 static_cast<uint16_t>(table.size())};
            table.resize(table.size() + (size_t{1} << subBits[prefix]), Code{OP_INVALID, subBits[prefix], 0});
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const unsigned length = lengths[i];
        if (!length)
            continue;
        Code entry = SymbolEntry(i, set);
        if (length <= root) {
            entry.bits = static_cast<uint8_t>(length);
            for (unsigned index = reversed[i]; index < rootSize; index += 1u << length)
                table[index] = entry;
        } else {
            const Code link = table[reversed[i] & rootMask];
            const unsigned width = link.op & 0x0F;
            entry.bits = static_cast<uint8_t>(length - root);
            for (unsigned index = reversed[i] >> root; index < (1u << width); index += 1u << (length - root))
                table[link.val + index] = entry;
        }
    }
    usedRootBits = root;
    return 0;
}

bool CDeflateDecoder::FillInput()
{
    if (m_inputEnded)
        return false;
    const int64_t got = m_input->Read(m_inputBlock.data(), m_inputBlock.size());
    if (got <= 0) {
        m_inputEnded = true;
        m_inputFailed = got < 0;
        return false;
    }
    m_next = m_inputBlock.data();
    m_end = m_next + got;
    return true;
}

// Tops the bit buffer up to at least 56 bits; past the end of the input,
// zero bytes stand in and are counted (invariant 4).
inline void CDeflateDecoder::Refill()
{
    if (m_end - m_next >= 8) {
        m_bitBuffer |= orbica::LoadU64LE(m_next) << m_bitCount;
        m_next += (63 - m_bitCount) >> 3;
        m_bitCount |= 56;
        return;
    }
    while (m_bitCount <= 56) {
        if (m_next == m_end && !FillInput()) {
            ++m_paddedBytes;
            m_bitCount += 8;
            continue;
        }
        m_bitBuffer |= static_cast<uint64_t>(*m_next++) << m_bitCount;
        m_bitCount += 8;
    }
}

inline uint32_t CDeflateDecoder::TakeBits(unsigned count)
{
    const uint32_t value = static_cast<uint32_t>(m_bitBuffer & ((uint64_t{1} << count) - 1));
    m_bitBuffer >>= count;
    m_bitCount -= count;
    return value;
}

int CDeflateDecoder::Fail(int code, const char* message)
{
    if (m_error.ok())
        m_error = Error(m_stopped ? ErrorCode::Cancelled : ErrorCode::Corrupt, message);
    return code;
}

bool CDeflateDecoder::EmitWindow(size_t length)
{
    const bool more = m_output->Write(m_window.data(), length);
    m_total += length;
    if (!more) {
        m_stopped = true;
        m_error = Error(ErrorCode::Cancelled, "the reader of the decoded data asked to stop");
        return false;
    }
    if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
        m_stopped = true;
        m_error = Error(ErrorCode::Cancelled, "decoding cancelled");
        return false;
    }
    if (m_total > m_maxOutput) {
        m_error = Error(ErrorCode::OutOfMemory, "decoded data exceeds the limit");
        return false;
    }
    return true;
}

int CDeflateDecoder::DecodeStream(DeflateInput& input, DeflateOutput& output)
{
    m_input = &input;
    m_output = &output;
    m_next = m_end = m_inputBlock.data();
    m_inputEnded = false;
    m_inputFailed = false;
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_paddedBytes = 0;
    m_position = 0;
    m_total = 0;
    m_error = Error();
    m_stopped = false;

    bool lastBlock = false;
    while (!lastBlock) {
        const int result = DecodeBlock(lastBlock);
        if (result != DEFLATE_OK)
            return result;
    }
    if (m_position)
        m_output->Write(m_window.data(), m_position); // the last part; its answer changes nothing
    m_total += m_position;
    m_position = 0;
    return DEFLATE_OK;
}

int CDeflateDecoder::DecodeBlock(bool& lastBlock)
{
    Refill();
    lastBlock = TakeBits(1) != 0;
    const uint32_t type = TakeBits(2);
    if (Overrun())
        return Fail(DEFLATE_BAD_DATA, m_inputFailed ? "read error in compressed data" : "compressed data ends early");
    switch (type) {
    case 0: return DecodeStored();
    case 1: return DecodeFixed();
    case 2: return DecodeDynamic();
    default: return Fail(DEFLATE_BAD_CODES, "block type 3");
    }
}

int CDeflateDecoder::DecodeStored()
{
    TakeBits(m_bitCount & 7); // to the byte boundary
    Refill();
    uint32_t length = TakeBits(16);
    const uint32_t complement = TakeBits(16);
    if (Overrun())
        return Fail(DEFLATE_BAD_DATA, "compressed data ends early");
    if (length != (~complement & 0xFFFF))
        return Fail(DEFLATE_BAD_DATA, "stored block length does not match its complement");

    // First the whole bytes still in the bit buffer, then straight from the input.
    while (length && m_bitCount >= 8) {
        const uint8_t byte = static_cast<uint8_t>(TakeBits(8));
        if (Overrun())
            return Fail(DEFLATE_BAD_DATA, "compressed data ends early");
        m_window[m_position++] = byte;
        --length;
        if (m_position == WINDOW_SIZE) {
            if (!EmitWindow(WINDOW_SIZE))
                return Fail(DEFLATE_BAD_DATA, "stopped");
            m_position = 0;
        }
    }
    if (!length)
        return DEFLATE_OK;
    m_bitBuffer = 0; // the look-ahead bits are the bytes copied below
    m_bitCount = 0;
    while (length) {
        if (m_next == m_end && !FillInput())
            return Fail(DEFLATE_BAD_DATA, m_inputFailed ? "read error in compressed data" : "stored block ends early");
        const size_t count = std::min<size_t>({length, static_cast<size_t>(m_end - m_next), WINDOW_SIZE - m_position});
        std::memcpy(m_window.data() + m_position, m_next, count);
        m_next += count;
        m_position += count;
        length -= static_cast<uint32_t>(count);
        if (m_position == WINDOW_SIZE) {
            if (!EmitWindow(WINDOW_SIZE))
                return Fail(DEFLATE_BAD_DATA, "stopped");
            m_position = 0;
        }
    }
    return DEFLATE_OK;
}

int CDeflateDecoder::DecodeFixed()
{
    const FixedTables& fixed = Fixed();
    return DecodeCodes(fixed.lengths.data(), fixed.lengthBits, fixed.distances.data(), fixed.distanceBits);
}

int CDeflateDecoder::DecodeDynamic()
{
    Refill();
    const size_t literalCount = TakeBits(5) + 257;
    const size_t distanceCount = TakeBits(5) + 1;
    const size_t codeLengthCount = TakeBits(4) + 4;
    if (Overrun())
        return Fail(DEFLATE_BAD_DATA, "compressed data ends early");
    if (literalCount > MAX_LITERAL_CODES || distanceCount > MAX_DISTANCE_CODES)
        return Fail(DEFLATE_BAD_DATA, "too many literal/length or distance codes");

    uint8_t codeLengths[19] = {};
    for (size_t i = 0; i < codeLengthCount; ++i) {
        Refill();
        codeLengths[CODE_LENGTH_ORDER[i]] = static_cast<uint8_t>(TakeBits(3));
    }
    if (Overrun())
        return Fail(DEFLATE_BAD_DATA, "compressed data ends early");
    unsigned codeLengthBits = 0;
    int built = BuildCodeTable(codeLengths, 19, CodeSet::CodeLengths, CODE_LENGTH_ROOT_BITS, m_codeLengthTable,
                               codeLengthBits);
    if (built != 0)
        return Fail(built, "bad code-length code");

    uint8_t lengths[MAX_LITERAL_CODES + MAX_DISTANCE_CODES] = {};
    const size_t total = literalCount + distanceCount;
    const uint64_t mask = (uint64_t{1} << codeLengthBits) - 1;
    for (size_t n = 0; n < total;) {
        Refill();
        const Code entry = m_codeLengthTable[m_bitBuffer & mask];
        TakeBits(entry.bits);
        const unsigned symbol = entry.val;
        if (symbol < 16) {
            lengths[n++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        size_t repeat;
        if (symbol == 16) {
            if (n == 0)
                return Fail(DEFLATE_BAD_DATA, "length repeat without a previous length");
            value = lengths[n - 1];
            repeat = 3 + TakeBits(2);
        } else if (symbol == 17) {
            repeat = 3 + TakeBits(3);
        } else {
            repeat = 11 + TakeBits(7);
        }
        if (repeat > total - n)
            return Fail(DEFLATE_BAD_DATA, "length repeat beyond the code count");
        std::fill(lengths + n, lengths + n + repeat, value);
        n += repeat;
    }
    if (Overrun())
        return Fail(DEFLATE_BAD_DATA, "compressed data ends early");
    if (lengths[256] == 0)
        return Fail(DEFLATE_BAD_DATA, "no end-of-block code");

    unsigned lengthBits = 0;
    built = BuildCodeTable(lengths, literalCount, CodeSet::Literals, LITERAL_ROOT_BITS, m_lengthTable, lengthBits);
    if (built != 0)
        return Fail(built, "bad literal/length code");
    unsigned distanceBits = 0;
    built = BuildCodeTable(lengths + literalCount, distanceCount, CodeSet::Distances, DISTANCE_ROOT_BITS,
                           m_distanceTable, distanceBits);
    if (built != 0)
        return Fail(built, "bad distance code");
    return DecodeCodes(m_lengthTable.data(), lengthBits, m_distanceTable.data(), distanceBits);
}

int CDeflateDecoder::DecodeCodes(const Code* lengthTable, unsigned lengthBits, const Code* distanceTable,
                                 unsigned distanceBits)
{
    const uint64_t lengthMask = (uint64_t{1} << lengthBits) - 1;
    const uint64_t distanceMask = (uint64_t{1} << distanceBits) - 1;
    uint8_t* const window = m_window.data();
    constexpr size_t WINDOW_MASK = WINDOW_SIZE - 1;

    for (;;) {
        if (m_paddedBytes && Overrun())
            return Fail(DEFLATE_BAD_DATA, m_inputFailed ? "read error in compressed data" : "compressed data ends early");
        Refill();
        Code entry = lengthTable[m_bitBuffer & lengthMask];
        if (entry.op & OP_LINK) {
            TakeBits(entry.bits);
            entry = lengthTable[entry.val + (m_bitBuffer & ((uint64_t{1} << (entry.op & 0x0F)) - 1))];
        }
        TakeBits(entry.bits);

        if (entry.op == OP_LITERAL) {
            window[m_position++] = static_cast<uint8_t>(entry.val);
            if (m_position == WINDOW_SIZE) {
                if (!EmitWindow(WINDOW_SIZE))
                    return Fail(DEFLATE_BAD_DATA, "stopped");
                m_position = 0;
            }
            continue;
        }
        if (!(entry.op & OP_BASE)) {
            if (entry.op == OP_END)
                return (m_paddedBytes && Overrun()) ? Fail(DEFLATE_BAD_DATA, "compressed data ends early")
                                                    : DEFLATE_OK;
            return Fail(DEFLATE_BAD_DATA, "invalid literal/length code");
        }
        const size_t length = entry.val + TakeBits(entry.op & 0x0F);

        Code distanceEntry = distanceTable[m_bitBuffer & distanceMask];
        if (distanceEntry.op & OP_LINK) {
            TakeBits(distanceEntry.bits);
            distanceEntry =
                distanceTable[distanceEntry.val + (m_bitBuffer & ((uint64_t{1} << (distanceEntry.op & 0x0F)) - 1))];
        }
        TakeBits(distanceEntry.bits);
        if (!(distanceEntry.op & OP_BASE))
            return Fail(DEFLATE_BAD_DATA, "invalid distance code");
        const size_t distance = distanceEntry.val + TakeBits(distanceEntry.op & 0x0F);
        if (distance > m_total + m_position)
            return Fail(DEFLATE_BAD_DATA, "distance reaches before the start of the data");

        size_t source = (m_position - distance) & WINDOW_MASK;
        if (source < m_position && m_position + length <= WINDOW_SIZE) {
            uint8_t* to = window + m_position;
            const uint8_t* from = window + source;
            if (distance >= length) {
                std::memcpy(to, from, length);
            } else if (distance == 1) {
                std::memset(to, *from, length);
            } else {
                size_t k = 0;
                if (distance >= 8) {
                    for (; k + 8 <= length; k += 8)
                        std::memcpy(to + k, from + k, 8);
                }
                for (; k < length; ++k)
                    to[k] = from[k];
            }
            m_position += length;
            if (m_position == WINDOW_SIZE) {
                if (!EmitWindow(WINDOW_SIZE))
                    return Fail(DEFLATE_BAD_DATA, "stopped");
                m_position = 0;
            }
            continue;
        }
        // The copy wraps around the window or fills it.
        for (size_t k = 0; k < length; ++k) {
            window[m_position++] = window[source];
            source = (source + 1) & WINDOW_MASK;
            if (m_position == WINDOW_SIZE) {
                if (!EmitWindow(WINDOW_SIZE))
                    return Fail(DEFLATE_BAD_DATA, "stopped");
                m_position = 0;
            }
        }
    }
}
