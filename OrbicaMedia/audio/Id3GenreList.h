// The ID3v1 genre list (with the Winamp extensions) and the decoding of
// genre texts of ID3v2 frames, which may refer to the list as "(n)".
#pragma once

#include <string>
#include <string_view>

namespace orbica::media {

constexpr int ID3_GENRE_COUNT = 192;
constexpr int ID3V1_NO_GENRE = 255; // an ID3v1 tag without a genre
inline constexpr const char* GENRE_NOT_SUPPORTED = "not supported";

// The list name of index, or "not supported" outside 0 to 191.
std::string GenreName(int index);
// The same for the genre byte of an ID3v1 tag, where 255 means none ("").
std::string Id3v1GenreName(int index);

// Decodes one genre of a frame text (UTF-8): "(17)" gives "Rock", "17"
// "Rock" (2.4), "(17)Rock" "Rock", "(4)Eurodisco" "Disco Eurodisco", "(RX)" "Remix", "(CR)" "Cover",
// "(17)(18)" "Techno" (a later reference replaces an earlier one), "Rock"
// "Rock", "(200)" "not supported". Blanks at both ends are removed.
std::string DecodeGenreText(std::string_view text);
// A frame text of several genres separated by zeros (2.4): each decoded as
// above, the non-empty ones joined with ", " ("Rock\0Pop" gives "Rock, Pop").
std::string DecodeGenreList(std::string_view text);

} // namespace orbica::media
