// orbica-tool cddb: the CDDB client from the command line.
//
//   cddb [--server URL] [--proxy URL] [--timeout MS] [--proto N]
//        query DISCID TRACKS OFFSET... SECONDS | read CATEGORY DISCID | sites
//
// Prints the server's answer as text (UTF-8). An error code, a cut or
// oversized answer, or a time-out exits 1 with a message.
#include "drives/cddb/CddbClient.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <charconv>
#include <cstdio>

namespace {

using namespace orbica;
using namespace orbica::drives;
using orbica::tool::Arguments;
using orbica::tool::Fail;

constexpr const char* USAGE = "cddb [--server URL] [--proxy URL] [--timeout MS] [--proto N] "
                              "query DISCID TRACKS OFFSET... SECONDS | read CATEGORY DISCID | sites";

int Usage() { return orbica::tool::UsageError(USAGE); }

bool Number(const std::string& text, int* value)
{
    auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return fault == std::errc() && end == text.data() + text.size() && *value >= 0;
}

void PrintReply(const CddbReply& reply)
{
    std::printf("%s\n", reply.status.c_str());
    for (const std::string& line : reply.lines)
        std::printf("%s\n", line.c_str());
}

int RunCddbCommand(const Arguments& args)
{
    CddbClientSettings settings;
    size_t at = 0;
    for (; at + 1 < args.size() && args[at].rfind("--", 0) == 0; at += 2) {
        const std::string& value = args[at + 1];
        if (args[at] == "--server")
            settings.server = value;
        else if (args[at] == "--proxy")
            settings.proxy = value;
        else if (args[at] == "--timeout") {
            if (!Number(value, &settings.timeoutMs))
                return Usage();
        } else if (args[at] == "--proto") {
            if (!Number(value, &settings.protocol) || settings.protocol < 1 || settings.protocol > 6)
                return Usage();
        } else
            return Usage();
    }
    if (at >= args.size())
        return Usage();
    const std::string& action = args[at];
    const Arguments rest(args.begin() + static_cast<long>(at) + 1, args.end());
    CddbClient client(settings);
    CddbReply reply;
    Error error;
    bool ok = false;
    if (action == "query") {
        int tracks = 0, seconds = 0;
        if (rest.size() < 3 || !Number(rest[1], &tracks) || tracks < 1 || rest.size() != static_cast<size_t>(tracks) + 3 ||
            !Number(rest.back(), &seconds))
            return Usage();
        std::vector<int> offsets;
        for (int i = 0; i < tracks; ++i) {
            int offset = 0;
            if (!Number(rest[2 + static_cast<size_t>(i)], &offset))
                return Usage();
            offsets.push_back(offset);
        }
        std::vector<CddbMatch> matches;
        ok = client.Query(rest[0], tracks, offsets, seconds, &matches, &reply, &error);
    } else if (action == "read") {
        if (rest.size() != 2)
            return Usage();
        CddbDiscRecord record;
        ok = client.Read(rest[0], rest[1], &record, &reply, &error);
    } else if (action == "sites") {
        if (!rest.empty())
            return Usage();
        std::vector<CddbSite> sites;
        ok = client.Sites(&sites, &reply, &error);
    } else {
        return Usage();
    }
    if (reply.code)
        PrintReply(reply);
    if (!ok)
        return Fail(error.describe());
    return 0;
}

orbica::tool::ToolCommandRegistrar registrar("cddb", USAGE, RunCddbCommand);

} // namespace
