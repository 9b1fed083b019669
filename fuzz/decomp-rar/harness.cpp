// Fuzz harness of the RAR lister (the body is in ListFuzzInput.h).
#include "fuzz/decomp-common/ListFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ListContext context;
    ListFuzzInput(data, size, ARCHIVE::TYPE_RAR, context);
    return 0;
}
