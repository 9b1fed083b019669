// A decoder of raw DEFLATE streams (RFC 1951) into a 32 KiB sliding window.
//
// Compressed bytes come from a DeflateInput in blocks; decoded bytes go to a
// DeflateOutput each time the 32768-byte window fills (always a whole window)
// and once more at the end with what is left. The window doubles as the
// history that back-references copy from. Nothing else is allocated while
// decoding: the code tables of a block live in buffers owned by the decoder.
//
// Every malformed stream ends with an error, never with a guess: a stored
// block whose NLEN is not the complement of LEN, a block of type 3, code
// sets that are over-subscribed or incomplete (a single code of length one
// excepted, as zlib does), a missing end-of-block code, a repeat without a
// previous length or beyond the count, an invalid literal/length or distance
// code, a distance beyond the bytes written so far, and input that ends
// before the last block does.
//
// Invariants:
//  1. m_position < WINDOW_SIZE between calls of the output.
//  2. m_total counts every byte decoded; no copy reads further back than
//     min(m_total, WINDOW_SIZE).
//  3. The bit buffer holds m_bitCount valid bits, next bit in bit 0; bits above
//     them are the next input bytes (never stale data), or zero.
//  4. m_paddedBytes counts zero bytes appended past the end of the input; a
//     stream that consumes any of them is truncated.
#pragma once

#include "platform/core/Error.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class DeflateInput {
public:
    virtual ~DeflateInput() = default;
    // Fills up to capacity bytes; returns the count, 0 at the end, < 0 on an I/O error.
    virtual int64_t Read(uint8_t* buffer, size_t capacity) = 0;
};

class DeflateOutput {
public:
    virtual ~DeflateOutput() = default;
    // Takes length decoded bytes; false asks the decoder to stop.
    virtual bool Write(const uint8_t* data, size_t length) = 0;
};

// Input from bytes in memory that outlive the decoding.
class MemoryDeflateInput final : public DeflateInput {
public:
    MemoryDeflateInput(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    int64_t Read(uint8_t* buffer, size_t capacity) override;

private:
    const uint8_t* m_data; // the compressed bytes
    size_t m_size;         // their number
    size_t m_position = 0; // next byte to hand out
};

class CDeflateDecoder {
public:
    static constexpr size_t WINDOW_SIZE = 32768;
    static constexpr size_t INPUT_BLOCK_SIZE = 65536;

    // Result codes.
    static constexpr int DEFLATE_OK = 0;
    static constexpr int DEFLATE_BAD_DATA = 1;  // malformed data, truncated input, or a stop asked for
    static constexpr int DEFLATE_BAD_CODES = 2; // block type 3, or an over-subscribed code set

    // One entry of a code table.
    struct Code {
        uint8_t op;    // OP_* below
        uint8_t bits;  // bits this entry consumes at its level
        uint16_t val;  // literal, base value, or the first index of a sub-table
    };
    static constexpr uint8_t OP_LITERAL = 0x00;
    static constexpr uint8_t OP_BASE = 0x10;    // | number of extra bits (0 to 13)
    static constexpr uint8_t OP_END = 0x20;
    static constexpr uint8_t OP_INVALID = 0x40;
    static constexpr uint8_t OP_LINK = 0x80;    // | index bits of the sub-table

    enum class CodeSet : uint8_t {
        CodeLengths, // the code-length alphabet (must be complete)
        Literals,    // literal/length alphabet
        Distances,   // distance alphabet
    };

    CDeflateDecoder();

    // Limits: decoding stops with an error once more than maxOutput bytes
    // were produced, or when cancel becomes true (looked at per window).
    void SetLimits(uint64_t maxOutput, const std::atomic<bool>* cancel);

    // Decodes one raw DEFLATE stream from input, handing windows to output.
    // Nothing after the last block is read beyond what the bit buffer holds.
    int DecodeStream(DeflateInput& input, DeflateOutput& output);

    // Why the last DecodeStream failed.
    const orbica::Error& error() const { return m_error; }
    // True when the last failure was the output's request to stop.
    bool stopped() const { return m_stopped; }
    // Bytes produced by the last DecodeStream.
    uint64_t totalOut() const { return m_total; }

    // Builds the table of a canonical Huffman code: lengths[0..count), first
    // level of rootBits (narrowed to the lengths in use). 0 complete (or
    // acceptable), 1 incomplete, 2 over-subscribed.
    static int BuildCodeTable(const uint8_t* lengths, size_t count, CodeSet set, unsigned rootBits,
                              std::vector<Code>& table, unsigned& usedRootBits);

private:
    int DecodeBlock(bool& lastBlock);
    int DecodeStored();
    int DecodeFixed();
    int DecodeDynamic();
    int DecodeCodes(const Code* lengthTable, unsigned lengthBits, const Code* distanceTable, unsigned distanceBits);
    bool EmitWindow(size_t length);
    int Fail(int code, const char* message);

    void Refill();
    bool FillInput();
    uint32_t TakeBits(unsigned count);
    bool Overrun() const { return m_paddedBytes * 8 > m_bitCount; }

    DeflateInput* m_input = nullptr;   // during DecodeStream
    DeflateOutput* m_output = nullptr; // during DecodeStream
    std::vector<uint8_t> m_inputBlock; // compressed bytes read ahead
    const uint8_t* m_next = nullptr;   // next unread byte of m_inputBlock
    const uint8_t* m_end = nullptr;    // end of the bytes in m_inputBlock
    bool m_inputEnded = false;         // the input said 0 or failed
    bool m_inputFailed = false;        // the input reported an I/O error
    uint64_t m_bitBuffer = 0;
    unsigned m_bitCount = 0;
    unsigned m_paddedBytes = 0;

    std::vector<uint8_t> m_window;     // WINDOW_SIZE bytes
    size_t m_position = 0;             // next byte of m_window to write
    uint64_t m_total = 0;              // bytes decoded so far

    std::vector<Code> m_lengthTable;   // tables of the current block
    std::vector<Code> m_distanceTable;
    std::vector<Code> m_codeLengthTable;

    uint64_t m_maxOutput = UINT64_MAX;
    const std::atomic<bool>* m_cancel = nullptr;
    orbica::Error m_error;
    bool m_stopped = false;
};
