// Fuzz harness of the cabinet lister (the body is in ListFuzzInput.h).
#include "fuzz/decomp-common/ListFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ListContext context;
    ListFuzzInput(data, size, ARCHIVE::TYPE_CABINET, context);
    return 0;
}
