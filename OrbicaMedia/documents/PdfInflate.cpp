// DEFLATE decoding in the canonical-Huffman manner: codes are decoded by
// counting how many codes each length has, so the tables are small and every
// read is checked against the end of the input. The output is capped by the
// caller; back references may only reach into what was already written.
#include "OrbicaMedia/documents/PdfInflate.h"

#include <cstdint>

namespace orbica::media {

namespace {

constexpr int MAX_BITS = 15;
constexpr int MAX_LITERAL_CODES = 286;
constexpr int MAX_DISTANCE_CODES = 30;
constexpr int FIXED_LITERAL_CODES = 288;

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Huffman {
    uint16_t count[MAX_BITS + 1] = {};     // codes of each length
    uint16_t symbol[FIXED_LITERAL_CODES] = {}; // symbols ordered by code
};

class Inflater {
public:
    Inflater(std::string_view input, size_t maxOutput, std::string& out)
        : m_input(input), m_maxOutput(maxOutput), m_out(out)
    {
    }

    bool run()
    {
        bool last = false;
        while (!last) {
            int value = 0;
            if (!bits(1, value))
                return false;
            last = value != 0;
            int type = 0;
            if (!bits(2, type))
                return false;
            bool ok = false;
            if (type == 0)
                ok = stored();
            else if (type == 1)
                ok = fixed();
            else if (type == 2)
                ok = dynamic();
            if (!ok)
                return false;
        }
        return true;
    }

private:
    bool bits(int need, int& value)
    {
        uint32_t result = m_bitBuffer;
        while (m_bitCount < need) {
            if (m_position >= m_input.size())
                return false;
            result |= uint32_t(uint8_t(m_input[m_position++])) << m_bitCount;
            m_bitCount += 8;
        }
        m_bitBuffer = result >> need;
        m_bitCount -= need;
        value = int(result & ((1u << need) - 1));
        return true;
    }

    bool stored()
    {
        m_bitBuffer = 0;
        m_bitCount = 0;
        if (m_input.size() - m_position < 4)
            return false;
        const auto byte = [&](size_t i) { return unsigned(uint8_t(m_input[m_position + i])); };
        const unsigned length = byte(0) | (byte(1) << 8);
        const unsigned complement = byte(2) | (byte(3) << 8);
        if (length != (~complement & 0xFFFF))
            return false;
        m_position += 4;
        if (length > m_input.size() - m_position || length > m_maxOutput - m_out.size())
            return false;
        m_out.append(m_input.substr(m_position, length));
        m_position += length;
        return true;
    }

    bool decode(const Huffman& table, int& symbol)
    {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= MAX_BITS; ++length) {
            int bit = 0;
            if (!bits(1, bit))
                return false;
            code |= bit;
            const int count = table.count[length];
            if (code - count < first) {
                symbol = table.symbol[index + (code - first)];
                return true;
            }
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return false;
    }

    // Builds a table from code lengths; false for an over-subscribed set.
    static bool Build(Huffman& table, const uint8_t* lengths, int n)
    {
        for (uint16_t& c : table.count)
            c = 0;
        for (int s = 0; s < n; ++s)
            table.count[lengths[s]]++;
        if (table.count[0] == n)
            return true; // no codes: only valid if never used
        int left = 1;
        for (int length = 1; length <= MAX_BITS; ++length) {
            left <<= 1;
            left -= table.count[length];
            if (left < 0)
                return false;
        }
        uint16_t offsets[MAX_BITS + 1];
        offsets[1] = 0;
        for (int length = 1; length < MAX_BITS; ++length)
            offsets[length + 1] = uint16_t(offsets[length] + table.count[length]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0)
                table.symbol[offsets[lengths[s]]++] = uint16_t(s);
        return true;
    }

    bool codes(const Huffman& literals, const Huffman& distances)
    {
        while (true) {
            int symbol = 0;
            if (!decode(literals, symbol))
                return false;
            if (symbol < 256) {
                if (m_out.size() >= m_maxOutput)
                    return false;
                m_out.push_back(char(symbol));
                continue;
            }
            if (symbol == 256)
                return true;
            symbol -= 257;
            if (symbol >= 29)
                return false;
            int extra = 0;
            if (!bits(LENGTH_EXTRA[symbol], extra))
                return false;
            const size_t length = size_t(LENGTH_BASE[symbol]) + size_t(extra);
            int distanceSymbol = 0;
            if (!decode(distances, distanceSymbol) || distanceSymbol >= MAX_DISTANCE_CODES)
                return false;
            if (!bits(DISTANCE_EXTRA[distanceSymbol], extra))
                return false;
            const size_t distance = size_t(DISTANCE_BASE[distanceSymbol]) + size_t(extra);
            if (distance > m_out.size() || length > m_maxOutput - m_out.size())
                return false;
            const size_t from = m_out.size() - distance;
            for (size_t i = 0; i < length; ++i)
                m_out.push_back(m_out[from + i]);
        }
    }

    bool fixed()
    {
        uint8_t lengths[FIXED_LITERAL_CODES];
        int s = 0;
        for (; s < 144; ++s)
            lengths[s] = 8;
        for (; s < 256; ++s)
            lengths[s] = 9;
        for (; s < 280; ++s)
            lengths[s] = 7;
        for (; s < FIXED_LITERAL_CODES; ++s)
            lengths[s] = 8;
        Huffman literals, distances;
        Build(literals, lengths, FIXED_LITERAL_CODES);
        for (s = 0; s < MAX_DISTANCE_CODES; ++s)
            lengths[s] = 5;
        Build(distances, lengths, MAX_DISTANCE_CODES);
        return codes(literals, distances);
    }

    bool dynamic()
    {
        int literalCount = 0, distanceCount = 0, codeCount = 0;
        if (!bits(5, literalCount) || !bits(5, distanceCount) || !bits(4, codeCount))
            return false;
        literalCount += 257;
        distanceCount += 1;
        codeCount += 4;
        if (literalCount > MAX_LITERAL_CODES || distanceCount > MAX_DISTANCE_CODES)
            return false;
        uint8_t lengths[MAX_LITERAL_CODES + MAX_DISTANCE_CODES] = {};
        for (int i = 0; i < codeCount; ++i) {
            int length = 0;
            if (!bits(3, length))
                return false;
            lengths[CODE_LENGTH_ORDER[i]] = uint8_t(length);
        }
        Huffman lengthCodes;
        if (!Build(lengthCodes, lengths, 19))
            return false;
        int index = 0;
        while (index < literalCount + distanceCount) {
            int symbol = 0;
            if (!decode(lengthCodes, symbol))
                return false;
            if (symbol < 16) {
                lengths[index++] = uint8_t(symbol);
                continue;
            }
            uint8_t repeated = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (index == 0 || !bits(2, repeat))
                    return false;
                repeated = lengths[index - 1];
                repeat += 3;
            } else if (symbol == 17) {
                if (!bits(3, repeat))
                    return false;
                repeat += 3;
            } else {
                if (!bits(7, repeat))
                    return false;
                repeat += 11;
            }
            if (index + repeat > literalCount + distanceCount)
                return false;
            while (repeat--)
                lengths[index++] = repeated;
        }
        if (lengths[256] == 0)
            return false; // no end-of-block code
        Huffman literals, distances;
        if (!Build(literals, lengths, literalCount) || !Build(distances, lengths + literalCount, distanceCount))
            return false;
        return codes(literals, distances);
    }

    std::string_view m_input; // the compressed bytes
    size_t m_maxOutput;       // cap on m_out
    std::string& m_out;       // what was decoded so far
    size_t m_position = 0;    // next input byte
    uint32_t m_bitBuffer = 0; // bits not yet used, low first
    int m_bitCount = 0;       // valid bits in m_bitBuffer
};

} // namespace

bool InflateZlib(std::string_view input, size_t maxOutput, std::string& out)
{
    out.clear();
    if (input.size() < 2)
        return false;
    const unsigned cmf = uint8_t(input[0]), flg = uint8_t(input[1]);
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20))
        return false;
    Inflater inflater(input.substr(2), maxOutput, out);
    return inflater.run();
}

bool UndoPngPredictor(std::string_view input, size_t columns, std::string& out)
{
    out.clear();
    if (columns == 0 || input.size() % (columns + 1) != 0)
        return false;
    std::string previous(columns, '\0');
    std::string row(columns, '\0');
    for (size_t start = 0; start < input.size(); start += columns + 1) {
        const int filter = uint8_t(input[start]);
        for (size_t i = 0; i < columns; ++i) {
            const int raw = uint8_t(input[start + 1 + i]);
            const int left = i > 0 ? uint8_t(row[i - 1]) : 0;
            const int up = uint8_t(previous[i]);
            const int upLeft = i > 0 ? uint8_t(previous[i - 1]) : 0;
            int value = 0;
            switch (filter) {
            case 0: value = raw; break;
            case 1: value = raw + left; break;
            case 2: value = raw + up; break;
            case 3: value = raw + (left + up) / 2; break;
            case 4: {
                const int estimate = left + up - upLeft;
                const int toLeft = estimate > left ? estimate - left : left - estimate;
                const int toUp = estimate > up ? estimate - up : up - estimate;
                const int toUpLeft = estimate > upLeft ? estimate - upLeft : upLeft - estimate;
                const int predictor = (toLeft <= toUp && toLeft <= toUpLeft) ? left : (toUp <= toUpLeft ? up : upLeft);
                value = raw + predictor;
                break;
            }
            default: return false;
            }
            row[i] = char(value & 0xFF);
        }
        out += row;
        previous = row;
    }
    return true;
}

} // namespace orbica::media
