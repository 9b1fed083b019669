// The process-wide table of registered classes and URL protocol handlers,
// the counterpart of the system registry for our in-process servers.
// Servers fill it from their registration entry point; the program creates
// objects by class id or ProgID. Thread-safe.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ComResult.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orbica::com {

struct ClassRegistration {
    std::string classId;               // "{FECF9894-...}"
    std::string description;           // "ImgStreamProt Class"
    std::string progId;                // "Coverlink.ImgStreamProt.1"
    std::string versionIndependentProgId; // "Coverlink.ImgStreamProt"
    std::string serverPath;            // the module that serves the class
    std::string threadingModel;        // "Apartment"
    std::string typeLibraryId;         // "{4CB22B54-...}", may be empty
    ClassFactory factory = nullptr;    // makes one object
};

struct ProtocolHandlerRegistration {
    std::string scheme;      // "orbica"
    std::string description; // "Orbica Library Pluggable Protocol"
    std::string classId;     // the class that serves the scheme
};

class ClassTable {
public:
    static ClassTable& Instance();

    HRESULT RegisterClass(const ClassRegistration& registration);
    HRESULT UnregisterClass(const std::string& classId);
    HRESULT RegisterProtocolHandler(const ProtocolHandlerRegistration& registration);
    HRESULT UnregisterProtocolHandler(const std::string& scheme);

    std::optional<ClassRegistration> FindClass(const std::string& classIdOrProgId) const;
    std::optional<ProtocolHandlerRegistration> FindProtocolHandler(const std::string& scheme) const;

    // A new object of the class; nullptr with the reason in *result.
    std::shared_ptr<ComObject> CreateInstance(const std::string& classIdOrProgId, HRESULT* result = nullptr) const;
    // A new object of the class that serves scheme (case-insensitive).
    std::shared_ptr<ComObject> CreateProtocolHandler(const std::string& scheme, HRESULT* result = nullptr) const;

    std::vector<ClassRegistration> Classes() const;

private:
    ClassTable() = default;
    struct State;
    State& state() const;
};

} // namespace orbica::com
