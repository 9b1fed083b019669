#include "OrbicaDecomp/rar/RarUnicodeName.h"

#include "platform/core/ByteCursor.h"
#include "platform/text/Utf8.h"

#include <cstdint>

std::string DecodeRarUnicodeName(std::string_view field)
{
    const size_t zero = field.find('\0');
    if (zero == std::string_view::npos)
        return orbica::text::SanitizeUtf8(field);

    const std::string_view narrow = field.substr(0, zero);
    orbica::ByteCursor packed(field.substr(zero + 1));
    std::u16string wide;
    uint8_t highByte = 0;
    if (!packed.readU8(highByte))
        return std::string();

    // Each character consumes at least a bit pair of a flag byte, so the
    // output never grows past four characters per packed byte.
    uint8_t flags = 0;
    int flagBits = 0;
    while (!packed.atEnd()) {
        if (flagBits == 0) {
            flags = packed.u8();
            flagBits = 8;
            if (packed.atEnd())
                break;
        }
        const int kind = flags >> 6;
        flags = static_cast<uint8_t>(flags << 2);
        flagBits -= 2;
        uint8_t low = 0;
        uint8_t high = 0;
        switch (kind) {
        case 0:
            if (!packed.readU8(low))
                break;
            wide.push_back(low);
            break;
        case 1:
            if (!packed.readU8(low))
                break;
            wide.push_back(static_cast<char16_t>(low | (highByte << 8)));
            break;
        case 2:
            if (!packed.readU8(low) || !packed.readU8(high))
                break;
            wide.push_back(static_cast<char16_t>(low | (high << 8)));
            break;
        default: {
            uint8_t length = 0;
            if (!packed.readU8(length))
                break;
            uint8_t correction = 0;
            const bool corrected = (length & 0x80) != 0;
            if (corrected && !packed.readU8(correction))
                break;
            for (int count = (length & 0x7F) + 2; count > 0 && wide.size() < narrow.size(); --count) {
                const uint8_t source = static_cast<uint8_t>(narrow[wide.size()]);
                if (corrected)
                    wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(source + correction) | (highByte << 8)));
                else
                    wide.push_back(source);
            }
            break;
        }
        }
        if (packed.failed())
            break;
    }
    // A packed name may end with padding that decodes to zeros.
    const size_t end = wide.find(u'\0');
    if (end != std::u16string::npos)
        wide.resize(end);
    return orbica::text::Utf16ToUtf8(wide);
}
