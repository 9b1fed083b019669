// The document readers of the fuzz harnesses read files by path: each input
// is written to one temporary file per process, reused for every input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace orbica::fuzzing {

inline const std::string& WriteTemporaryInput(const uint8_t* data, size_t size, const char* suffix)
{
    static std::string path = [suffix] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/orbica-fuzz-" + std::to_string(getpid()) + suffix;
    }();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace orbica::fuzzing
