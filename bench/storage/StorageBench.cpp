// Throughput of streams in a compound file against a plain file on the same
// disk, and the cost of a small commit in a large file against a small one.
//
//   storage_bench throughput FOLDER MIB   write then read MIB MiB in 64 KiB pieces
//   storage_bench commit FOLDER MIB       commit after a small change, MIB-MiB file vs 1 MiB
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orbica;
using namespace orbica::storage;

namespace {

constexpr size_t PIECE = 64 * 1024;
constexpr int STREAMS = 16;

double CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

int Throughput(const std::string& folder, uint64_t mebibytes)
{
    const uint64_t total = mebibytes << 20;
    std::vector<char> piece(PIECE);
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 131);

    const std::string plainPath = folder + "/plain.bin";
    double start = Now();
    {
        const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            Die("cannot create " + plainPath);
        for (uint64_t done = 0; done < total; done += PIECE) {
            if (::write(fd, piece.data(), PIECE) != ssize_t(PIECE))
                Die("plain write failed");
        }
        ::fsync(fd);
        ::close(fd);
    }
    const double plainWrite = Now() - start;
    DropCache(plainPath);
    start = Now();
    {
        const int fd = ::open(plainPath.c_str(), O_RDONLY);
        uint64_t read = 0;
        for (ssize_t got; (got = ::read(fd, piece.data(), PIECE)) > 0;)
            read += uint64_t(got);
        ::close(fd);
        if (read != total)
            Die("plain read back " + std::to_string(read) + " bytes");
    }
    const double plainRead = Now() - start;
    ::unlink(plainPath.c_str());

    const std::string path = folder + "/bench.cds";
    start = Now();
    {
        Error error;
        auto file = CompoundFile::Create(path, &error);
        if (!file)
            Die(error.describe());
        Storage root = file->root();
        for (int s = 0; s < STREAMS; ++s) {
            auto stream = root.createStream("col-" + std::to_string(s) + ".xml", &error);
            if (!stream)
                Die(error.describe());
            for (uint64_t done = 0; done < total / STREAMS; done += PIECE)
                Check(stream->write(piece.data(), PIECE), "write");
        }
        Check(file->commit(), "commit");
    }
    const double oursWrite = Now() - start;
    DropCache(path);
    start = Now();
    {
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
        if (read != total / STREAMS * STREAMS)
            Die("read back " + std::to_string(read) + " bytes");
    }
    const double oursRead = Now() - start;
    ::unlink(path.c_str());

    std::printf("write %llu MiB in 64 KiB pieces: plain %.3f s, compound file %.3f s, ratio %.2f (goal >= 0.8)\n",
                static_cast<unsigned long long>(mebibytes), plainWrite, oursWrite, plainWrite / oursWrite);
    std::printf("read  %llu MiB in 64 KiB pieces: plain %.3f s, compound file %.3f s, ratio %.2f (goal >= 0.8)\n",
                static_cast<unsigned long long>(mebibytes), plainRead, oursRead, plainRead / oursRead);
    return 0;
}

// Seconds per commit after rewriting one small stream, averaged; *cpu gets
// the processor time of the same, which leaves the disk's part out.
double CommitCost(const std::string& path, uint64_t mebibytes, double* cpu)
{
    Error error;
    auto file = CompoundFile::Create(path, &error);
    if (!file)
        Die(error.describe());
    Storage root = file->root();
    std::vector<char> piece(PIECE, 'b');
    auto big = root.createStream("img-1", &error);
    for (uint64_t done = 0; done < (mebibytes << 20); done += PIECE)
        Check(big->write(piece.data(), PIECE), "write");
    for (int i = 0; i < 100; ++i)
        Check(root.createStream("thu-" + std::to_string(i))->write(std::string(300, 't')), "write");
    Check(file->commit(), "commit");
    constexpr int ROUNDS = 20;
    const double start = Now();
    const double cpuStart = CpuNow();
    for (int round = 0; round < ROUNDS; ++round) {
        auto stream = root.openStream("thu-" + std::to_string(round), OpenMode::ReadWrite, &error);
        Check(stream->write(std::string(100, char('a' + round))), "write");
        Check(file->commit(), "commit");
    }
    const double cost = (Now() - start) / ROUNDS;
    *cpu = (CpuNow() - cpuStart) / ROUNDS;
    file.reset();
    ::unlink(path.c_str());
    return cost;
}

int Commit(const std::string& folder, uint64_t mebibytes)
{
    double smallCpu = 0, largeCpu = 0;
    const double small = CommitCost(folder + "/small.cds", 1, &smallCpu);
    const double large = CommitCost(folder + "/large.cds", mebibytes, &largeCpu);
    std::printf("commit after a 100-byte change: 1 MiB file %.2f ms, %llu MiB file %.2f ms, ratio %.2f "
                "(goal about 1: independent of the file's size)\n",
                small * 1000, static_cast<unsigned long long>(mebibytes), large * 1000, small / large);
    std::printf("  processor time of it: %.1f us against %.1f us, ratio %.2f\n", smallCpu * 1e6, largeCpu * 1e6,
                smallCpu / largeCpu);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: storage_bench throughput|commit FOLDER MIB\n");
        return 2;
    }
    const std::string mode = argv[1];
    const uint64_t mebibytes = std::strtoull(argv[3], nullptr, 10);
    if (mebibytes < 16)
        Die("MIB must be at least 16");
    if (mode == "throughput")
        return Throughput(argv[2], mebibytes);
    if (mode == "commit")
        return Commit(argv[2], mebibytes);
    Die("unknown mode " + mode);
}
