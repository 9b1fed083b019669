// Fuzz harness of the LHA lister (the body is in ListFuzzInput.h).
#include "fuzz/decomp-common/ListFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ListContext context;
    ListFuzzInput(data, size, ARCHIVE::TYPE_LHA, context);
    return 0;
}
