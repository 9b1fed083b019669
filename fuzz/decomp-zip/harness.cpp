// Fuzz harness of the zip lister (the body is in ListFuzzInput.h).
#include "fuzz/decomp-common/ListFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ListContext context;
    context.maxEntries = 10000;
    ListFuzzInput(data, size, ARCHIVE::TYPE_ZIP, context);
    return 0;
}
