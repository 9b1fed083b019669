/*
 * Compares what stat, which follows symlinks, reports for both paths.
 */
#include "catalogue/transfer/SameFile.h"

#include <sys/stat.h>

namespace orbica::transfer {

bool IsSameFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    // A failed stat gives false even when both paths are identical.
    if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace orbica::transfer
