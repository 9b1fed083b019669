// Fuzz harness of the compound-file reader: opens the input read-only and
// reads everything it offers, then opens a copy for writing, changes it,
// commits and reads the result again. Only crashes, hangs and sanitizer
// reports count.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace orbica::storage;

namespace {

constexpr int MAX_DEPTH = 16;

void ReadAll(const Storage& storage, int depth)
{
    std::vector<ElementInfo> elements;
    if (depth > MAX_DEPTH || storage.list(elements))
        return;
    for (const ElementInfo& element : elements) {
        if (element.kind == ElementKind::Storage) {
            ReadAll(storage.openStorage(element.name), depth + 1);
            continue;
        }
        std::unique_ptr<StorageStream> stream = storage.openStream(element.name, OpenMode::ReadOnly);
        if (!stream)
            continue;
        std::string bytes;
        (void)stream->readToEnd(bytes, uint64_t(1) << 24);
        char probe[16];
        (void)stream->readAt(element.size / 2, probe, sizeof(probe), nullptr);
    }
}

std::unique_ptr<CompoundFile> OpenCopy(std::shared_ptr<std::string> bytes, OpenMode mode)
{
    return CompoundFile::OpenOn(std::make_unique<MemoryFileIo>(std::move(bytes), mode == OpenMode::ReadWrite), mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
    {
        std::unique_ptr<CompoundFile> file = OpenCopy(bytes, OpenMode::ReadOnly);
        if (!file)
            return 0;
        ReadAll(file->root(), 0);
    }
    {
        std::unique_ptr<CompoundFile> file = OpenCopy(bytes, OpenMode::ReadWrite);
        if (!file)
            return 0;
        Storage root = file->root();
        std::vector<ElementInfo> elements;
        (void)root.list(elements);
        if (std::unique_ptr<StorageStream> stream = root.createStream("fuzz-new"))
            (void)stream->write(std::string(5000, 'x'));
        for (const ElementInfo& element : elements) {
            if (element.kind != ElementKind::Stream)
                continue;
            if (std::unique_ptr<StorageStream> stream = root.openStream(element.name, OpenMode::ReadWrite)) {
                (void)stream->write("changed", 7);
                (void)stream->setSize(element.size / 2 + 4096);
            }
            break;
        }
        if (!elements.empty()) {
            (void)root.renameElement(elements.back().name, "fuzz-renamed");
            (void)root.destroyElement(elements.front().name);
        }
        if (file->commit())
            return 0;
    }
    if (std::unique_ptr<CompoundFile> again = OpenCopy(bytes, OpenMode::ReadOnly))
        ReadAll(again->root(), 0);
    return 0;
}
