// Fuzz harness of the compound-file reader: opens the input read-only and
// reads everything it offers, then opens a copy for writing, changes it,
// commits and reads the result again: the committed file must open and hold
// what was written (the new stream, the changed one under its final name).
#include "fuzz/common/Require.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace orbica::storage;
using orbica::fuzzing::Require;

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
    // What the changed streams must hold after the commit, by their final names.
    std::vector<std::pair<std::string, std::string>> expected;
    {
        std::unique_ptr<CompoundFile> file = OpenCopy(bytes, OpenMode::ReadWrite);
        if (!file)
            return 0;
        Storage root = file->root();
        std::vector<ElementInfo> elements;
        (void)root.list(elements);
        bool ownNames = true; // our names are not taken already: what they hold can be known
        for (const ElementInfo& element : elements)
            ownNames = ownNames && element.name != "fuzz-new" && element.name != "fuzz-renamed";
        if (std::unique_ptr<StorageStream> stream = root.createStream("fuzz-new")) {
            const std::string written(5000, 'x');
            if (!stream->write(written) && ownNames)
                expected.emplace_back("fuzz-new", written);
        }
        for (const ElementInfo& element : elements) {
            if (element.kind != ElementKind::Stream)
                continue;
            if (std::unique_ptr<StorageStream> stream = root.openStream(element.name, OpenMode::ReadWrite)) {
                std::string content;
                const bool whole = !stream->readToEnd(content, uint64_t(1) << 24) && content.size() == element.size;
                const uint64_t size = element.size / 2 + 4096;
                const bool changed =
                    !stream->seek(0, SeekOrigin::Begin) && !stream->write("changed", 7) && !stream->setSize(size);
                if (whole && changed && ownNames) {
                    content.replace(0, 7, "changed");
                    content.resize(size_t(size), '\0');
                    expected.emplace_back(element.name, std::move(content));
                }
            }
            break;
        }
        if (!elements.empty()) {
            if (!root.renameElement(elements.back().name, "fuzz-renamed"))
                for (auto& [name, content] : expected)
                    if (name == elements.back().name)
                        name = "fuzz-renamed";
            if (!root.destroyElement(elements.front().name))
                std::erase_if(expected, [&](const auto& stream) { return stream.first == elements.front().name; });
        }
        if (file->commit())
            return 0;
    }
    // A committed file opens again and holds what was written.
    std::unique_ptr<CompoundFile> again = OpenCopy(bytes, OpenMode::ReadOnly);
    Require(again != nullptr);
    ReadAll(again->root(), 0);
    for (const auto& [name, content] : expected) {
        std::unique_ptr<StorageStream> stream = again->root().openStream(name, OpenMode::ReadOnly);
        Require(stream != nullptr);
        std::string read;
        Require(!stream->readToEnd(read, uint64_t(1) << 24) && read == content);
    }
    return 0;
}
