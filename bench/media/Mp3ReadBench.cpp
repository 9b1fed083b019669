// Reads every file named on standard input (one path a line) with
// CGeneralTagsInfo::loadInfo as MP3 and prints how many were read and a
// checksum of the values, so that the work cannot be skipped.
#include "OrbicaMedia/CGeneralTagsInfo.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    std::string path;
    uint64_t files = 0;
    uint64_t read = 0;
    uint64_t checksum = 0;
    CGeneralTagsInfo info;
    while (std::getline(std::cin, path)) {
        ++files;
        if (!info.loadInfo(path.c_str(), CGeneralTagsInfo::TYPE_MP3))
            continue;
        ++read;
        checksum += static_cast<uint64_t>(info.sampleRate) + static_cast<uint64_t>(info.track) +
                    info.title.str().size() + info.artist.str().size() + info.bitrate.str().size() +
                    info.length.str().size();
    }
    std::printf("%llu files, %llu read, checksum %llu\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(read), static_cast<unsigned long long>(checksum));
    return 0;
}
