// The xmcd disc record of a CDDB read answer, parsed strictly:
//
//   # xmcd                               first line
//   # Track frame offsets:               then one "#<blanks>NUMBER" line each
//   # Disc length: 2730 seconds
//   # Revision: 3
//   DISCID=020aa801
//   DTITLE=Artist / Title                a key may repeat: the values join
//   DYEAR=1999   DGENRE=Rock
//   TTITLE0=First track                  0-based track numbers
//   EXTD=...  EXTT0=...  PLAYORDER=
//
// Values unescape "\n", "\t" and "\\". Every other line is an error naming
// its line number; counts and lengths are capped.
#pragma once

#include "drives/cddb/CddbTypes.h"
#include "platform/core/Error.h"

#include <string_view>

namespace orbica::drives {

constexpr size_t MAX_XMCD_BYTES = 256 * 1024;
constexpr size_t MAX_XMCD_TRACKS = 99;
constexpr size_t MAX_XMCD_VALUE = 64 * 1024;

bool ParseXmcd(std::string_view text, CddbDiscRecord* record, Error* error);

// "Artist / Title" (a DTITLE, or the title of a query's match) split at its
// first " / ", both sides trimmed; without one the whole text is the title
// and the artist is empty, so that a name such as "AC/DC" stays whole.
void SplitDiscTitle(std::string_view text, std::string* artist, std::string* title);

} // namespace orbica::drives
