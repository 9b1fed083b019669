#include "shell/CommandLineInfo.h"

namespace orbica::shell {

namespace {

// "-x" is a flag. "/x" is one too, as on the platforms the program came from,
// but on Linux "/" also starts every absolute path: a word with a second "/"
// or a "." ("/home/me/a.cds", "/a.cds") is a file name.
bool IsFlag(const std::string& argument)
{
    if (argument.size() < 2)
        return false;
    if (argument[0] == '-')
        return true;
    return argument[0] == '/' && argument.find('/', 1) == std::string::npos &&
           argument.find('.') == std::string::npos;
}

} // namespace

CommandLineInfo ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLineInfo info;
    for (const std::string& argument : arguments) {
        if (IsFlag(argument)) {
            info.flags.push_back(argument.substr(1));
            continue;
        }
        if (info.command != CommandLineInfo::Command::Open && !argument.empty()) {
            info.fileName = argument;
            info.command = CommandLineInfo::Command::Open;
        }
    }
    return info;
}

} // namespace orbica::shell
