// Registration of orbica-tool subcommands. Each Cmd*.cpp file defines one
// subcommand and registers it with a file-scope ToolCommandRegistrar:
//
//   static orbica::tool::ToolCommandRegistrar registrar(
//       "storage", "storage ls|cat|put|rm|mv FILE ...", RunStorageCommand);
//
// A command gets the words after its name and returns the exit status
// (0 success, 1 failure with a message on standard error, 2 bad usage).
#pragma once

#include <string>
#include <vector>

namespace orbica::tool {

using Arguments = std::vector<std::string>;
using ToolCommandFunction = int (*)(const Arguments& args);

struct ToolCommand {
    std::string name;
    std::string usage;
    ToolCommandFunction run = nullptr;
};

class ToolCommandRegistrar {
public:
    ToolCommandRegistrar(const char* name, const char* usage, ToolCommandFunction run);
};

// All registered commands, sorted by name.
std::vector<ToolCommand> RegisteredCommands();

// Prints "orbica-tool: message" to standard error and returns 1.
int Fail(const std::string& message);
// Prints the usage line of a command to standard error and returns 2.
int UsageError(const std::string& usage);

} // namespace orbica::tool
