// Fuzz harness: the property-set stream parser over the raw bytes, and the
// Office/RTF reader over a file holding the input (compound file or RTF).
#include "OrbicaMedia/COfficeExtract.h"
#include "platform/propset/PropertySetStream.h"
#include "../media-documents/TemporaryInputFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orbica::propset::PropertySetStream stream;
    (void)stream.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string& path = orbica::fuzzing::WriteTemporaryInput(data, size, ".doc");
    for (int scratchBytes : {4096, 64}) {
        char scratch[4096];
        COfficeExtract office(path.c_str(), scratch, scratchBytes);
        office.getOfficefileInfo();
    }
    return 0;
}
