// The ID3v1 genre list (with the Winamp extensions) and the decoding of
// genre texts of ID3v2 frames, which may refer to the list as "(n)".
#pragma once

#include <string>
#include <string_view>

namespace orbica::media {

constexpr int ID3_GENRE_COUNT = 126;
inline constexpr const char* GENRE_NOT_SUPPORTED = "not supported";

// The list name of index, or "not supported" outside 0 to 125.
std::string GenreName(int index);

// Decodes a genre frame text (UTF-8, internal zeros already blanks):
// "(17)" gives "Rock", "(17)Rock" "Rock Rock", "(RX)" "(RX)", "(17)(18)"
// "Techno" (a later reference replaces an earlier one), "Rock" "Rock",
// "(200)" "not supported". Blanks at both ends are removed.
std::string DecodeGenreText(std::string_view text);

} // namespace orbica::media
