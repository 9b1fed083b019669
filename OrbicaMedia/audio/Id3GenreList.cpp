#include "OrbicaMedia/audio/Id3GenreList.h"

#include "platform/text/CaseFold.h"

#include <cstdint>

namespace orbica::media {

namespace {

// Spelled as the list has always spelled them ("Psychadelic", "Bebob").
constexpr const char* GENRES[ID3_GENRE_COUNT] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk",
    "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk",
    "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    // Winamp extensions
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock",
    "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
    "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "Acapella", "Euro-House", "Dance Hall",
    // Later Winamp extensions (5.0 and after)
    "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Afro-Punk", "Polsk Punk",
    "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop", "Abstract", "Art Rock",
    "Baroque", "Bhangra", "Big Beat", "Breakbeat", "Chillout", "Downtempo", "Dub", "EBM", "Eclectic", "Electro",
    "Electroclash", "Emo", "Experimental", "Garage", "Global", "IDM", "Illbient", "Industro-Goth", "Jam Band",
    "Krautrock", "Leftfield", "Lounge", "Math Rock", "New Romantic", "Nu-Breakz", "Post-Punk", "Post-Rock",
    "Psytrance", "Shoegaze", "Space Rock", "Trop Rock", "World Music", "Neoclassical", "Audiobook",
    "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie Rock", "G-Funk", "Dubstep", "Garage Rock",
    "Psybient",
};
static_assert(sizeof GENRES / sizeof GENRES[0] == ID3_GENRE_COUNT);

std::string Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

// The value of the reference inside "(...)".
std::string ReferenceValue(std::string_view inside)
{
    if (inside == "RX")
        return "Remix";
    if (inside == "CR")
        return "Cover";
    // Leading decimal number, as a C library conversion reads it.
    size_t i = 0;
    while (i < inside.size() && (inside[i] == ' ' || inside[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < inside.size() && (inside[i] == '-' || inside[i] == '+'))
        negative = inside[i++] == '-';
    int64_t value = 0;
    for (; i < inside.size() && inside[i] >= '0' && inside[i] <= '9'; ++i) {
        if (value < 1000000)
            value = value * 10 + (inside[i] - '0');
    }
    if (negative)
        value = -value;
    if (value == 0 && (inside.empty() || inside[0] != '0'))
        return "(" + std::string(inside) + ")";
    if (value < 0 || value >= ID3_GENRE_COUNT)
        return GENRE_NOT_SUPPORTED;
    return GENRES[value];
}

} // namespace

std::string GenreName(int index)
{
    if (index < 0 || index >= ID3_GENRE_COUNT)
        return GENRE_NOT_SUPPORTED;
    return GENRES[index];
}

std::string Id3v1GenreName(int index)
{
    return index == ID3V1_NO_GENRE ? std::string() : GenreName(index);
}

std::string DecodeGenreList(std::string_view text)
{
    std::string result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string element = DecodeGenreText(text.substr(start, end - start));
        if (!element.empty()) {
            if (!result.empty())
                result += ", ";
            result += element;
        }
        start = end + 1;
    }
    return result;
}

std::string DecodeGenreText(std::string_view text)
{
    // A bare number (2.4 writes references so) names a list entry.
    const std::string trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.size() <= 3 &&
        trimmed.find_first_not_of("0123456789") == std::string::npos) {
        const int index = std::stoi(trimmed);
        if (index < ID3_GENRE_COUNT)
            return GENRES[index];
    }
    std::string result;
    size_t position = 0;
    while (position < text.size()) {
        size_t open = text.find('(', position);
        if (open == std::string_view::npos) {
            // "(17)Rock": 2.3 writers repeat the name after its number; a
            // refinement of its own ("(4)Eurodisco") stays.
            if (!orbica::text::AsciiEqualsNoCase(Trim(text.substr(position)), Trim(result))) {
                result += ' ';
                result += text.substr(position);
            }
            break;
        }
        size_t close = text.find(')', open);
        if (close == std::string_view::npos) {
            result += ' ';
            result += text.substr(open);
            break;
        }
        result = ReferenceValue(text.substr(open + 1, close - open - 1));
        position = close + 1;
    }
    return Trim(result);
}

} // namespace orbica::media
