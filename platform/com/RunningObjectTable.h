// Objects the program lends to in-process servers under an opaque token
// instead of an address: the open library registers its stream source while
// it is open, and "orbica:" URLs name it by that token. A token that is not
// registered (forged, stale, from another run) finds nothing.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbica::com {

// Reads whole streams of an open library for the URL protocol.
class ILibraryStreamSource {
public:
    virtual ~ILibraryStreamSource() = default;
    // The bytes of the stream name directly under the library's root;
    // refuses streams larger than maxBytes.
    virtual Error ReadStream(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes) = 0;
};

class RunningObjectTable {
public:
    static RunningObjectTable& Instance();

    // Registers source and returns its new token: 32 hexadecimal digits from
    // the system's random source.
    std::string Register(std::shared_ptr<ILibraryStreamSource> source);
    void Revoke(const std::string& token);
    // The source registered under token, or nullptr.
    std::shared_ptr<ILibraryStreamSource> Find(const std::string& token) const;

private:
    RunningObjectTable() = default;
};

} // namespace orbica::com
