// Lists arbitrary bytes as a zip file (through a scratch file, as the lister
// reads files) and writes the listing as XML.
#include "OrbicaDecomp/CExtract.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchPath()
{
    static const std::string path = "/tmp/orbica-fuzz-decomp-zip-" + std::to_string(getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    ListingDocument document;
    ListContext context;
    context.maxEntries = 10000;
    CExtract::GetDirTree(ScratchPath(), "", ARCHIVE::TYPE_ZIP, &document, &context);
    std::string xml;
    if (document.HasRoot())
        document.SaveXml(xml);
    return 0;
}
