// Registration of orbica-tool subcommands. Each Cmd*.cpp file defines one
// subcommand and registers it with a file-scope ToolCommandRegistrar:
//
//   static orbica::tool::ToolCommandRegistrar registrar(
//       "storage", "storage ls|cat|put|rm|mv FILE ...", RunStorageCommand);
//
// A command gets the words after its name and returns the exit status
// (0 success, 1 failure with a message on standard error, 2 bad usage).
//
// A command given no words at all prints all its usage lines to standard
// error and exits 2 without running.
//
// Options are checked for every command before it runs (CheckOptions): the
// options a command takes are the "--name" words of its usage lines (the
// registrar's and those added with ToolUsageRegistrar); "--name" followed by
// a placeholder ("--depth N") takes the next word as its value. "--help"
// (or "-h") prints the usage lines and runs nothing; any other word that
// starts with "-" (but not "-" alone or a negative number) and is not an
// option of the command is refused. Words after "--" are not checked, and
// the "--" itself is not passed on.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orbica::tool {

using Arguments = std::vector<std::string>;
using ToolCommandFunction = int (*)(const Arguments& args);

struct ToolCommand {
    std::string name;
    std::vector<std::string> usage; // one line per form, the registrar's first
    ToolCommandFunction run = nullptr;
};

class ToolCommandRegistrar {
public:
    ToolCommandRegistrar(const char* name, const char* usage, ToolCommandFunction run);
};

// Another usage line of a command registered elsewhere (a verb of "lib"
// defined in another file): shown by --help, and its options are accepted.
class ToolUsageRegistrar {
public:
    ToolUsageRegistrar(const char* command, const char* usage);
};

// All registered commands, sorted by name.
std::vector<ToolCommand> RegisteredCommands();

// The shared option check (see above). Returns the exit status when the
// command must not run (0 after --help, 2 for an unknown option or no
// words at all); else
// nothing, and args hold the words the command gets.
std::optional<int> CheckOptions(const ToolCommand& command, Arguments& args);

// Prints "orbica-tool: message" to standard error and returns 1.
int Fail(const std::string& message);
// 0 when path names a file that can be read; else prints why not ("No such
// file or directory", "a folder") as Fail does and returns 1. For readers
// that would only say they found no record of their kind.
int CheckReadableFile(const std::string& path);
// Prints the usage line of a command to standard error and returns 2.
int UsageError(const std::string& usage);
// Flushes the standard streams and ends the process with status at once,
// leaving what it holds to the system: for a command that only read, whose
// large structures took longer to free than some of its work. Nothing may
// wait to be written or committed, and no thread may be running.
[[noreturn]] void ExitAfterReading(int status);

} // namespace orbica::tool
