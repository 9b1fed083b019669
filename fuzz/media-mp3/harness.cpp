// Fuzz harness of the MP3 reader (MPEG frames, Xing/Info, ID3v1, Lyrics3, ID3v2).
#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/audio/AudioSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orbica::media::MemoryAudioSource source(data, size);
    CGeneralTagsInfo info;
    info.LoadFromSource(source, CGeneralTagsInfo::TYPE_MP3);
    return 0;
}
