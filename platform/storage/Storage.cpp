#include "platform/storage/Storage.h"

#include "platform/storage/CompoundFileState.h"
#include "platform/storage/StorageStream.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

namespace orbica::storage {

using detail::CompoundFileState;
using detail::DirectoryEntry;
using detail::NO_ENTRY;

namespace {

constexpr size_t COPY_CHUNK = size_t(1) << 20;
constexpr int MAX_COPY_DEPTH = 256;

Error NoHandle() { return Error(ErrorCode::InvalidArgument, "empty storage handle"); }

Error NoSuchElement(const std::string& name)
{
    return Error(ErrorCode::NotFound, "no element named \"" + name + "\"");
}

template <typename T> T Failed(Error* out, Error error)
{
    if (out)
        *out = std::move(error);
    return T();
}

// Finds name in the storage (lock held); NO_ENTRY when absent.
uint32_t Lookup(const CompoundFileState& state, uint32_t storage, const std::string& name)
{
    std::u16string units;
    if (!ElementName::FromUtf8(name, units))
        return NO_ENTRY;
    return state.findChild(storage, units);
}

ElementInfo InfoOf(const DirectoryEntry& entry)
{
    ElementInfo info;
    info.name = ElementName::ToUtf8(entry.name);
    info.kind = entry.type == detail::ENTRY_STREAM ? ElementKind::Stream : ElementKind::Storage;
    info.size = entry.type == detail::ENTRY_STREAM ? entry.size : 0;
    return info;
}

Error CopyElement(const Storage& source, const std::string& name, Storage& destination, const std::string& target,
                  int depth);

// Makes a new element of type named name in storage (lock held, handle
// checked), replacing an element of that name. A stream may not replace a
// storage (AlreadyExists); a storage replaces anything.
Error CreateReplacing(CompoundFileState& state, uint32_t storage, const std::string& name, uint8_t type, uint32_t& id)
{
    if (Error writeError = state.writableCheck())
        return writeError;
    std::u16string units;
    if (!ElementName::FromUtf8(name, units))
        return Error(ErrorCode::InvalidArgument, "element name is not UTF-8");
    const uint32_t existing = state.findChild(storage, units);
    if (existing != NO_ENTRY) {
        if (type == detail::ENTRY_STREAM && state.entry(existing).type != detail::ENTRY_STREAM)
            return Error(ErrorCode::AlreadyExists, "a storage named \"" + name + "\" exists");
        if (Error destroyError = state.destroyElement(storage, existing))
            return destroyError;
    }
    return state.createElement(storage, units, type, id, existing != NO_ENTRY);
}

} // namespace

std::string Storage::name() const
{
    if (!m_state)
        return {};
    std::shared_lock<std::shared_mutex> lock(m_state->mutex());
    if (m_state->checkEntry(m_entry, m_generation, true))
        return {};
    return ElementName::ToUtf8(m_state->entry(m_entry).name);
}

Error Storage::list(std::vector<ElementInfo>& out) const
{
    out.clear();
    if (!m_state)
        return NoHandle();
    std::shared_lock<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, true))
        return error;
    for (const auto& child : m_state->entry(m_entry).children)
        out.push_back(InfoOf(m_state->entry(child.second)));
    return {};
}

Error Storage::stat(const std::string& name, ElementInfo& out) const
{
    if (!m_state)
        return NoHandle();
    std::shared_lock<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, true))
        return error;
    const uint32_t id = Lookup(*m_state, m_entry, name);
    if (id == NO_ENTRY)
        return NoSuchElement(name);
    out = InfoOf(m_state->entry(id));
    return {};
}

bool Storage::hasElement(const std::string& name) const
{
    ElementInfo info;
    return stat(name, info).ok();
}

std::unique_ptr<StorageStream> Storage::openStream(const std::string& name, OpenMode mode, Error* error) const
{
    using Result = std::unique_ptr<StorageStream>;
    if (!m_state)
        return Failed<Result>(error, NoHandle());
    std::shared_lock<std::shared_mutex> lock(m_state->mutex());
    if (Error checkError = m_state->checkEntry(m_entry, m_generation, true))
        return Failed<Result>(error, checkError);
    const uint32_t id = Lookup(*m_state, m_entry, name);
    if (id == NO_ENTRY)
        return Failed<Result>(error, NoSuchElement(name));
    if (m_state->entry(id).type != detail::ENTRY_STREAM)
        return Failed<Result>(error, Error(ErrorCode::InvalidArgument, "\"" + name + "\" is a storage, not a stream"));
    if (mode == OpenMode::ReadWrite && m_state->readOnly())
        return Failed<Result>(error, Error(ErrorCode::AccessDenied, "compound file is open read-only"));
    return Result(new StorageStream(m_state, id, m_state->entry(id).generation, mode == OpenMode::ReadOnly));
}

std::unique_ptr<StorageStream> Storage::createStream(const std::string& name, Error* error)
{
    using Result = std::unique_ptr<StorageStream>;
    if (!m_state)
        return Failed<Result>(error, NoHandle());
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error checkError = m_state->checkEntry(m_entry, m_generation, true))
        return Failed<Result>(error, checkError);
    uint32_t id = 0;
    if (Error createError = CreateReplacing(*m_state, m_entry, name, detail::ENTRY_STREAM, id))
        return Failed<Result>(error, createError);
    return Result(new StorageStream(m_state, id, m_state->entry(id).generation, false));
}

Storage Storage::openStorage(const std::string& name, Error* error) const
{
    if (!m_state)
        return Failed<Storage>(error, NoHandle());
    std::shared_lock<std::shared_mutex> lock(m_state->mutex());
    if (Error checkError = m_state->checkEntry(m_entry, m_generation, true))
        return Failed<Storage>(error, checkError);
    const uint32_t id = Lookup(*m_state, m_entry, name);
    if (id == NO_ENTRY)
        return Failed<Storage>(error, NoSuchElement(name));
    if (m_state->entry(id).type != detail::ENTRY_STORAGE)
        return Failed<Storage>(error, Error(ErrorCode::InvalidArgument, "\"" + name + "\" is a stream, not a storage"));
    return Storage(m_state, id, m_state->entry(id).generation);
}

Storage Storage::createStorage(const std::string& name, Error* error)
{
    if (!m_state)
        return Failed<Storage>(error, NoHandle());
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error checkError = m_state->checkEntry(m_entry, m_generation, true))
        return Failed<Storage>(error, checkError);
    uint32_t id = 0;
    if (Error createError = CreateReplacing(*m_state, m_entry, name, detail::ENTRY_STORAGE, id))
        return Failed<Storage>(error, createError);
    return Storage(m_state, id, m_state->entry(id).generation);
}

Error Storage::destroyElement(const std::string& name)
{
    if (!m_state)
        return NoHandle();
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, true))
        return error;
    if (Error error = m_state->writableCheck())
        return error;
    const uint32_t id = Lookup(*m_state, m_entry, name);
    if (id == NO_ENTRY)
        return NoSuchElement(name);
    return m_state->destroyElement(m_entry, id);
}

Error Storage::renameElement(const std::string& oldName, const std::string& newName)
{
    if (!m_state)
        return NoHandle();
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, true))
        return error;
    if (Error error = m_state->writableCheck())
        return error;
    const uint32_t id = Lookup(*m_state, m_entry, oldName);
    if (id == NO_ENTRY)
        return NoSuchElement(oldName);
    std::u16string units;
    if (!ElementName::FromUtf8(newName, units))
        return Error(ErrorCode::InvalidArgument, "element name is not UTF-8");
    return m_state->renameElement(m_entry, id, units);
}

Error Storage::copyElementTo(const std::string& name, Storage& destination, const std::string& newName) const
{
    if (!m_state || !destination.m_state)
        return NoHandle();
    const std::string target = newName.empty() ? name : newName;
    if (m_state == destination.m_state) {
        std::lock_guard<std::shared_mutex> lock(m_state->mutex());
        if (Error error = m_state->checkEntry(m_entry, m_generation, true))
            return error;
        const uint32_t id = Lookup(*m_state, m_entry, name);
        if (id == NO_ENTRY)
            return NoSuchElement(name);
        if (m_state->contains(id, destination.m_entry))
            return Error(ErrorCode::InvalidArgument, "a storage cannot be copied into itself");
        if (destination.m_entry == m_entry && Lookup(*m_state, m_entry, target) == id)
            return Error(ErrorCode::InvalidArgument, "an element cannot be copied onto itself");
    }
    return CopyElement(*this, name, destination, target, 0);
}

namespace {

Error CopyElement(const Storage& source, const std::string& name, Storage& destination, const std::string& target,
                  int depth)
{
    if (depth > MAX_COPY_DEPTH)
        return Error(ErrorCode::Unsupported, "storages nested too deeply to copy");
    ElementInfo info;
    if (Error error = source.stat(name, info))
        return error;
    if (info.kind == ElementKind::Stream) {
        Error error;
        std::unique_ptr<StorageStream> in = source.openStream(name, OpenMode::ReadOnly, &error);
        if (!in)
            return error;
        std::unique_ptr<StorageStream> out = destination.createStream(target, &error);
        if (!out)
            return error;
        std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(COPY_CHUNK, std::max<uint64_t>(info.size, 1))));
        for (;;) {
            size_t done = 0;
            if (Error readError = in->read(buffer.data(), buffer.size(), &done))
                return readError;
            if (done == 0)
                return {};
            if (Error writeError = out->write(buffer.data(), done))
                return writeError;
        }
    }
    Error error;
    Storage from = source.openStorage(name, &error);
    if (!from.isValid())
        return error;
    Storage to = destination.createStorage(target, &error);
    if (!to.isValid())
        return error;
    std::vector<ElementInfo> children;
    if (Error listError = from.list(children))
        return listError;
    for (const ElementInfo& child : children) {
        if (Error copyError = CopyElement(from, child.name, to, child.name, depth + 1))
            return copyError;
    }
    return {};
}

} // namespace

} // namespace orbica::storage
