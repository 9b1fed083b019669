// Small types shared by the compound-file classes.
#pragma once

#include <cstdint>
#include <string>

namespace orbica::storage {

enum class OpenMode {
    ReadOnly,  // reading only; writes fail with AccessDenied
    ReadWrite, // reading and writing
};

enum class ElementKind {
    Stream,
    Storage,
};

// One element of a storage, as listed.
struct ElementInfo {
    std::string name;                  // UTF-8
    ElementKind kind = ElementKind::Stream;
    uint64_t size = 0;                 // bytes of a stream; 0 for a storage
};

// An element name holds at most this many UTF-16 code units.
constexpr size_t MAX_ELEMENT_NAME_UNITS = 31;

} // namespace orbica::storage
