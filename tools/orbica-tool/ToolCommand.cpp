#include "tools/orbica-tool/ToolCommand.h"

#include <algorithm>
#include <cstdio>

namespace orbica::tool {

namespace {

std::vector<ToolCommand>& CommandTable()
{
    static std::vector<ToolCommand> table; // filled before main by the registrars
    return table;
}

} // namespace

ToolCommandRegistrar::ToolCommandRegistrar(const char* name, const char* usage, ToolCommandFunction run)
{
    CommandTable().push_back(ToolCommand{name, usage, run});
}

std::vector<ToolCommand> RegisteredCommands()
{
    std::vector<ToolCommand> commands = CommandTable();
    std::sort(commands.begin(), commands.end(),
              [](const ToolCommand& a, const ToolCommand& b) { return a.name < b.name; });
    return commands;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "orbica-tool: %s\n", message.c_str());
    return 1;
}

int UsageError(const std::string& usage)
{
    std::fprintf(stderr, "usage: orbica-tool %s\n", usage.c_str());
    return 2;
}

} // namespace orbica::tool
