// Lists arbitrary bytes as a gzip/tar file (through a scratch file) and, in
// memory, walks them as tar records in pieces of odd sizes.
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/tar/CTarWalker.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchPath()
{
    static const std::string path = "/tmp/orbica-fuzz-decomp-tgz-" + std::to_string(getpid());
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
    ListContext context;
    context.maxDecodedBytes = 16 << 20;
    context.maxEntries = 10000;
    ListingDocument document;
    CExtract::GetDirTree(ScratchPath(), "", ARCHIVE::TYPE_GZIP_TAR, &document, &context);

    ListingDocument walked;
    walked.EnsureRoot();
    CTarWalker walker(walked, context);
    size_t offset = 0;
    for (size_t piece = 1; offset < size; piece = piece * 3 + 1) {
        const size_t length = std::min(piece, size - offset);
        if (!walker.WalkTarRecords(data + offset, length))
            break;
        offset += length;
    }
    std::string xml;
    walked.SaveXml(xml);
    return 0;
}
