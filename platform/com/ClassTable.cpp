#include "platform/com/ClassTable.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace orbica::com {

namespace {

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

struct ClassTable::State {
    mutable std::mutex mutex;
    std::map<std::string, ClassRegistration> classes;            // by lower-cased class id
    std::map<std::string, ProtocolHandlerRegistration> handlers; // by lower-cased scheme
};

ClassTable& ClassTable::Instance()
{
    static ClassTable table;
    return table;
}

ClassTable::State& ClassTable::state() const
{
    static State shared;
    return shared;
}

HRESULT ClassTable::RegisterClass(const ClassRegistration& registration)
{
    if (registration.classId.empty() || registration.factory == nullptr)
        return E_INVALIDARG;
    std::lock_guard lock(state().mutex);
    state().classes[LowerAscii(registration.classId)] = registration;
    return S_OK;
}

HRESULT ClassTable::UnregisterClass(const std::string& classId)
{
    std::lock_guard lock(state().mutex);
    return state().classes.erase(LowerAscii(classId)) ? S_OK : S_FALSE;
}

HRESULT ClassTable::RegisterProtocolHandler(const ProtocolHandlerRegistration& registration)
{
    if (registration.scheme.empty() || registration.classId.empty())
        return E_INVALIDARG;
    std::lock_guard lock(state().mutex);
    state().handlers[LowerAscii(registration.scheme)] = registration; // replaces an earlier one
    return S_OK;
}

HRESULT ClassTable::UnregisterProtocolHandler(const std::string& scheme)
{
    std::lock_guard lock(state().mutex);
    return state().handlers.erase(LowerAscii(scheme)) ? S_OK : S_FALSE;
}

std::optional<ClassRegistration> ClassTable::FindClass(const std::string& classIdOrProgId) const
{
    std::lock_guard lock(state().mutex);
    auto found = state().classes.find(LowerAscii(classIdOrProgId));
    if (found != state().classes.end())
        return found->second;
    for (const auto& [key, registration] : state().classes) {
        if (registration.progId == classIdOrProgId || registration.versionIndependentProgId == classIdOrProgId)
            return registration;
    }
    return std::nullopt;
}

std::optional<ProtocolHandlerRegistration> ClassTable::FindProtocolHandler(const std::string& scheme) const
{
    std::lock_guard lock(state().mutex);
    auto found = state().handlers.find(LowerAscii(scheme));
    if (found == state().handlers.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<ComObject> ClassTable::CreateInstance(const std::string& classIdOrProgId, HRESULT* result) const
{
    std::optional<ClassRegistration> registration = FindClass(classIdOrProgId);
    if (!registration) {
        if (result)
            *result = REGDB_E_CLASSNOTREG;
        return nullptr;
    }
    std::shared_ptr<ComObject> object = registration->factory();
    if (result)
        *result = object ? S_OK : E_OUTOFMEMORY;
    return object;
}

std::shared_ptr<ComObject> ClassTable::CreateProtocolHandler(const std::string& scheme, HRESULT* result) const
{
    std::optional<ProtocolHandlerRegistration> handler = FindProtocolHandler(scheme);
    if (!handler) {
        if (result)
            *result = REGDB_E_CLASSNOTREG;
        return nullptr;
    }
    return CreateInstance(handler->classId, result);
}

std::vector<ClassRegistration> ClassTable::Classes() const
{
    std::lock_guard lock(state().mutex);
    std::vector<ClassRegistration> all;
    for (const auto& [key, registration] : state().classes)
        all.push_back(registration);
    return all;
}

} // namespace orbica::com
