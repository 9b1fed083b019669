// Lists arbitrary bytes as a gzip/tar file (through an in-memory file, see
// ListFuzzInput.h) and, in memory, walks them as tar records in pieces of odd
// sizes.
#include "fuzz/decomp-common/ListFuzzInput.h"
#include "OrbicaDecomp/tar/CTarWalker.h"
#include "OrbicaDecomp/ListingXml.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ListContext context;
    context.maxDecodedBytes = 16 << 20;
    context.maxEntries = 10000;
    if (!ListFuzzInput(data, size, ARCHIVE::TYPE_GZIP_TAR, context))
        return 0;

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
    (void)WriteListingXml(walked, xml);
    return 0;
}
