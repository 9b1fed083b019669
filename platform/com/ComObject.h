// The object model of the in-process servers: an object answers
// QueryInterface for the interfaces it implements; lifetime is shared
// ownership (std::shared_ptr), so no reference counting by hand.
#pragma once

#include <memory>

namespace orbica::com {

enum class InterfaceId {
    Unknown,
    InternetProtocolRoot,
    InternetProtocol,
    InternetProtocolInfo,
    RtfCtl,
};

class ComObject : public std::enable_shared_from_this<ComObject> {
public:
    virtual ~ComObject() = default;
    // The object seen as the interface, or nullptr when it has none such.
    virtual void* QueryInterface(InterfaceId id) = 0;

    template <typename Interface> Interface* As(InterfaceId id) { return static_cast<Interface*>(QueryInterface(id)); }
};

// Makes a new object of one class.
using ClassFactory = std::shared_ptr<ComObject> (*)();

} // namespace orbica::com
