#include "tools/orbica-tool/ToolCommand.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace orbica::tool {

namespace {

std::vector<ToolCommand>& CommandTable()
{
    static std::vector<ToolCommand> table; // filled before main by the registrars
    return table;
}

// (command, usage line) of ToolUsageRegistrar, joined to the commands when
// they are listed: the registrars of different files run in no fixed order.
std::vector<std::pair<std::string, std::string>>& ExtraUsageTable()
{
    static std::vector<std::pair<std::string, std::string>> table;
    return table;
}

struct OptionSpec {
    std::string name; // "--depth"
    bool takesValue = false;
};

bool IsOptionCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// The "--name" words of a usage line; one followed by a placeholder word
// (not "[", "]", "|" or another option) takes a value.
std::vector<OptionSpec> OptionsOfUsage(std::string_view usage)
{
    std::vector<OptionSpec> options;
    for (size_t i = 0; i + 2 < usage.size(); ++i) {
        if (usage.substr(i, 2) != "--" || (i > 0 && IsOptionCharacter(usage[i - 1])))
            continue;
        size_t end = i + 2;
        while (end < usage.size() && IsOptionCharacter(usage[end]))
            ++end;
        OptionSpec option{std::string(usage.substr(i, end - i))};
        size_t next = end;
        while (next < usage.size() && usage[next] == ' ')
            ++next;
        option.takesValue = next > end && next < usage.size() && usage[next] != '[' && usage[next] != ']' &&
                            usage[next] != '|' && usage.substr(next, 2) != "--";
        options.push_back(std::move(option));
        i = end - 1;
    }
    return options;
}

// "-x", "--x": an option; "-" alone and "-5" are not.
bool LooksLikeOption(const std::string& word)
{
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1])) && word[1] != '.';
}

void PrintUsage(FILE* out, const ToolCommand& command)
{
    for (const std::string& line : command.usage)
        std::fprintf(out, "usage: orbica-tool %s\n", line.c_str());
}

} // namespace

ToolCommandRegistrar::ToolCommandRegistrar(const char* name, const char* usage, ToolCommandFunction run)
{
    CommandTable().push_back(ToolCommand{name, {usage}, run});
}

ToolUsageRegistrar::ToolUsageRegistrar(const char* command, const char* usage)
{
    ExtraUsageTable().emplace_back(command, usage);
}

std::vector<ToolCommand> RegisteredCommands()
{
    std::vector<ToolCommand> commands = CommandTable();
    for (ToolCommand& command : commands)
        for (const auto& [name, usage] : ExtraUsageTable())
            if (name == command.name)
                command.usage.push_back(usage);
    std::sort(commands.begin(), commands.end(),
              [](const ToolCommand& a, const ToolCommand& b) { return a.name < b.name; });
    return commands;
}

std::optional<int> CheckOptions(const ToolCommand& command, Arguments& args)
{
    if (args.empty()) { // every command needs words; none given asks how
        PrintUsage(stderr, command);
        return 2;
    }
    std::vector<OptionSpec> options;
    for (const std::string& line : command.usage)
        for (OptionSpec& option : OptionsOfUsage(line))
            options.push_back(std::move(option));
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--") {
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            return std::nullopt;
        }
        if (word == "--help" || word == "-h") {
            PrintUsage(stdout, command);
            return 0;
        }
        if (!LooksLikeOption(word))
            continue;
        auto known = std::find_if(options.begin(), options.end(),
                                  [&](const OptionSpec& option) { return option.name == word; });
        if (known == options.end()) {
            std::fprintf(stderr, "orbica-tool: %s: unknown option \"%s\"\n", command.name.c_str(), word.c_str());
            PrintUsage(stderr, command);
            return 2;
        }
        if (known->takesValue)
            ++i; // its value may look like anything
    }
    return std::nullopt;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "orbica-tool: %s\n", message.c_str());
    return 1;
}

int CheckReadableFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(path + ": " + std::strerror(errno));
    struct stat info {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    return folder ? Fail(path + ": a folder, not a file") : 0;
}

void ExitAfterReading(int status)
{
    const bool flushed = std::fflush(stdout) == 0;
    std::fflush(stderr);
    std::_Exit(flushed ? status : 1);
}

int UsageError(const std::string& usage)
{
    std::fprintf(stderr, "usage: orbica-tool %s\n", usage.c_str());
    return 2;
}

} // namespace orbica::tool
