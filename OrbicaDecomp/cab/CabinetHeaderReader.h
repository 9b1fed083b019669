// Walks the directory of a Microsoft cabinet ("MSCF") without decompressing
// anything: the header, the folder table and the file entries.
//
// CFHEADER (multi-byte numbers little-endian):
//
//   offset size field
//   0      4    "MSCF"
//   4      4    reserved
//   8      4    cbCabinet, the cabinet's size
//   12     4    reserved
//   16     4    coffFiles, offset of the first CFFILE
//   20     4    reserved
//   24     1    versionMinor (3)
//   25     1    versionMajor (1)
//   26     2    cFolders
//   28     2    cFiles
//   30     2    flags: 0x1 a previous cabinet, 0x2 a next cabinet, 0x4 reserve fields
//   32     2    setID
//   34     2    iCabinet, number of this cabinet in its set
//   36     2    cbCFHeader   (flag 0x4) size of the header's reserved area
//   38     1    cbCFFolder   (flag 0x4) reserved bytes per CFFOLDER
//   39     1    cbCFData     (flag 0x4) reserved bytes per CFDATA
//   ...         the header's reserved area, then (flag 0x1) the previous
//               cabinet's and disk's names, (flag 0x2) the next ones', each
//               zero-terminated; then cFolders CFFOLDER entries of 8 +
//               cbCFFolder bytes
//
// CFFILE, cFiles entries from coffFiles on:
//
//   0      4    cbFile, uncompressed size
//   4      4    uoffFolderStart
//   8      2    iFolder: a folder index, or 0xFFFD continued from the previous
//                cabinet, 0xFFFE continued in the next, 0xFFFF both
//   10     2    MS-DOS date
//   12     2    MS-DOS time
//   14     2    attributes; 0x80: the name is UTF-8
//   16     ...  name, zero-terminated, at most 256 bytes before the zero
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>

namespace orbica {
class RegularFile;
}

// One CFFILE entry, with what the walk made of its folder index.
struct CabinetFile {
    enum class Notification {
        CopyFile,    // a file of this cabinet (maybe continued in the next)
        PartialFile, // continued from a previous cabinet: listed with that one
    };
    std::string name;        // UTF-8; "\" may separate folders
    uint32_t size = 0;
    uint16_t folder = 0;     // iFolder as stored
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    uint16_t attributes = 0;
    Notification notification = Notification::CopyFile;
};

class CabinetHeaderReader {
public:
    static constexpr uint16_t FOLDER_CONTINUED_FROM_PREVIOUS = 0xFFFD;
    static constexpr uint16_t FOLDER_CONTINUED_TO_NEXT = 0xFFFE;
    static constexpr uint16_t FOLDER_CONTINUED_BOTH = 0xFFFF;
    static constexpr uint16_t NAME_IS_UTF8 = 0x80;
    static constexpr size_t MAX_NAME_BYTES = 256;

    explicit CabinetHeaderReader(const orbica::RegularFile& file);

    // Checks the header and the folder table: NotThisFormat without the
    // signature, Unsupported for another major version, Corrupt or
    // Truncated for a damaged header.
    orbica::Error Open();
    uint16_t FileCount() const { return m_fileCount; }
    uint16_t FolderCount() const { return m_folderCount; }
    uint16_t Flags() const { return m_flags; }

    // The next CFFILE entry; false at the end (error() Ok) or at a damaged
    // entry (error() set).
    bool ReadNextFile(CabinetFile& file);
    const orbica::Error& LastError() const { return m_error; }

private:
    const orbica::RegularFile& m_file;
    uint16_t m_folderCount = 0;
    uint16_t m_fileCount = 0;
    uint16_t m_flags = 0;
    uint16_t m_filesRead = 0;
    uint64_t m_position = 0; // next CFFILE
    orbica::Error m_error;
};
