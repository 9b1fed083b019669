// The server's entry points: registration of rtfCtl in the program's class
// table, removal again, the class factory and the unload check.
#include "Docforge/CRtfCtl.h"
#include "platform/com/ServerExports.h"

namespace {
// An address that is surely in this module (a local symbol is never bound elsewhere).
const char moduleAnchor = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) orbica::com::HRESULT DllRegisterServer()
{
    using namespace orbica;
    com::ClassRegistration registration;
    registration.classId = docforge::RTF_CTL_CLSID;
    registration.description = docforge::RTF_CTL_DESCRIPTION;
    registration.progId = docforge::RTF_CTL_PROGID;
    registration.versionIndependentProgId = docforge::RTF_CTL_VERSION_INDEPENDENT_PROGID;
    registration.serverPath = com::ModulePathOf(&moduleAnchor);
    registration.threadingModel = "Apartment";
    registration.typeLibraryId = docforge::DOCFORGE_TYPELIB_ID;
    registration.factory = &docforge::CRtfCtl::CreateObject;
    return com::ClassTable::Instance().RegisterClass(registration);
}

extern "C" __attribute__((visibility("default"))) orbica::com::HRESULT DllUnregisterServer()
{
    using namespace orbica;
    com::ClassTable::Instance().UnregisterClass(docforge::RTF_CTL_CLSID);
    return com::S_OK;
}

extern "C" __attribute__((visibility("default"))) orbica::com::HRESULT DllGetClassObject(
    const char* classId, orbica::com::ClassFactory* factory)
{
    using namespace orbica;
    return com::ServeClassObject(classId, docforge::RTF_CTL_CLSID, &docforge::CRtfCtl::CreateObject, factory);
}

extern "C" __attribute__((visibility("default"))) orbica::com::HRESULT DllCanUnloadNow()
{
    using namespace orbica;
    return docforge::CRtfCtl::LiveObjects() == 0 ? com::S_OK : com::S_FALSE;
}
