// Element names of an archive listing and the archive type codes.
//
// A listing is a small XML document whose element names are one letter each.
// Every part of the library, and every reader of stored listings in the
// program, takes the names from ARCHIVE::SimpleXSDNames by index:
//
//   index name  role
//   0     "a"   root element
//   1     "b"   archive path (child of the root, after the entries)
//   2     "c"   archive comment (child of the root, before the entries)
//   3     "d"   folder
//   4     "e"   file
//   5     "f"   name of a folder or file (first child)
//   6     "g"   time: low 32 bits of a time_t, "%X" (fourth child)
//   7     "h"   size, decimal (second child)
//   8     "i"   packed size, decimal, "-1" when unknown (third child)
//   9     "j"   comment of a folder or file (fifth child, only when not empty)
//   10    "k"   CRC, "%X" (last child, only when not 0)
//   11    "l"   reserved; never written
#pragma once

#include <cstddef>
#include <cstdint>

namespace ARCHIVE {

constexpr size_t SIMPLE_XSD_NAME_COUNT = 12;
extern const char* const SimpleXSDNames[SIMPLE_XSD_NAME_COUNT];

// Indexes into SimpleXSDNames.
enum SimpleXSDName : uint8_t {
    NAME_ROOT = 0,
    NAME_ARCHIVE_PATH = 1,
    NAME_ARCHIVE_COMMENT = 2,
    NAME_FOLDER = 3,
    NAME_FILE = 4,
    NAME_ENTRY_NAME = 5,
    NAME_TIME = 6,
    NAME_SIZE = 7,
    NAME_PACKED_SIZE = 8,
    NAME_ENTRY_COMMENT = 9,
    NAME_CRC = 10,
    NAME_RESERVED = 11,
};

// Archive type codes, the type argument of CExtract::GetDirTree and
// CExtract::WriteDecompressedArchive2Stream.
constexpr uint8_t TYPE_CABINET = 0;
constexpr uint8_t TYPE_ZIP = 1;
constexpr uint8_t TYPE_RAR = 2;
constexpr uint8_t TYPE_GZIP_TAR = 3; // gzip-compressed tar, plain tar, or tar deflated as a zip's first member
constexpr uint8_t TYPE_ARJ = 4;
constexpr uint8_t TYPE_ACE = 5;
constexpr uint8_t TYPE_LHA = 6;
constexpr uint8_t TYPE_UNKNOWN = 255; // every lister in turn (0, 1, 2, 3, 4, 5, 6) until one succeeds

// The type the scanner gives a lower-case extension (without the dot):
// "zip", "jar" -> TYPE_ZIP, "tgz", "tar", "gz" -> TYPE_GZIP_TAR, ...
// Returns false when the extension is not an archive extension.
bool ArchiveTypeForExtension(const char* extension, uint8_t& type);

} // namespace ARCHIVE
