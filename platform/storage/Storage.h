// A handle to a storage (a folder) inside an open compound file; the root
// storage comes from CompoundFile::root(). Handles are cheap values; a
// default-constructed one is empty and every operation on it fails.
//
// Element names are UTF-8 here and UTF-16 in the file, 1 to 31 UTF-16 units,
// without "/", "\", ":" or "!". Names are compared as the format does: without
// regard to letter case (both sides upper-cased), so "Categories" finds
// "categories" and two names that differ only in case cannot live side by side.
#pragma once

#include "platform/core/Error.h"
#include "platform/storage/StorageTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbica::storage {

class StorageStream;

namespace detail {
class CompoundFileState;
}

class Storage {
public:
    Storage() = default;

    bool isValid() const { return m_state != nullptr; }
    // This storage's name ("Root Entry" for the root).
    std::string name() const;

    // The elements directly inside this storage, in the format's name order
    // (shorter names first, then by upper-cased UTF-16 units).
    Error list(std::vector<ElementInfo>& out) const;

    // Looks one element up by name; NotFound when there is none.
    Error stat(const std::string& name, ElementInfo& out) const;
    bool hasElement(const std::string& name) const;

    // Opens an existing stream, positioned at its start. NotFound when missing,
    // InvalidArgument when name is a storage, AccessDenied for ReadWrite in a
    // read-only file. Null on failure.
    std::unique_ptr<StorageStream> openStream(const std::string& name, OpenMode mode,
                                              Error* error = nullptr) const;

    // A new empty stream, read-write; an existing stream of that name is
    // replaced (its old bytes are gone), a storage of that name is refused
    // (AlreadyExists). Null on failure.
    std::unique_ptr<StorageStream> createStream(const std::string& name, Error* error = nullptr);

    // Opens an existing sub-storage; an empty handle on failure.
    Storage openStorage(const std::string& name, Error* error = nullptr) const;

    // A new empty sub-storage; an existing element of that name is replaced.
    Storage createStorage(const std::string& name, Error* error = nullptr);

    // Removes an element (a storage with everything in it). Open handles of
    // what was removed fail from then on (NotFound).
    Error destroyElement(const std::string& name);

    // Renames an element; AlreadyExists when newName is taken by another element.
    Error renameElement(const std::string& oldName, const std::string& newName);

    // Copies the element name (a stream, or a storage with everything in it)
    // into destination, which may belong to another compound file, as
    // newName (name when empty). An element of that name in destination is
    // replaced. Copying an element onto itself or a storage into itself is
    // refused (InvalidArgument).
    Error copyElementTo(const std::string& name, Storage& destination, const std::string& newName = {}) const;

private:
    friend class CompoundFile;
    friend class detail::CompoundFileState;
    Storage(std::shared_ptr<detail::CompoundFileState> state, uint32_t entry, uint64_t generation)
        : m_state(std::move(state)), m_entry(entry), m_generation(generation) {}

    std::shared_ptr<detail::CompoundFileState> m_state; // the open file, null when empty
    uint32_t m_entry = 0;                                // directory entry of this storage
    uint64_t m_generation = 0;                           // entry's generation when the handle was made
};

} // namespace orbica::storage
