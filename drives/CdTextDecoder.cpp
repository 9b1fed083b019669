#include "drives/CdTextDecoder.h"

#include "platform/text/CodePage.h"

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

std::string Clean(const std::string& bytes)
{
    return Trim(text::AnsiToUtf8(bytes));
}

void Store(CdTextInfo* info, int type, size_t index, const std::string& bytes)
{
    const std::string value = Clean(bytes);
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
    CdTextTrack& track = info->tracks[index - 1];
    switch (type) {
    case PACK_TITLE: track.title = value; break;
    case PACK_PERFORMER: track.performer = value; break;
    case PACK_SONGWRITER: track.songwriter = value; break;
    case PACK_COMPOSER: track.composer = value; break;
    case PACK_UPC_ISRC: track.isrc = value; break;
    default: break;
    }
}

void StoreGenre(CdTextInfo* info, const std::string& data)
{
    if (data.size() <= GENRE_CODE_BYTES)
        return;
    std::string text = data.substr(GENRE_CODE_BYTES);
    text = text.substr(0, text.find('\0'));
    info->genre = Clean(text);
}

} // namespace

bool DecodeCdText(const std::vector<CdTextPack>& packs, size_t trackCount, CdTextInfo* info)
{
    *info = CdTextInfo();
    info->tracks.resize(trackCount);
    if (packs.empty())
        return false;
    int runType = -1, runBlock = -1;
    std::string buffer;
    size_t index = 0;
    for (const CdTextPack& pack : packs) {
        const int type = pack[0];
        const int block = pack[3] >> 4 & 0x07;
        if (type != runType || block != runBlock) {
            if (runType == PACK_GENRE)
                StoreGenre(info, buffer);
            runType = type;
            runBlock = block;
            buffer.clear();
            index = 0;
        }
        if (type < 0x80 || type > 0x8F)
            return false;
        const uint8_t* data = pack.data() + PACK_DATA_OFFSET;
        if (IsCDTextBinaryPack(NormalizeCDTextPackType(type))) {
            if (buffer.size() + PACK_DATA_BYTES <= MAX_CD_TEXT_RUN_BYTES)
                buffer.append(reinterpret_cast<const char*>(data), PACK_DATA_BYTES);
            continue;
        }
        for (size_t j = 0; j < PACK_DATA_BYTES && index <= trackCount; ++j) {
            if (data[j] != 0) {
                if (buffer.size() < MAX_CD_TEXT_RUN_BYTES)
                    buffer.push_back(static_cast<char>(data[j]));
                continue;
            }
            Store(info, type, index, buffer);
            ++index;
            buffer.clear();
            if (!IsCDTextTextPack(type))
                break; // the rest of the pack is no string
        }
    }
    if (runType == PACK_GENRE)
        StoreGenre(info, buffer);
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
