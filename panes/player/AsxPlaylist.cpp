/*
 * Builds an ASX playlist as one string and writes it to disk. Each path passes through
 * FileUrlOfPath, then EscapeXml, and lands in its own entry between HEADER and FOOTER; the
 * functions share no state. WriteAsxPlaylist hands the finished text to AtomicFileWriter and
 * returns its Error unchanged.
 */
#include "panes/player/AsxPlaylist.h"

#include "platform/core/AtomicFileWriter.h"
#include "platform/text/Utf8.h"

namespace orbica::panes {

namespace {

// Goes into the text without EscapeXml, so a changed title must already be well-formed XML.
constexpr const char* HEADER = "<ASX version = \"3.0\">\n<TITLE>Orbica+ Playlist</TITLE>\n";
constexpr const char* FOOTER = "</ASX>\n";

void PercentEncode(unsigned char byte, std::string* out)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    *out += '%';
    *out += DIGITS[byte >> 4];
    *out += DIGITS[byte & 0x0F];
}

std::string EscapeXml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string FileUrlOfPath(const std::string& path)
{
    std::string url = "file://";
    const std::string_view bytes(path);
    size_t position = 0;
    while (position < bytes.size()) {
        const unsigned char byte = static_cast<unsigned char>(bytes[position]);
        if (byte < 0x80) {
            // '%' is encoded so that a name holding the characters %20 becomes %2520 and does not
            // decode to a blank; '&' passes here and is left to EscapeXml.
            if (byte <= 0x20 || byte == 0x7F || byte == '%' || byte == '#' || byte == '?')
                PercentEncode(byte, &url);
            else
                url += static_cast<char>(byte);
            ++position;
            continue;
        }
        const size_t start = position;
        // Moves position past the sequence; the loop needs that to end, and the bytes passed are
        // then judged as one piece.
        text::DecodeUtf8(bytes, position);
        const std::string_view sequence = bytes.substr(start, position - start);
        if (text::IsValidUtf8(sequence)) {
            url += sequence;
        } else {
            for (char c : sequence)
                PercentEncode(static_cast<unsigned char>(c), &url);
        }
    }
    return url;
}

std::string AsxPlaylistText(const std::vector<std::string>& paths)
{
    std::string text = HEADER;
    for (const std::string& path : paths)
        text += "<ENTRY>\n<Ref href = \"" + EscapeXml(FileUrlOfPath(path)) + "\"/>\n</Entry>\n";
    text += FOOTER;
    return text;
}

Error WriteAsxPlaylist(const std::string& file, const std::vector<std::string>& paths)
{
    return AtomicFileWriter::WriteFile(file, AsxPlaylistText(paths));
}

} // namespace orbica::panes
