// Text conversions of the media readers. The 8-bit code page goes through
// iconv (one converter per thread, reopened when the setting changes);
// UTF-16 and UTF-8 are decoded here, replacing what does not decode.
#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/MediaSettings.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace orbica::media {

namespace {

constexpr const char* REPLACEMENT = "\xEF\xBF\xBD"; // U+FFFD

void AppendCodePoint(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at text[i], 0 when it is not valid
// (overlong forms, surrogates and values above U+10FFFF are refused).
size_t ValidSequenceLength(std::string_view text, size_t i, uint32_t& codePoint)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (length > text.size() - i)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// One iconv descriptor per thread for the current code page.
class AnsiConverter {
public:
    ~AnsiConverter() { Close(); }

    iconv_t For(const std::string& codePage)
    {
        if (m_descriptor != reinterpret_cast<iconv_t>(-1) && codePage == m_codePage) {
            iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr); // reset shift state
            return m_descriptor;
        }
        Close();
        m_descriptor = iconv_open("UTF-8", codePage.c_str());
        if (m_descriptor == reinterpret_cast<iconv_t>(-1))
            m_descriptor = iconv_open("UTF-8", DEFAULT_ANSI_CODE_PAGE);
        m_codePage = codePage;
        return m_descriptor;
    }

private:
    void Close()
    {
        if (m_descriptor != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_descriptor);
        m_descriptor = reinterpret_cast<iconv_t>(-1);
    }

    iconv_t m_descriptor = reinterpret_cast<iconv_t>(-1);
    std::string m_codePage;
};

} // namespace

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendCodePoint(out, static_cast<uint8_t>(c));
    return out;
}

std::string AnsiToUtf8(std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (ascii)
        return std::string(bytes);

    thread_local AnsiConverter converter;
    iconv_t descriptor = converter.For(AnsiCodePage());
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return Latin1ToUtf8(bytes);

    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPointer = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(descriptor, &in, &inLeft, &outPointer, &outLeft);
        out.append(buffer, static_cast<size_t>(outPointer - buffer));
        if (result != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // A byte the code page does not map, or a sequence cut at the end.
        out += REPLACEMENT;
        ++in;
        --inLeft;
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    const auto unit = [&](size_t k) {
        uint8_t a = static_cast<uint8_t>(bytes[2 * k]);
        uint8_t b = static_cast<uint8_t>(bytes[2 * k + 1]);
        return static_cast<uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t k = 0; k < units; ++k) {
        uint32_t c = unit(k);
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units) {
            uint32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            out += REPLACEMENT;
        else
            AppendCodePoint(out, c);
    }
    return out;
}

std::string SanitizeUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        uint32_t codePoint = 0;
        size_t length = ValidSequenceLength(bytes, i, codePoint);
        if (length == 0) {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

std::string ReplaceXmlForbidden(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(utf8[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += REPLACEMENT;
            continue;
        }
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (c == 0xEF && utf8.size() - i >= 3 && static_cast<uint8_t>(utf8[i + 1]) == 0xBF &&
            (static_cast<uint8_t>(utf8[i + 2]) & 0xFE) == 0xBE) {
            out += REPLACEMENT;
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::string TrimRight(std::string_view text)
{
    size_t end = text.size();
    while (end > 0) {
        char c = text[end - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0')
            break;
        --end;
    }
    return std::string(text.substr(0, end));
}

std::string FormatPlayingTime(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[48];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

} // namespace orbica::media
