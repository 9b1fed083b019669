// Exports DllGetVersion reporting version 3.14, for GetDllVersion's test.
#include "catalogue/FileHelpers.h"

extern "C" __attribute__((visibility("default"))) int32_t DllGetVersion(DllVersionInfo* info)
{
    if (!info || info->size != sizeof(DllVersionInfo))
        return -1;
    info->majorVersion = 3;
    info->minorVersion = 14;
    return 0;
}
