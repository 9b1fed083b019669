// Fuzz harness: the HTML page reader over a file holding the input.
#include "OrbicaMedia/CHTMLExtract.h"
#include "../media-documents/TemporaryInputFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = orbica::fuzzing::WriteTemporaryInput(data, size, ".htm");
    for (int scratchBytes : {4096, 33}) {
        char scratch[4096];
        CHTMLExtract page(path.c_str(), scratch, scratchBytes, "htm");
        page.getHtmlInfo();
    }
    return 0;
}
