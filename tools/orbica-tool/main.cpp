// orbica-tool: looks into library files, readers and the scanner from the
// command line, printing plain text or XML that tests and people compare.
#include "tools/orbica-tool/ToolCommand.h"

#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char** argv)
{
    using namespace orbica::tool;
    const std::vector<ToolCommand> commands = RegisteredCommands();
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: orbica-tool COMMAND ...\n");
        for (const ToolCommand& command : commands)
            for (const std::string& usage : command.usage)
                std::fprintf(argc < 2 ? stderr : stdout, "  orbica-tool %s\n", usage.c_str());
        return argc < 2 ? 2 : 0;
    }
    for (const ToolCommand& command : commands) {
        if (command.name != argv[1])
            continue;
        Arguments args(argv + 2, argv + argc);
        if (std::optional<int> status = CheckOptions(command, args))
            return *status;
        return command.run(args);
    }
    std::fprintf(stderr, "orbica-tool: unknown command '%s' (see orbica-tool --help)\n", argv[1]);
    return 2;
}
