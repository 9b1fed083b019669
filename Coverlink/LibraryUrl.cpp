#include "Coverlink/LibraryUrl.h"

#include "platform/core/HexDigit.h"

#include <cctype>
#include <cstring>

namespace orbica::coverlink {

std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexDigitValue(text[i + 1]);
            int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

com::HRESULT ParseLibraryUrl(const std::string& rawUrl, LibraryUrl* out)
{
    static constexpr const char* SCHEME = "orbica";
    static constexpr const char* KEYS[] = {"pointer=", "libfile=", "stream="};

    *out = LibraryUrl{};
    const std::string url = PercentDecode(rawUrl);
    if (url.compare(0, std::strlen(SCHEME), SCHEME) != 0)
        return com::INET_E_INVALID_URL;
    size_t colon = url.find(':', std::strlen(SCHEME));
    if (colon == std::string::npos)
        return com::INET_E_INVALID_URL;
    size_t position = colon + 1;
    if (url.compare(position, 2, "//") == 0)
        position += 2;

    for (;;) {
        int matched = -1;
        for (int key = 0; key < 3; ++key) {
            size_t length = std::strlen(KEYS[key]);
            if (url.compare(position, length, KEYS[key]) == 0) {
                matched = key;
                position += length;
                break;
            }
        }
        if (matched < 0)
            break;
        if (position >= url.size() || url[position] != '|')
            return com::INET_E_INVALID_URL;
        size_t closing = url.find('|', position + 1);
        if (closing == std::string::npos)
            return com::INET_E_INVALID_URL;
        std::string value = url.substr(position + 1, closing - position - 1);
        position = closing + 1;
        std::optional<std::string>* slot = matched == 0 ? &out->pointer : matched == 1 ? &out->libfile : &out->stream;
        if (!slot->has_value())
            *slot = std::move(value);
    }
    if (url.find('/', std::strlen(SCHEME)) == std::string::npos)
        return com::INET_E_INVALID_URL;
    return com::S_OK;
}

std::string MakeLibraryUrl(const std::string& token, const std::string& streamName)
{
    // The two slashes are written %-encoded: a browser would take what follows
    // "//" for a host name, which "|" cannot be part of. The parser decodes
    // first, so both spellings name the same stream.
    return "orbica:%2F%2Fpointer=|" + token + "|stream=|" + streamName + "|";
}

bool IsPictureStreamName(const std::string& streamName)
{
    if (streamName.size() <= 3)
        return false;
    return std::tolower(static_cast<unsigned char>(streamName[0])) == 'i' &&
           std::tolower(static_cast<unsigned char>(streamName[1])) == 'm' &&
           std::tolower(static_cast<unsigned char>(streamName[2])) == 'g';
}

} // namespace orbica::coverlink
