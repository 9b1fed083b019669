// One file or folder header of a RAR archive, as the header readers hand it
// to ListRar. Both RAR 1.5-4.x and RAR 5 headers map onto it.
#pragma once

#include <cstdint>
#include <string>

struct RarEntry {
    std::string name;        // UTF-8, components separated by "\"
    uint64_t size = 0;       // unpacked size in bytes
    uint64_t packedSize = 0; // bytes of data that follow the header
    uint32_t dosTime = 0;    // RAR 4: MS-DOS date (high 16 bits) and time (low 16 bits); 0 when absent
    int64_t unixTime = -1;   // RAR 5: modification time in seconds since 1970; -1 when absent
    uint32_t attributes = 0; // host attributes (Windows attribute bits or a Unix mode)
    uint32_t crc = 0;        // CRC-32 of the unpacked data; 0 when absent
    uint8_t hostOs = 0;      // RAR 4: 0 MS-DOS, 1 OS/2, 2 Win32, 3 Unix, 4 Mac, 5 BeOS; RAR 5: 0 Windows, 1 Unix
    bool directory = false;  // the format's own folder flag (never guessed from Unix mode bits)
};

// What reading the next header gave.
enum class RarReadStatus {
    Entry,  // a file or folder header was read into the entry
    End,    // the archive ended cleanly (end block or end of file at a block boundary)
    Failed, // bad data, truncation, encrypted headers or an I/O error; see the reader's error
};
