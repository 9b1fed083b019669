#include "platform/com/ServerExports.h"

#include <dlfcn.h>

namespace orbica::com {

std::string ModulePathOf(const void* addressInModule)
{
    Dl_info info {};
    if (::dladdr(addressInModule, &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

HRESULT ServeClassObject(const char* requested, const std::string& classId, ClassFactory classFactory,
                         ClassFactory* factory)
{
    if (!factory)
        return E_INVALIDARG;
    *factory = nullptr;
    if (!requested || classId != requested)
        return CLASS_E_CLASSNOTAVAILABLE;
    *factory = classFactory;
    return S_OK;
}

} // namespace orbica::com
