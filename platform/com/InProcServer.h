// An in-process server loaded by path (dlopen), with its registration entry
// points "DllRegisterServer" and "DllUnregisterServer". The module stays
// loaded while the object lives; objects it registered must not outlive it.
#pragma once

#include "platform/com/ComResult.h"
#include "platform/core/Error.h"

#include <string>

namespace orbica::com {

// The exported entry points' type: HRESULT entry(void).
using ServerEntryPoint = HRESULT (*)();

class InProcServer {
public:
    InProcServer() = default;
    ~InProcServer();
    InProcServer(const InProcServer&) = delete;
    InProcServer& operator=(const InProcServer&) = delete;

    // Loads the module at an absolute path; never searches a library path.
    Error Load(const std::string& path);
    void Unload();
    bool isLoaded() const { return m_handle != nullptr; }
    const std::string& path() const { return m_path; }

    // Calls the named entry point; S_OK when the module has none (the
    // caller decides whether a missing entry point matters: *found tells).
    HRESULT Call(const char* entryPoint, bool* found = nullptr) const;

    HRESULT RegisterServer(bool* found = nullptr) const { return Call("DllRegisterServer", found); }
    HRESULT UnregisterServer(bool* found = nullptr) const { return Call("DllUnregisterServer", found); }

private:
    void* m_handle = nullptr; // dlopen handle
    std::string m_path;       // the loaded module
};

} // namespace orbica::com
