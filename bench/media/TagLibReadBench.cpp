// The peer of Mp3ReadBench: TagLib reads the tags and the audio properties
// (bit rate, sample rate, channels, length) of every file named on standard
// input.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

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
    while (std::getline(std::cin, path)) {
        ++files;
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
        if (file.isNull() || !file.tag() || !file.audioProperties())
            continue;
        ++read;
        const TagLib::AudioProperties* properties = file.audioProperties();
        checksum += static_cast<uint64_t>(properties->sampleRate()) + file.tag()->track() +
                    file.tag()->title().to8Bit(true).size() + file.tag()->artist().to8Bit(true).size() +
                    static_cast<uint64_t>(properties->bitrate()) + static_cast<uint64_t>(properties->lengthInSeconds());
    }
    std::printf("%llu files, %llu read, checksum %llu\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(read), static_cast<unsigned long long>(checksum));
    return 0;
}
