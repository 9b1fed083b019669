// The program's reversible encoding of bytes as printable symbols, which
// keeps the settings file and the report stylesheets from being plain XML on
// disk. It is not encryption: anyone with this header can decode.
//
// Each symbol carries 6 bits. The 64 symbols are ASCII letters, digits, "-"
// and "_"; their order is derived from a key byte, so encoder and decoder
// agree only when both use the same key. The encoded text is one run of
// symbols: no header, checksum or line structure.
//
// Encoding takes the bits of each byte from the most significant down, six
// at a time; 2 or 4 bits left at the end are padded with zeros to a last
// symbol. n bytes give ceil(8n / 6) symbols (1 -> 2, 2 -> 3, 3 -> 4).
//
// Decoding maps each input byte to its 6-bit value (a byte that is no symbol,
// such as a line break, counts as the value 0: it is not skipped) and turns
// each group of four values a b c d into three bytes
//   (a << 2) | (b >> 4),  ((b << 4) | (c >> 2)) & 0xFF,  ((c << 6) | d) & 0xFF;
// a last group of 2 values gives 1 byte, of 3 values 2 bytes, of 1 value
// nothing. Input shorter than 2 bytes decodes to nothing. Damaged input
// decodes without complaint into other bytes; the XML parser that reads the
// result is what notices.
//
// The constants below are fixed for good: files written with them are read
// with them. Changing any of them makes every settings file and stylesheet
// resource unreadable.
#pragma once

#include "platform/core/Error.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CTextCodec {
public:
    // The one mode: the 64-symbol alphabet.
    static constexpr int MODE_SYMBOLS = 1;

    // Base order of the symbols, before the key permutes it.
    static constexpr std::string_view BASE_ALPHABET =
        "zfr0A1RFmVJXjNehIybnT6G-OUBcxPqZa_7i3sCuwp2DtlK5EHMQkd8oWLgYS94v";
    // The permutation: base symbol j goes to slot ((j ^ PERMUTE_XOR_IN) * k
    // ^ PERMUTE_XOR_OUT) mod 64, or the next free slot after it.
    static constexpr uint8_t PERMUTE_XOR_IN = 0x15;
    static constexpr uint8_t PERMUTE_XOR_OUT = 0x2A;
    // k for the key byte 0.
    static constexpr uint8_t DEFAULT_KEY = 0x4B;

    // The key of the settings file and the key of the stylesheet resources.
    static constexpr uint8_t SETTINGS_KEY = 0x5D;
    static constexpr uint8_t STYLESHEET_KEY = 0x33;

    // Largest encoded file or resource that the decoder reads.
    static constexpr uint64_t MAX_ENCODED_SIZE = 256ull * 1024 * 1024;

    // Builds the symbol and reverse tables from key. mode is MODE_SYMBOLS
    // (any other value is taken as it).
    CTextCodec(int mode, uint8_t key);

    // Symbols of bytes (empty for empty input).
    std::string Encode(std::string_view bytes) const;
    // Bytes of symbols.
    std::string Decode(std::string_view symbols) const;

    // Encodes input and writes the symbols to a new file at path (written
    // whole to a temporary name, synced and renamed over the old file).
    // Returns the file's length after writing; 0 for empty input, in which
    // case nothing is written; -1 when the file cannot be written (*error
    // says why).
    int64_t EncodeStreamToFile(std::string_view input, const std::string& path, orbica::Error* error = nullptr) const;

    // Decodes the file at path into out (emptied first). Returns the number
    // of bytes decoded; 0 for a file shorter than 2 bytes, and 0 with *error
    // set when the file cannot be read or is larger than MAX_ENCODED_SIZE.
    int64_t DecodeFileToStream(const std::string& path, std::string& out, orbica::Error* error = nullptr) const;

    // Decodes the resource name (see LoadResourceToStream: from folder, the
    // uiassets resource folder when empty) into out. Returns the number of
    // bytes decoded; 0 when the resource is missing or shorter than 2 bytes.
    // A missing resource is reported as "Invalid xsl file!" through
    // ShowErrorMessage and in *error.
    int64_t DecodeResourceToStream(const std::string& folder, std::string_view name, std::string_view type,
                                   std::string& out, orbica::Error* error = nullptr) const;

    int mode() const { return m_mode; }

    // The tables, for comparison in tests.
    const std::array<char, 64>& symbolTable() const { return m_symbols; }
    const std::array<uint8_t, 256>& reverseTable() const { return m_values; }

private:
    int m_mode;                      // MODE_SYMBOLS
    std::array<char, 64> m_symbols;  // symbol of each 6-bit value
    std::array<uint8_t, 256> m_values; // 6-bit value of each byte; 0 for bytes that are no symbol
};
