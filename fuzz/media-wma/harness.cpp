// Fuzz harness of the ASF/WMA reader (header objects).
#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/audio/AudioSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orbica::media::MemoryAudioSource source(data, size);
    CGeneralTagsInfo info;
    info.LoadFromSource(source, CGeneralTagsInfo::TYPE_WMA);
    return 0;
}
