// Throughput of streams in a compound file against a plain file on the same
// disk, and the cost of a small commit in a large file against a small one.
// Each command is one run; run.sh alternates them and compares.
//
//   storage_bench write-plain FILE MIB   MIB MiB in 64 KiB pieces into a plain file, fsynced
//   storage_bench write-ours FILE MIB    the same into 16 streams of a compound file, committed
//   storage_bench read-plain FILE        read it back from the disk (cache dropped)
//   storage_bench read-ours FILE
//   storage_bench commit FOLDER MIB [ROUNDS [VERSION]]
//       small commits in a sparse file of MIB MiB: one line per commit with
//       the bytes it wrote, its processor microseconds and its wall milliseconds
#include "bench/storage/SaveCost.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CountingFileIo.h"
#include "platform/storage/StorageStream.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orbica;
using namespace orbica::storage;

namespace {

constexpr size_t PIECE = 64 * 1024;
constexpr int STREAMS = 16;

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "storage_bench: %s\n", what.c_str());
    std::exit(1);
}

void Check(const Error& error, const char* what)
{
    if (error)
        Die(std::string(what) + ": " + error.describe());
}

std::vector<char> Piece()
{
    std::vector<char> piece(PIECE);
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 131);
    return piece;
}

// Drops the file's pages from the cache so reads come from the disk.
void DropCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Writes MIB MiB to path in 64 KiB pieces and makes it durable: a plain
// file, or 16 streams of a compound file (as a library's content streams).
int WritePlain(const std::string& path, uint64_t mebibytes)
{
    const std::vector<char> piece = Piece();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        Die("cannot create " + path);
    for (uint64_t done = 0; done < (mebibytes << 20); done += PIECE) {
        if (::write(fd, piece.data(), PIECE) != ssize_t(PIECE))
            Die("plain write failed");
    }
    ::fsync(fd);
    ::close(fd);
    return 0;
}

int WriteOurs(const std::string& path, uint64_t mebibytes)
{
    const std::vector<char> piece = Piece();
    Error error;
    auto file = CompoundFile::Create(path, &error);
    if (!file)
        Die(error.describe());
    Storage root = file->root();
    for (int s = 0; s < STREAMS; ++s) {
        auto stream = root.createStream("col-" + std::to_string(s) + ".xml", &error);
        if (!stream)
            Die(error.describe());
        for (uint64_t done = 0; done < (mebibytes << 20) / STREAMS; done += PIECE)
            Check(stream->write(piece.data(), PIECE), "write");
    }
    Check(file->commit(), "commit");
    return 0;
}

// Reads the file back from the disk (its pages dropped from the cache first).
int ReadPlain(const std::string& path)
{
    DropCache(path);
    std::vector<char> piece(PIECE);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        Die("cannot open " + path);
    uint64_t read = 0;
    for (ssize_t got; (got = ::read(fd, piece.data(), PIECE)) > 0;)
        read += uint64_t(got);
    ::close(fd);
    std::printf("%llu\n", static_cast<unsigned long long>(read));
    return 0;
}

int ReadOurs(const std::string& path)
{
    DropCache(path);
    std::vector<char> piece(PIECE);
    Error error;
    auto file = CompoundFile::Open(path, OpenMode::ReadOnly, &error);
    if (!file)
        Die(error.describe());
    Storage root = file->root();
    uint64_t read = 0;
    for (int s = 0; s < STREAMS; ++s) {
        auto stream = root.openStream("col-" + std::to_string(s) + ".xml", OpenMode::ReadOnly, &error);
        if (!stream)
            Die(error.describe());
        size_t done = 0;
        do {
            Check(stream->read(piece.data(), PIECE, &done), "read");
            read += done;
        } while (done > 0);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(read));
    return 0;
}

// One small commit after another in a file of about MIB MiB: a large
// stream that fills the file (grown by setSize, so the file stays sparse and
// the disk is not filled), a hundred small streams and a catalogue after it,
// as a library's thumbnails and catalogue lie after its pictures; then each
// round rewrites 100 bytes of one small stream and commits. Prints one line
// per round: bytes written, processor microseconds, wall milliseconds.
int Commit(const std::string& folder, uint64_t mebibytes, int rounds, int version)
{
    const std::string path = folder + "/commit-" + std::to_string(mebibytes) + ".cds";
    ::unlink(path.c_str());
    std::unique_ptr<FileIo> io;
    Check(CreatePosixFileIo(path, io), "create");
    auto counts = std::make_shared<FileIoCounts>();
    Error error;
    auto file = CompoundFile::CreateOn(std::make_unique<CountingFileIo>(std::move(io), counts), &error, version);
    if (!file)
        Die(error.describe());
    Storage root = file->root();
    auto big = root.createStream("img-1", &error);
    if (!big)
        Die(error.describe());
    Check(big->setSize(mebibytes << 20), "set size");
    Check(big->write(std::string(PIECE, 'b')), "write"); // some real bytes at its start
    for (int i = 0; i < 100; ++i)
        Check(root.createStream("thu-" + std::to_string(i))->write(std::string(300, 't')), "write");
    Check(root.createStream("categories")->write(std::string(20000, 'c')), "write");
    Check(file->commit(), "commit");
    for (int round = 0; round < rounds; ++round) {
        bench::PrintSaveCost(*counts, [&] {
            auto stream = root.openStream("thu-" + std::to_string(round % 100), OpenMode::ReadWrite, &error);
            if (!stream)
                Die(error.describe());
            Check(stream->write(std::string(100, char('a' + round % 26))), "write");
            Check(file->commit(), "commit");
        });
    }
    file.reset();
    ::unlink(path.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    auto size = [&](int index) {
        const uint64_t mebibytes = argc > index ? std::strtoull(argv[index], nullptr, 10) : 0;
        if (mebibytes < 16)
            Die("MIB must be at least 16");
        return mebibytes;
    };
    if ((mode == "write-plain" || mode == "write-ours") && argc == 4)
        return mode == "write-plain" ? WritePlain(argv[2], size(3)) : WriteOurs(argv[2], size(3));
    if ((mode == "read-plain" || mode == "read-ours") && argc == 3)
        return mode == "read-plain" ? ReadPlain(argv[2]) : ReadOurs(argv[2]);
    if (mode == "commit" && argc >= 4 && argc <= 6)
        return Commit(argv[2], size(3), argc > 4 ? std::atoi(argv[4]) : 20,
                      argc > 5 ? std::atoi(argv[5]) : CompoundFile::DEFAULT_VERSION);
    std::fprintf(stderr, "usage: storage_bench write-plain|write-ours FILE MIB | read-plain|read-ours FILE |\n"
                         "       storage_bench commit FOLDER MIB [ROUNDS [VERSION]]\n");
    return 2;
}
