#include "drives/CdTextDecoder.h"

#include "platform/text/CodePage.h"

#include <algorithm>
#include <array>

namespace orbica::drives {

namespace {

constexpr int PACK_TITLE = 0x80;
constexpr int PACK_PERFORMER = 0x81;
constexpr int PACK_SONGWRITER = 0x82;
constexpr int PACK_COMPOSER = 0x83;
constexpr int PACK_GENRE = 0x87;
constexpr int PACK_UPC_ISRC = 0x8E;
constexpr size_t PACK_DATA_OFFSET = 4;
constexpr size_t PACK_DATA_BYTES = 12;
constexpr size_t GENRE_CODE_BYTES = 2;

std::string Trim(std::string_view text)
{
    constexpr std::string_view BLANKS = " \t\r\n";
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(BLANKS) - first + 1));
}

// Character codes of a block, byte 4 of its first size-information pack.
constexpr int CHARACTER_CODE_UNKNOWN = -1; // the block has no size information
constexpr int CHARACTER_CODE_ISO_8859_1 = 0x00;
constexpr int CHARACTER_CODE_ASCII = 0x01;
constexpr int CHARACTER_CODE_MS_JIS = 0x80;
constexpr size_t MAX_BLOCKS = 8;
// Byte 3 of a pack: double-byte characters, block number, character position.
constexpr uint8_t PACK_DOUBLE_BYTE = 0x80;
constexpr uint8_t PACK_CHARACTER_POSITION = 0x0F;
constexpr uint8_t PACK_TRACK_NUMBER = 0x7F;

int BlockOf(const CdTextPack& pack) { return pack[3] >> 4 & 0x07; }

// The encoding of a block's texts; empty for a character code we cannot
// read (Korean, Mandarin, a reserved code): such a block is passed over so
// that it never replaces readable texts with wrong ones.
std::string_view EncodingOf(int characterCode)
{
    switch (characterCode) {
    case CHARACTER_CODE_UNKNOWN:
    case CHARACTER_CODE_ISO_8859_1:
    case CHARACTER_CODE_ASCII: return "CP1252"; // the ANSI code page holds every printable ISO 8859-1 character
    case CHARACTER_CODE_MS_JIS: return "CP932";
    default: return {};
    }
}

std::string Clean(const std::string& bytes, std::string_view encoding)
{
    return Trim(text::ToUtf8(bytes, encoding));
}

// A string of one tab stands for the same text as the track before.
bool IsRepeatMark(const std::string& bytes) { return bytes == "\t" || bytes == "\t\t"; }

std::string* TrackField(CdTextTrack& track, int type)
{
    switch (type) {
    case PACK_TITLE: return &track.title;
    case PACK_PERFORMER: return &track.performer;
    case PACK_SONGWRITER: return &track.songwriter;
    case PACK_COMPOSER: return &track.composer;
    case PACK_UPC_ISRC: return &track.isrc;
    default: return nullptr;
    }
}

void Store(CdTextInfo* info, int type, size_t index, const std::string& bytes, std::string_view encoding)
{
    const std::string value = Clean(bytes, encoding);
    if (index == 0) {
        if (type == PACK_TITLE)
            info->album = value;
        else if (type == PACK_PERFORMER)
            info->artist = value;
        else if (type == PACK_UPC_ISRC)
            info->upc = value;
        return;
    }
    if (index > info->tracks.size())
        return;
    std::string* field = TrackField(info->tracks[index - 1], type);
    if (!field)
        return;
    if (IsRepeatMark(bytes) && index >= 2)
        *field = *TrackField(info->tracks[index - 2], type);
    else
        *field = value;
}

void StoreGenre(CdTextInfo* info, const std::string& data, std::string_view encoding)
{
    if (data.size() <= GENRE_CODE_BYTES)
        return;
    std::string text = data.substr(GENRE_CODE_BYTES);
    text = text.substr(0, text.find('\0'));
    info->genre = Clean(text, encoding);
}

// Which packs can be trusted: a drive that hands the CRC on lets every
// damaged pack be found; one that zeroes it gives no pack whose CRC holds,
// and then every pack is taken as it came.
std::vector<bool> UsablePacks(const std::vector<CdTextPack>& packs)
{
    std::vector<bool> usable(packs.size(), true);
    const bool checkable = std::any_of(packs.begin(), packs.end(), HasValidCdTextCrc);
    if (checkable) {
        for (size_t i = 0; i < packs.size(); ++i)
            usable[i] = HasValidCdTextCrc(packs[i]);
    }
    return usable;
}

std::array<int, MAX_BLOCKS> CharacterCodes(const std::vector<CdTextPack>& packs, const std::vector<bool>& usable)
{
    std::array<int, MAX_BLOCKS> codes;
    codes.fill(CHARACTER_CODE_UNKNOWN);
    for (size_t i = 0; i < packs.size(); ++i) {
        const CdTextPack& pack = packs[i];
        if (usable[i] && pack[0] == 0x8F && (pack[1] & PACK_TRACK_NUMBER) == 0)
            codes[static_cast<size_t>(BlockOf(pack))] = pack[PACK_DATA_OFFSET];
    }
    return codes;
}

} // namespace

bool DecodeCdText(const std::vector<CdTextPack>& packs, size_t trackCount, CdTextInfo* info)
{
    *info = CdTextInfo();
    info->tracks.resize(trackCount);
    if (packs.empty())
        return false;
    const std::vector<bool> usable = UsablePacks(packs);
    const std::array<int, MAX_BLOCKS> codes = CharacterCodes(packs, usable);
    int runType = -1, runBlock = -1;
    std::string_view encoding;
    std::string buffer;
    size_t index = 0;
    bool runDamaged = false;   // a pack of this run was dropped
    bool resync = false;       // the next pack's header says where its strings start
    bool secondZero = false;   // a double-byte terminator's second zero may follow
    auto endRun = [&]() {
        if (runType == PACK_GENRE && !runDamaged && !encoding.empty())
            StoreGenre(info, buffer, encoding);
    };
    for (size_t p = 0; p < packs.size(); ++p) {
        const CdTextPack& pack = packs[p];
        const int type = pack[0];
        if (type < 0x80 || type > 0x8F) {
            endRun();
            return false;
        }
        if (!usable[p]) {
            // Its bytes are lost: the string it held is dropped whole.
            buffer.clear();
            runDamaged = resync = true;
            continue;
        }
        const int block = BlockOf(pack);
        if (type != runType || block != runBlock) {
            endRun();
            runType = type;
            runBlock = block;
            encoding = EncodingOf(codes[static_cast<size_t>(block)]);
            buffer.clear();
            index = 0;
            runDamaged = secondZero = false;
        }
        if (encoding.empty())
            continue; // a character set we cannot read
        const uint8_t* data = pack.data() + PACK_DATA_OFFSET;
        if (IsCDTextBinaryPack(NormalizeCDTextPackType(type))) {
            if (buffer.size() + PACK_DATA_BYTES <= MAX_CD_TEXT_RUN_BYTES)
                buffer.append(reinterpret_cast<const char*>(data), PACK_DATA_BYTES);
            continue;
        }
        size_t j = 0;
        if (resync) {
            // The first string of this pack belongs to track (byte 1); when
            // it began in a dropped pack, its rest here is passed over.
            resync = secondZero = false;
            buffer.clear();
            index = pack[1] & PACK_TRACK_NUMBER;
            if (pack[3] & PACK_CHARACTER_POSITION) {
                while (j < PACK_DATA_BYTES && data[j] != 0)
                    ++j;
                if (j == PACK_DATA_BYTES) {
                    resync = true; // the damaged string goes on in the next pack
                    continue;
                }
                ++index;
                ++j;
                secondZero = (pack[3] & PACK_DOUBLE_BYTE) != 0;
            }
        } else if (!buffer.empty() && (pack[3] & PACK_CHARACTER_POSITION) == 0 &&
                 (pack[1] & PACK_TRACK_NUMBER) > index) {
            // The header starts a later string here although the one before
            // had no terminator: that string ends where its pack did.
            Store(info, type, index, buffer, encoding);
            buffer.clear();
            index = pack[1] & PACK_TRACK_NUMBER;
        }
        const bool doubleByte = pack[3] & PACK_DOUBLE_BYTE;
        for (; j < PACK_DATA_BYTES && index <= trackCount; ++j) {
            if (data[j] == 0 && secondZero) {
                secondZero = false; // the rest of a two-byte terminator
                continue;
            }
            secondZero = false;
            if (data[j] != 0) {
                if (buffer.size() < MAX_CD_TEXT_RUN_BYTES)
                    buffer.push_back(static_cast<char>(data[j]));
                continue;
            }
            Store(info, type, index, buffer, encoding);
            ++index;
            buffer.clear();
            secondZero = doubleByte;
            if (!IsCDTextTextPack(type))
                break; // the rest of the pack is no string
        }
    }
    endRun();
    std::vector<std::string> performers;
    for (const CdTextTrack& track : info->tracks)
        performers.push_back(track.performer);
    ApplyAlbumArtistRule(performers, &info->artist);
    return true;
}

void ApplyAlbumArtistRule(const std::vector<std::string>& performers, std::string* artist)
{
    if (!artist->empty())
        return;
    std::string found;
    for (const std::string& performer : performers) {
        const std::string name = Trim(performer);
        if (name.empty())
            continue;
        if (found.empty())
            found = name;
        else if (name != found) {
            *artist = VARIOUS_ARTISTS;
            return;
        }
    }
    *artist = found;
}

} // namespace orbica::drives
