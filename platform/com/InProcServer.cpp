#include "platform/com/InProcServer.h"

#include <dlfcn.h>

namespace orbica::com {

InProcServer::~InProcServer() { Unload(); }

Error InProcServer::Load(const std::string& path)
{
    Unload();
    if (path.empty() || path[0] != '/')
        return Error(ErrorCode::InvalidArgument, "server path must be absolute: " + path);
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return Error(ErrorCode::NotFound, reason ? reason : ("cannot load " + path));
    }
    m_handle = handle;
    m_path = path;
    return {};
}

void InProcServer::Unload()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

HRESULT InProcServer::Call(const char* entryPoint, bool* found) const
{
    if (found)
        *found = false;
    if (!m_handle)
        return E_FAIL;
    void* symbol = ::dlsym(m_handle, entryPoint);
    if (!symbol)
        return S_OK;
    if (found)
        *found = true;
    auto function = reinterpret_cast<ServerEntryPoint>(symbol);
    return function();
}

} // namespace orbica::com
