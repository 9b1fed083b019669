// orbica-tool storage: lists, reads and changes the root elements of a
// compound file (a library file or any other), for tests and bug reports.
#include "tools/orbica-tool/ToolCommand.h"

#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace orbica;
using namespace orbica::storage;

constexpr const char* USAGE = "storage ls FILE | cat FILE NAME | put FILE NAME | rm FILE NAME | mv FILE OLD NEW";
constexpr size_t CHUNK = size_t(1) << 20;

int FailWith(const std::string& file, const Error& error)
{
    return orbica::tool::Fail("storage: " + file + ": " + error.describe());
}

int List(const std::string& path)
{
    Error error;
    std::unique_ptr<CompoundFile> file = CompoundFile::Open(path, OpenMode::ReadOnly, &error);
    if (!file)
        return FailWith(path, error);
    std::vector<ElementInfo> elements;
    if (Error listError = file->root().list(elements))
        return FailWith(path, listError);
    for (const ElementInfo& element : elements)
        std::printf("%s\t%s\t%llu\n", element.name.c_str(), element.kind == ElementKind::Stream ? "stream" : "storage",
                    static_cast<unsigned long long>(element.size));
    return 0;
}

int Cat(const std::string& path, const std::string& name)
{
    Error error;
    std::unique_ptr<CompoundFile> file = CompoundFile::Open(path, OpenMode::ReadOnly, &error);
    if (!file)
        return FailWith(path, error);
    std::unique_ptr<StorageStream> stream = file->root().openStream(name, OpenMode::ReadOnly, &error);
    if (!stream)
        return FailWith(path, error);
    std::vector<uint8_t> buffer(CHUNK);
    for (;;) {
        size_t done = 0;
        if (Error readError = stream->read(buffer.data(), buffer.size(), &done))
            return FailWith(path, readError);
        if (done == 0)
            break;
        if (std::fwrite(buffer.data(), 1, done, stdout) != done)
            return orbica::tool::Fail("storage: cannot write to standard output");
    }
    return std::fflush(stdout) == 0 ? 0 : orbica::tool::Fail("storage: cannot write to standard output");
}

std::unique_ptr<CompoundFile> OpenForChange(const std::string& path, bool createWhenMissing, Error& error)
{
    struct stat info {};
    if (createWhenMissing && ::stat(path.c_str(), &info) != 0)
        return CompoundFile::Create(path, &error);
    return CompoundFile::Open(path, OpenMode::ReadWrite, &error);
}

int Put(const std::string& path, const std::string& name)
{
    Error error;
    std::unique_ptr<CompoundFile> file = OpenForChange(path, true, error);
    if (!file)
        return FailWith(path, error);
    std::unique_ptr<StorageStream> stream = file->root().createStream(name, &error);
    if (!stream)
        return FailWith(path, error);
    std::vector<uint8_t> buffer(CHUNK);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return orbica::tool::Fail("storage: cannot read standard input");
        }
        if (got == 0)
            break;
        if (Error writeError = stream->write(buffer.data(), size_t(got)))
            return FailWith(path, writeError);
    }
    if (Error commitError = file->commit())
        return FailWith(path, commitError);
    return 0;
}

int Remove(const std::string& path, const std::string& name)
{
    Error error;
    std::unique_ptr<CompoundFile> file = OpenForChange(path, false, error);
    if (!file)
        return FailWith(path, error);
    Storage root = file->root();
    if (Error destroyError = root.destroyElement(name))
        return FailWith(path, destroyError);
    if (Error commitError = file->commit())
        return FailWith(path, commitError);
    return 0;
}

int Move(const std::string& path, const std::string& oldName, const std::string& newName)
{
    Error error;
    std::unique_ptr<CompoundFile> file = OpenForChange(path, false, error);
    if (!file)
        return FailWith(path, error);
    Storage root = file->root();
    if (Error renameError = root.renameElement(oldName, newName))
        return FailWith(path, renameError);
    if (Error commitError = file->commit())
        return FailWith(path, commitError);
    return 0;
}

int RunStorageCommand(const orbica::tool::Arguments& args)
{
    if (args.size() == 2 && args[0] == "ls")
        return List(args[1]);
    if (args.size() == 3 && args[0] == "cat")
        return Cat(args[1], args[2]);
    if (args.size() == 3 && args[0] == "put")
        return Put(args[1], args[2]);
    if (args.size() == 3 && args[0] == "rm")
        return Remove(args[1], args[2]);
    if (args.size() == 4 && args[0] == "mv")
        return Move(args[1], args[2], args[3]);
    return orbica::tool::UsageError(USAGE);
}

orbica::tool::ToolCommandRegistrar registrar("storage", USAGE, RunStorageCommand);

} // namespace
