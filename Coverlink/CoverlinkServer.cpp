// The server's entry points: registration of ImgStreamProt and of the
// "orbica" protocol handler in the program's class table, and removal again.
#include "Coverlink/ImgStreamProt.h"
#include "platform/com/ServerExports.h"

namespace {
// An address that is surely in this module (a local symbol is never bound elsewhere).
const char moduleAnchor = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) orbica::com::HRESULT DllRegisterServer()
{
    using namespace orbica;
    com::ClassRegistration registration;
    registration.classId = coverlink::IMG_STREAM_PROT_CLSID;
    registration.description = "ImgStreamProt Class";
    registration.progId = coverlink::IMG_STREAM_PROT_PROGID;
    registration.versionIndependentProgId = coverlink::IMG_STREAM_PROT_VERSION_INDEPENDENT_PROGID;
    registration.serverPath = com::ModulePathOf(&moduleAnchor);
    registration.threadingModel = "Apartment";
    registration.typeLibraryId = coverlink::COVERLINK_TYPELIB_ID;
    registration.factory = &coverlink::ImgStreamProt::CreateObject;
    com::HRESULT result = com::ClassTable::Instance().RegisterClass(registration);
    if (com::Failed(result))
        return result;

    com::ProtocolHandlerRegistration handler;
    handler.scheme = "orbica";
    handler.description = "Orbica Library Pluggable Protocol";
    handler.classId = coverlink::IMG_STREAM_PROT_CLSID;
    return com::ClassTable::Instance().RegisterProtocolHandler(handler);
}

extern "C" __attribute__((visibility("default"))) orbica::com::HRESULT DllUnregisterServer()
{
    using namespace orbica;
    com::ClassTable::Instance().UnregisterProtocolHandler("orbica");
    com::ClassTable::Instance().UnregisterClass(coverlink::IMG_STREAM_PROT_CLSID);
    return com::S_OK;
}

extern "C" __attribute__((visibility("default"))) orbica::com::HRESULT DllGetClassObject(
    const char* classId, orbica::com::ClassFactory* factory)
{
    using namespace orbica;
    return com::ServeClassObject(classId, coverlink::IMG_STREAM_PROT_CLSID,
                                 &coverlink::ImgStreamProt::CreateObject, factory);
}
