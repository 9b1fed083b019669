// The cover picture of a library entry: the picture file's bytes in the
// entry's "img" stream and the file's path in the entry's "u" child.
//
// The two change together or not at all: a step that fails puts back what
// the steps before it changed. A file that is not a picture Qt can decode
// is refused before anything is touched. The changes reach the disk with
// the library's next save, like every other change of the library.
#pragma once

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <string>

namespace orbica::shell {

// Largest picture file taken as a cover.
inline constexpr uint64_t MAX_COVER_PICTURE_BYTES = 64ull << 20;

// Stores the picture at picturePath as the cover of entry n in the category
// at path, replacing a cover it had.
Error StoreEntryPicture(library::CLibraryFile& library, const library::CategoryPath& path, uint16_t n,
                        const std::string& picturePath);

// Removes the cover stream of entry n and empties its "u". An entry without
// a cover is no error.
Error RemoveEntryPicture(library::CLibraryFile& library, const library::CategoryPath& path, uint16_t n);

// Whether entry n has a cover stream.
bool HasEntryPicture(const library::CLibraryFile& library, const library::CategoryPath& path, uint16_t n);

// Whether bytes hold a picture Qt can decode (size sane, pixels readable).
bool IsDecodablePicture(const std::string& bytes);

} // namespace orbica::shell
