// Fuzz harness of the RAR lister: the input becomes the contents of an
// in-memory file, which the lister walks through the library's front door
// (CExtract::GetDirTree) and the listing is then written out as XML. Any
// crash, sanitizer report or hang is a fault; results are not checked.
#include "OrbicaDecomp/CExtract.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int descriptor = memfd_create("decomp-rar-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    if (descriptor < 0 || ftruncate(descriptor, 0) != 0)
        return 0;
    if (size > 0 && pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    ListingDocument document;
    ListContext context;
    CExtract::GetDirTree(path, "", ARCHIVE::TYPE_RAR, &document, &context);
    std::string xml;
    document.SaveXml(xml);
    return 0;
}
