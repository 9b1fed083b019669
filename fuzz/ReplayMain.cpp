// Replay driver for builds without libFuzzer: feeds the harness every seed file
// given on the command line (files or folders), then deterministic mutations of
// each (bit flips, truncations, byte stores), so the harness runs in every test
// build and a hostile seed that crashes shows up without clang.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int MUTATIONS_PER_SEED = 200;
constexpr size_t MAX_SEED_BYTES = 1 << 20;

std::vector<uint8_t> ReadSeed(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > MAX_SEED_BYTES)
        bytes.resize(MAX_SEED_BYTES);
    return bytes;
}

void RunWithMutations(const std::vector<uint8_t>& seed, std::mt19937& random)
{
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (int round = 0; round < MUTATIONS_PER_SEED; ++round) {
        std::vector<uint8_t> input = seed;
        if (input.empty()) {
            input.push_back(static_cast<uint8_t>(random()));
        }
        switch (round % 4) {
        case 0: // flip a few bits
            for (int i = 0; i < 4; ++i)
                input[random() % input.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1: // truncate
            input.resize(random() % input.size());
            break;
        case 2: // store extreme bytes (lengths become huge or zero)
            for (int i = 0; i < 3; ++i)
                input[random() % input.size()] = (random() & 1) ? 0xFF : 0x00;
            break;
        default: // overwrite a run with random bytes
            for (size_t i = random() % input.size(), n = 0; i < input.size() && n < 16; ++i, ++n)
                input[i] = static_cast<uint8_t>(random());
            break;
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::mt19937 random(12345);
    size_t seeds = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(root, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
                if (entry.is_regular_file()) {
                    RunWithMutations(ReadSeed(entry.path()), random);
                    ++seeds;
                }
            }
        } else if (std::filesystem::is_regular_file(root, error)) {
            RunWithMutations(ReadSeed(root), random);
            ++seeds;
        }
    }
    if (seeds == 0) {
        // No seeds: random inputs of growing size still exercise the harness.
        for (size_t size = 0; size < 4096; size += 7) {
            std::vector<uint8_t> input(size);
            for (auto& byte : input)
                byte = static_cast<uint8_t>(random());
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
    std::printf("replayed %zu seeds\n", seeds);
    return 0;
}
