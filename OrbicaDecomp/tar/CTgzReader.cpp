/*
 * Lists the entries of a tar, whether gzipped, deflated as a zip's first member, or plain. List
 * tries the gzip header, then the zip header, then a tar record. The two header readers leave
 * m_position at the first compressed byte, where DecodeAndWalk starts the decoder; the decoder
 * pulls bytes through FileDeflateInput and pushes its output through WalkerOutput into the tar
 * walker. A plain tar skips the decoder, and gzip data that is no tar becomes a single entry.
 * Failures return false with the reason in m_context.error.
 */
#include "OrbicaDecomp/tar/CTgzReader.h"

#include "OrbicaDecomp/ArchiveTime.h"
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/DecompOutput.h"
#include "OrbicaDecomp/tar/CTarWalker.h"
#include "platform/core/ByteCursor.h"

#include <cstdio>
#include <cstring>
#include <vector>

using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr uint8_t GZIP_FLAG_HEADER_CRC = 0x02;
constexpr uint8_t GZIP_FLAG_EXTRA = 0x04;
constexpr uint8_t GZIP_FLAG_NAME = 0x08;
constexpr uint8_t GZIP_FLAG_COMMENT = 0x10;
constexpr uint8_t GZIP_FLAG_ENCRYPTED = 0x20;
constexpr size_t GZIP_HEADER_SIZE = 10;

constexpr uint32_t ZIP_LOCAL_SIGNATURE = 0x04034B50;
constexpr size_t ZIP_LOCAL_HEADER_SIZE = 30;
constexpr uint16_t ZIP_FLAG_ENCRYPTED = 0x0001;
constexpr uint16_t ZIP_FLAG_DATA_DESCRIPTOR = 0x0008;
constexpr uint16_t ZIP_METHOD_DEFLATE = 8;

constexpr size_t PLAIN_TAR_CHUNK = 64 * 1024; // a multiple of the record size

// Compressed bytes from the file, from a start offset on.
class FileDeflateInput final : public DeflateInput {
public:
    FileDeflateInput(const orbica::RegularFile& file, uint64_t start) : m_file(file), m_position(start) {}
    int64_t Read(uint8_t* buffer, size_t capacity) override
    {
        // Reads are positional, so a short read just moves m_position by the bytes received and
        // the next call goes on from there. An error or the end of the file leaves the position
        // alone and is handed to the decoder as it is.
        const int64_t got = m_file.readAt(m_position, buffer, capacity);
        if (got > 0)
            m_position += static_cast<uint64_t>(got);
        return got;
    }

private:
    const orbica::RegularFile& m_file;
    uint64_t m_position; // next byte to read
};

// Hands decoded bytes to the walker. The walker's false becomes the result of Write, which is how
// the end of the archive stops the decoding.
class WalkerOutput final : public DeflateOutput {
public:
    explicit WalkerOutput(CTarWalker& walker) : m_walker(walker) {}
    bool Write(const uint8_t* data, size_t length) override { return m_walker.WalkTarRecords(data, length); }

private:
    CTarWalker& m_walker;
};

// The result is a literal, or points into the caller's buffer for an unlisted method, so the
// buffer must outlive its use. The longest text is 21 characters plus 5 digits and the zero byte,
// 27 of the 48 bytes.
const char* ZipMethodWord(uint16_t method, char (&buffer)[48])
{
    switch (method) {
    case 0: return "unstore";
    case 1: return "unshrink";
    case 2: case 3: case 4: case 5: return "unreduce";
    case 6: return "exploding";
    case 7: return "untokenizing";
    default:
        std::snprintf(buffer, sizeof buffer, "zip\tcompression\ttype %i", method);
        return buffer;
    }
}

} // namespace

CTgzReader::CTgzReader(ListingDocument& document, ListContext& context) : m_document(document), m_context(context) {}

bool CTgzReader::ReadByte(uint8_t& value)
{
    // Testing for a position before the block first keeps the unsigned subtraction from wrapping.
    // The block starts empty, so the first call loads it; a block loaded at offset 10 serves bytes
    // 10 to 4105, and byte 4106 loads the next.
    if (m_position < m_headerBlockStart || m_position - m_headerBlockStart >= m_headerBlock.size()) {
        m_headerBlock.resize(HEADER_BLOCK_SIZE);
        const int64_t got = m_file.readAt(m_position, m_headerBlock.data(), m_headerBlock.size());
        if (got <= 0) {
            // The block was already resized to its full length; left that way, its filler would be
            // served as file bytes on the next call.
            m_headerBlock.clear();
            return false;
        }
        m_headerBlock.resize(static_cast<size_t>(got));
        m_headerBlockStart = m_position;
    }
    value = m_headerBlock[static_cast<size_t>(m_position - m_headerBlockStart)];
    ++m_position;
    return true;
}

int CTgzReader::ReadGzipHeader(std::string& comment)
{
    comment.clear();
    m_position = 0;
    uint8_t header[GZIP_HEADER_SIZE];
    // A file shorter than the fixed header counts as not gzip, so List still goes on to the other
    // probes.
    if (m_file.readAt(0, header, sizeof header) != static_cast<int64_t>(sizeof header))
        return 1;
    orbica::ByteCursor cursor(header, sizeof header);
    if (cursor.u8() != 0x1F || cursor.u8() != 0x8B)
        return 1;
    const uint8_t method = cursor.u8();
    const uint8_t flags = cursor.u8();
    m_gzipTime = cursor.u32le();
    // Set once the magic matches; DecodeAndWalk needs it to fall back to a single entry, which a
    // zip member never gets.
    m_isGzip = true;
    m_position = GZIP_HEADER_SIZE;
    if (method != 8) {
        m_context.error = Error(ErrorCode::Unsupported, "gzip method is not deflate", 2);
        return -1;
    }
    if (flags & GZIP_FLAG_ENCRYPTED) {
        m_context.error = Error(ErrorCode::Unsupported, "encrypted gzip", 3);
        return -1;
    }
    if (flags & GZIP_FLAG_EXTRA) {
        uint8_t length[2];
        if (m_file.readAt(m_position, length, 2) != 2) {
            m_context.error = Error(ErrorCode::Truncated, "gzip extra field", static_cast<int64_t>(m_position));
            return -1;
        }
        // Steps over the 2-byte length and the data without reading them: a length of 6 moves from
        // 10 to 18. A step past the end of the file shows up in the next text read or in the size
        // check below.
        m_position += 2 + orbica::LoadU16LE(length);
    }
    // The name and the comment end at a zero byte or a line feed.
    auto readText = [&](std::string* keep) {
        uint8_t c;
        for (size_t length = 0;; ++length) {
            // The length counts the characters already taken, so a text of exactly 1048576
            // characters may still find its terminator, and one more is refused.
            if (length > MAX_HEADER_TEXT_BYTES || !ReadByte(c))
                return false;
            if (c == 0 || c == '\n')
                return true;
            // Characters beyond the cap are dropped but still consumed, as the position must end
            // just behind the terminator.
            if (keep && keep->size() < MAX_COMMENT_BYTES)
                keep->push_back(static_cast<char>(c));
        }
    };
    std::string rawName;
    // The name comes before the comment in the header, so it has to be consumed first even when
    // only the comment is wanted.
    if ((flags & GZIP_FLAG_NAME) && !readText(&rawName)) {
        m_context.error = Error(ErrorCode::Truncated, "gzip name", static_cast<int64_t>(m_position));
        return -1;
    }
    std::string raw;
    if ((flags & GZIP_FLAG_COMMENT) && !readText(&raw)) {
        m_context.error = Error(ErrorCode::Truncated, "gzip comment", static_cast<int64_t>(m_position));
        return -1;
    }
    if (flags & GZIP_FLAG_HEADER_CRC)
        m_position += 2;
    // The steps over the extra field and the header CRC read nothing, so only this test notices
    // that they went past the end.
    if (m_position > m_file.size()) {
        m_context.error = Error(ErrorCode::Truncated, "gzip header", static_cast<int64_t>(m_position));
        return -1;
    }
    comment = CExtract::ConvertA2W(raw);
    m_gzipName = CExtract::ConvertA2W(rawName);
    return 0;
}

int CTgzReader::ProbeZipHeader()
{
    uint8_t header[ZIP_LOCAL_HEADER_SIZE];
    if (m_file.readAt(0, header, sizeof header) != static_cast<int64_t>(sizeof header))
        return 1;
    orbica::ByteCursor cursor(header, sizeof header);
    if (cursor.u32le() != ZIP_LOCAL_SIGNATURE)
        return 1;
    cursor.seek(6);
    const uint16_t flags = cursor.u16le();
    const uint16_t method = cursor.u16le();
    // Jumps over the time, CRC and sizes; the sizes are not needed, as the deflate stream marks
    // its own end.
    cursor.seek(26);
    const uint16_t nameLength = cursor.u16le();
    const uint16_t extraLength = cursor.u16le();
    if (flags & ZIP_FLAG_ENCRYPTED) {
        m_context.error = Error(ErrorCode::Unsupported, "encrypted zip member", 6);
        return -1;
    }
    if (method != ZIP_METHOD_DEFLATE) {
        char buffer[48];
        std::string message = ZipMethodWord(method, buffer);
        message += " not supported,\tuse\tunzip to extract\n";
        ARCHIVE::DecompOutput(message);
        m_context.error = Error(ErrorCode::Unsupported, "first zip member is not deflated", 8);
        return -1;
    }
    // With this flag the sizes follow the data instead of standing in the header. The member is
    // still decoded, and only a note is put out.
    if (flags & ZIP_FLAG_DATA_DESCRIPTOR)
        ARCHIVE::DecompOutput(" (Tar-style)");
    // Name and extra field are skipped unread: lengths of 8 and 28 put the data at 30 + 8 + 28 =
    // 66.
    m_position = ZIP_LOCAL_HEADER_SIZE + uint64_t{nameLength} + extraLength;
    return 0;
}

int CTgzReader::ProbeTarHeader()
{
    uint8_t record[CTarWalker::RECORD_SIZE];
    if (m_file.readAt(0, record, sizeof record) != static_cast<int64_t>(sizeof record))
        return 1;
    // An all-zero record fails the checksum rule, since its eight blanks sum to 256 against a
    // stored 0. It needs its own test so that an empty archive is accepted.
    if (!CTarWalker::ChecksumMatches(record) && !CTarWalker::IsZeroRecord(record))
        return 1;
    m_position = 0;
    return 0;
}

bool CTgzReader::DecodeAndWalk()
{
    CTarWalker walker(m_document, m_context);
    WalkerOutput output(walker);
    FileDeflateInput input(m_file, m_position);
    CDeflateDecoder decoder;
    decoder.SetLimits(m_context.maxDecodedBytes, m_context.cancel);
    const int result = decoder.DecodeStream(input, output);
    // Data that is no tar (a header that fails its checksum, or less than one
    // record) is the one member of a plain gzip file.
    if (m_isGzip && walker.entryCount() == 0 && !walker.Succeeded() && !m_context.Cancelled() &&
        (walker.notTar() || result == CDeflateDecoder::DEFLATE_OK))
        return ListSingleMember();
    // A deflated zip member that is no tar ends here, as the single-entry listing above is for
    // gzip only.
    if (walker.notTar())
        return false; // the walker set the reason
    // The walker's own stop (end-of-archive record, entry limit) ends decoding
    // early on purpose; any other failure of the decoder fails the listing.
    if (result != CDeflateDecoder::DEFLATE_OK && !(decoder.stopped() && walker.ended() && !m_context.Cancelled())) {
        m_context.error = decoder.error();
        return false;
    }
    if (!walker.Succeeded()) {
        // A reason already set by the walker is more exact and is kept.
        if (m_context.error.ok())
            m_context.error = Error(ErrorCode::NotThisFormat, "the decoded data holds no tar entries");
        return false;
    }
    return true;
}

// A gzip file that holds no tar lists its one member, as `gzip -l` does:
// the stored name (else the file's name without ".gz"), the size of the
// trailer (modulo 2^32, as gzip keeps it), the file's size as packed size,
// the CRC of the trailer and the stored time.
//   gzip trailer: offset -8 size 4 CRC-32, offset -4 size 4 size modulo 2^32
bool CTgzReader::ListSingleMember()
{
    constexpr size_t TRAILER_SIZE = 8;
    uint8_t trailer[TRAILER_SIZE];
    // The size test comes first so that the subtraction in the read cannot wrap. With a bare
    // 10-byte header the file needs at least 18 bytes.
    if (m_file.size() < m_position + TRAILER_SIZE ||
        m_file.readAt(m_file.size() - TRAILER_SIZE, trailer, TRAILER_SIZE) != int64_t(TRAILER_SIZE)) {
        m_context.error = Error(ErrorCode::Truncated, "gzip trailer missing");
        return false;
    }
    std::string name = m_gzipName;
    if (name.empty()) {
        const size_t slash = m_path.find_last_of('/');
        name = m_path.substr(slash == std::string::npos ? 0 : slash + 1);
        // Only the first matching suffix is cut, so "a.gz.gz" gives "a.gz". A file named just
        // ".gz" keeps its name, as the name must be longer than the suffix. A stored name is never
        // cut.
        for (const char* suffix : {".gz", ".GZ", ".z", ".Z", "-gz", "_z"}) {
            const size_t length = std::strlen(suffix);
            if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
                name.resize(name.size() - length);
                break;
            }
        }
    }
    std::vector<std::string> components;
    CExtract::SplitMemberPath(name, "/", &components);
    // The last component is taken below, which needs at least one; a stored "dir/a.txt" is listed
    // as "a.txt".
    if (components.empty())
        components = {"data"};
    CExtractInfo info;
    info.name = components.back();
    info.size = orbica::LoadU32LE(trailer + 4);
    info.packedSize = static_cast<int64_t>(m_file.size());
    info.crc = orbica::LoadU32LE(trailer);
    // A stored 0 means no time and stays 0 instead of being converted as a date in 1970.
    info.time = m_gzipTime ? ARCHIVE::TimeFromUtcFieldsReadAsLocal(m_gzipTime) : 0;
    // The walker's "not a tar" is no failure of this listing.
    m_context.error = Error();
    if (!CExtract::CreateNode(&m_document, {info.name}, &info)) {
        m_context.error = Error(ErrorCode::Corrupt, "gzip member cannot be listed");
        return false;
    }
    return true;
}

bool CTgzReader::WalkPlainTar()
{
    CTarWalker walker(m_document, m_context);
    // Only whole records are read: a partial one at the end is not a record.
    const uint64_t end = m_file.size() - m_file.size() % CTarWalker::RECORD_SIZE;
    std::vector<uint8_t> chunk(PLAIN_TAR_CHUNK);
    uint64_t offset = 0;
    while (offset < end) {
        if (m_context.Cancelled()) {
            m_context.error = Error(ErrorCode::Cancelled, "tar listing cancelled");
            return false;
        }
        // The last read may be shorter. A file of 70000 bytes has its end at 69632, so with
        // nothing to skip the reads are 65536 and 4096 bytes.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - offset));
        Error readError;
        const int64_t got = m_file.readAt(offset, chunk.data(), want, &readError);
        if (got != static_cast<int64_t>(want)) {
            m_context.error = got < 0 ? readError : Error(ErrorCode::Truncated, "tar file shrank while read");
            return false;
        }
        // Must precede the skip, which counts from the end of the bytes just fed.
        offset += want;
        if (!walker.WalkTarRecords(chunk.data(), want))
            break;
        // Entry data beyond this chunk is passed over without reading it.
        const uint64_t skip = walker.TakeSkip();
        // Comparing with what is left avoids an overflowing sum and ends the loop when an entry
        // claims more than the file holds. For a first entry of 1000000 bytes, padded to 1000448,
        // the first chunk holds 65024 of them; the skip of 935424 leads to 1000960, the next
        // header.
        offset = skip > end - std::min(offset, end) ? end : offset + skip;
    }
    // Running out of records without an end-of-archive record is no failure in itself; the
    // walker's verdict decides.
    return walker.Succeeded();
}

bool CTgzReader::List(const std::string& path)
{
    if (Error error = m_file.open(path)) {
        m_context.error = error;
        return false;
    }
    m_path = path;
    std::string comment;
    int kind = ReadGzipHeader(comment);
    if (kind == 1)
        kind = ProbeZipHeader();
    if (kind == -1)
        return false;
    if (kind == 0) {
        // Set before decoding, so the comment is in the document even if the decoding then fails.
        if (!comment.empty())
            CExtract::SetArchiveComments(&m_document, comment);
        return DecodeAndWalk();
    }
    if (ProbeTarHeader() != 0) {
        m_context.error = Error(ErrorCode::NotThisFormat, "neither gzip, a deflated zip member nor tar");
        return false;
    }
    if (!WalkPlainTar()) {
        // Keeps a cancellation or read error that the walk has already reported.
        if (m_context.error.ok())
            m_context.error = Error(ErrorCode::NotThisFormat, "the tar holds no entries");
        return false;
    }
    return true;
}

bool ListGzipTar(const std::string& path, ListingDocument& document, ListContext& context)
{
    // Each listing gets a new reader: List does not reset m_isGzip, the stored name or the
    // read-ahead block, which would carry over to another file.
    CTgzReader reader(document, context);
    return reader.List(path);
}
