// orbica-tool codec encode|decode KEY: the program's text codec from standard
// input to standard output. KEY is a byte (0-255, decimal or 0x hexadecimal)
// or the name of a fixed key: "settings" (the settings file) or "stylesheet"
// (the report stylesheets).
#include "catalogue/CTextCodec.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* USAGE = "codec encode|decode KEY   (KEY: 0-255, \"settings\" or \"stylesheet\"; stdin to stdout)";

bool ParseKey(const std::string& text, uint8_t& key)
{
    if (text == "settings") {
        key = CTextCodec::SETTINGS_KEY;
        return true;
    }
    if (text == "stylesheet") {
        key = CTextCodec::STYLESHEET_KEY;
        return true;
    }
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > 255)
        return false;
    key = static_cast<uint8_t>(value);
    return true;
}

bool ReadStandardInput(std::string& out)
{
    char buffer[65536];
    for (;;) {
        const size_t count = std::fread(buffer, 1, sizeof buffer, stdin);
        out.append(buffer, count);
        if (out.size() > CTextCodec::MAX_ENCODED_SIZE)
            return false;
        if (count < sizeof buffer)
            return !std::ferror(stdin);
    }
}

int RunCodecCommand(const orbica::tool::Arguments& args)
{
    using orbica::tool::Fail;
    if (args.size() != 2 || (args[0] != "encode" && args[0] != "decode"))
        return orbica::tool::UsageError(USAGE);
    uint8_t key = 0;
    if (!ParseKey(args[1], key))
        return Fail("codec: key \"" + args[1] + "\" is not a byte (0-255), \"settings\" or \"stylesheet\"");
    std::string input;
    if (!ReadStandardInput(input))
        return Fail("codec: cannot read standard input (or it is larger than 256 MB)");
    const CTextCodec codec(CTextCodec::MODE_SYMBOLS, key);
    const std::string output = args[0] == "encode" ? codec.Encode(input) : codec.Decode(input);
    if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size() || std::fflush(stdout) != 0)
        return Fail("codec: cannot write standard output");
    return 0;
}

orbica::tool::ToolCommandRegistrar registrar("codec", USAGE, RunCodecCommand);

} // namespace
