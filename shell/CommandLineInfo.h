// The program's command line: flags (words that start with "-" or "/") change
// nothing; the first plain word names a library file to open.
#pragma once

#include <string>
#include <vector>

namespace orbica::shell {

struct CommandLineInfo {
    enum class Command { Nothing, Open };

    Command command = Command::Nothing; // Open when a library file was named
    std::string fileName;               // the first plain argument
    std::vector<std::string> flags;     // flags without their "-" or "/"
};

// Parses the words after the program name.
CommandLineInfo ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace orbica::shell
