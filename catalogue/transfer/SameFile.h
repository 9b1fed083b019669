// Whether two paths name one file: the same device and inode, so that a
// symlink, a hard link or another spelling of a path is recognised.
#pragma once

#include <string>

namespace orbica::transfer {

// False when either path does not exist.
bool IsSameFile(const std::string& first, const std::string& second);

} // namespace orbica::transfer
