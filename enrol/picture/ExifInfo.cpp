#include "enrol/picture/ExifInfo.h"

#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace orbica::enrol {

namespace {

constexpr int FORMAT_BYTE = 1;
constexpr int FORMAT_ASCII = 2;
constexpr int FORMAT_SHORT = 3;
constexpr int FORMAT_LONG = 4;
constexpr int FORMAT_RATIONAL = 5;
constexpr int FORMAT_SBYTE = 6;
constexpr int FORMAT_UNDEFINED = 7;
constexpr int FORMAT_SSHORT = 8;
constexpr int FORMAT_SLONG = 9;
constexpr int FORMAT_SRATIONAL = 10;

constexpr ExifTag TAG_USER_COMMENT = static_cast<ExifTag>(0x9286);
constexpr ExifTag TAG_WINDOWS_COMMENT = static_cast<ExifTag>(0x9C9C);
constexpr ExifTag TAG_DATE_ORIGINAL = static_cast<ExifTag>(0x9003);
constexpr ExifTag TAG_DATE_TIME = static_cast<ExifTag>(0x0132);
constexpr ExifTag TAG_EXPOSURE_TIME = static_cast<ExifTag>(0x829A);
constexpr ExifTag TAG_F_NUMBER = static_cast<ExifTag>(0x829D);
constexpr ExifTag TAG_MAKE = static_cast<ExifTag>(0x010F);
constexpr ExifTag TAG_MODEL = static_cast<ExifTag>(0x0110);
constexpr ExifTag TAG_EXPOSURE_PROGRAM = static_cast<ExifTag>(0x8822);

// The original date is used only when it holds at least this many bytes.
constexpr size_t MIN_ORIGINAL_DATE_BYTES = 16;

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

std::string_view EntryBytes(const ExifEntry* entry)
{
    if (!entry || !entry->data)
        return {};
    return {reinterpret_cast<const char*>(entry->data), entry->size};
}

// Bytes up to the first NUL, controls other than tab and line ends as ".",
// then to UTF-8 (kept when it is UTF-8 already, else the ANSI code page).
std::string CodePageText(std::string_view bytes, unsigned char lowest)
{
    size_t end = bytes.find('\0');
    std::string text(bytes.substr(0, end));
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < lowest && byte != '\t' && byte != '\n' && byte != '\r')
            c = '.';
    }
    if (text::IsValidUtf8(text))
        return text;
    return text::AnsiToUtf8(text);
}

bool AsciiEntry(ExifData* data, ExifTag tag, std::string* out)
{
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || entry->format != FORMAT_ASCII)
        return false;
    *out = CodePageText(EntryBytes(entry), 0x20);
    return true;
}

} // namespace

std::string FormatExifDate(std::string_view text, size_t size)
{
    struct Piece {
        size_t position;
        size_t length;
        const char* fallback;
    };
    static constexpr Piece PIECES[] = {{0, 4, "1971"}, {5, 2, "1"}, {8, 2, "1"},
                                       {11, 2, "0"},   {14, 2, "0"}, {17, 2, "0"}};
    std::string parts[6];
    for (int i = 0; i < 6; ++i) {
        const Piece& piece = PIECES[i];
        if (size < piece.position + piece.length)
            parts[i] = piece.fallback;
        else if (piece.position < text.size())
            parts[i] = std::string(text.substr(piece.position, piece.length));
        parts[i] = std::string(parts[i].c_str()); // a NUL ends a piece
    }
    char out[64];
    std::snprintf(out, sizeof out, "%4s-%2s-%2sT%2s:%2s:%2s", parts[0].c_str(), parts[1].c_str(), parts[2].c_str(),
                  parts[3].c_str(), parts[4].c_str(), parts[5].c_str());
    return out;
}

bool ReadExifComment(std::string_view bytes, int format, bool littleEndian, std::string* out)
{
    text::ByteOrder order = littleEndian ? text::ByteOrder::LittleEndian : text::ByteOrder::BigEndian;
    switch (format) {
    case FORMAT_ASCII:
        *out = CodePageText(bytes, 0x20);
        return true;
    case FORMAT_UNDEFINED: {
        if (bytes.size() < 8)
            return false;
        std::string head(bytes.substr(0, 8));
        for (char& c : head)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (head == std::string_view("UNICODE\0", 8)) {
            *out = text::Utf16BytesToUtf8(bytes.substr(8), order, true);
            return true;
        }
        *out = CodePageText(bytes.substr(8), 0x1E);
        return true;
    }
    case FORMAT_BYTE:
    case FORMAT_SHORT:
    case FORMAT_LONG:
    case FORMAT_RATIONAL:
    case FORMAT_SLONG:
    case FORMAT_SRATIONAL:
        *out = text::Utf16BytesToUtf8(bytes, order, true);
        return true;
    case FORMAT_SBYTE:
    case FORMAT_SSHORT:
    default:
        return false;
    }
}

bool ReadExifInfo(std::string_view bytes, ExifInfo* info)
{
    if (bytes.empty() || !info)
        return false;
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data)
        return false;
    // Read what is there; do not add or fix tags.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned>(bytes.size()));
    bool any = false;
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd)
        if (data->ifd[ifd] && data->ifd[ifd]->count > 0)
            any = true;
    if (!any)
        return false;
    ExifByteOrder order = exif_data_get_byte_order(data.get());
    bool littleEndian = order == EXIF_BYTE_ORDER_INTEL;

    ExifEntry* comment = exif_data_get_entry(data.get(), TAG_USER_COMMENT);
    if (!comment)
        comment = exif_data_get_entry(data.get(), TAG_WINDOWS_COMMENT);
    if (comment)
        ReadExifComment(EntryBytes(comment), comment->format, littleEndian || comment->tag == TAG_WINDOWS_COMMENT,
                        &info->comment);

    ExifEntry* date = exif_data_get_entry(data.get(), TAG_DATE_ORIGINAL);
    if (!date || date->size < MIN_ORIGINAL_DATE_BYTES)
        date = exif_data_get_entry(data.get(), TAG_DATE_TIME);
    if (date && date->format == FORMAT_ASCII)
        info->dateTaken = FormatExifDate(EntryBytes(date), date->size);

    ExifEntry* exposure = exif_data_get_entry(data.get(), TAG_EXPOSURE_TIME);
    if (exposure && exposure->format == FORMAT_RATIONAL && exposure->size >= 8) {
        ExifRational value = exif_get_rational(exposure->data, order);
        if (value.numerator == value.denominator)
            value.numerator = value.denominator = 1;
        char text[32];
        std::snprintf(text, sizeof text, "%" PRIu32 "/%" PRIu32, value.numerator, value.denominator);
        info->exposureTime = text;
    }
    ExifEntry* fNumber = exif_data_get_entry(data.get(), TAG_F_NUMBER);
    if (fNumber && fNumber->format == FORMAT_RATIONAL && fNumber->size >= 8) {
        ExifRational value = exif_get_rational(fNumber->data, order);
        if (value.denominator != 0) { // a zero denominator is damage, not infinity
            char text[48];
            std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value.numerator) / value.denominator);
            info->fNumber = text;
        }
    }
    AsciiEntry(data.get(), TAG_MAKE, &info->make);
    AsciiEntry(data.get(), TAG_MODEL, &info->model);
    ExifEntry* program = exif_data_get_entry(data.get(), TAG_EXPOSURE_PROGRAM);
    if (program && program->format == FORMAT_SHORT && program->size >= 2)
        info->exposureProgram = exif_get_short(program->data, order) & 0xFF;
    return true;
}

} // namespace orbica::enrol
