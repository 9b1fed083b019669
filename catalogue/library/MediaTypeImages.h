// Icons of media types in the 16-pixel media-type strip "MEDIATYPES.PNG".
//
//   index  shows
//   0      the library
//   1      a category
//   2      a data CD (and every code not listed below)
//   3      an audio CD (code 1)
//   4      a CD-Extra (3)
//   5      a DVD (8 to 12)
//   6..11  folders: fixed disk (13), floppy (14), network (16), RAM disk (15),
//          CD-ROM drive (17), other removable drive (18)
#pragma once

namespace orbica {

inline constexpr int LIBRARY_IMAGE_INDEX = 0;
inline constexpr int CATEGORY_IMAGE_INDEX = 1;
inline constexpr int DATA_CD_MEDIA_TYPE = 2;

// The icon index of a media-type code.
int GetMediaTypeImageIndex(unsigned mediaType);

} // namespace orbica
