// orbica-tool media FILE [--type 0|1|2]: reads FILE with the OrbicaMedia
// reader the scanner would choose and prints its record.
//
// Audio files are handled here; the printers of other record kinds register
// themselves through MediaRecordPrinters.h (see CmdMediaDocuments.cpp).
#include "tools/orbica-tool/MediaRecordPrinters.h"
#include "tools/orbica-tool/ToolCommand.h"

#include "OrbicaMedia/CGeneralTagsInfo.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace orbica::tool {

namespace {

std::map<std::string, MediaPrinter>& Printers()
{
    static std::map<std::string, MediaPrinter> printers;
    return printers;
}

std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension;
}

// ---- audio: CGeneralTagsInfo ----------------------------------------------

int PrintAudio(const std::string& path, int type)
{
    CGeneralTagsInfo info;
    if (!info.loadInfo(path.c_str(), type)) {
        std::fprintf(stderr, "orbica-tool: %s: not read as audio type %d\n", path.c_str(), type);
        return 1;
    }
    PrintMediaField("format", info.format);
    PrintMediaField("channels", info.channels);
    PrintMediaField("bitrate", info.bitrate);
    PrintMediaField("length", info.length);
    PrintMediaField("title", info.title);
    PrintMediaField("artist", info.artist);
    PrintMediaField("album", info.album);
    PrintMediaField("genre", info.genre);
    PrintMediaField("comment", info.comment);
    PrintMediaField("lyrics", info.lyrics);
    PrintMediaField("vendor", info.vendor);
    PrintMediaField("samplerate", info.sampleRate);
    PrintMediaField("audiosize", info.audioSize);
    PrintMediaField("year", info.year);
    PrintMediaField("track", info.track);
    return 0;
}

int PrintMp3(const std::string& path) { return PrintAudio(path, CGeneralTagsInfo::TYPE_MP3); }
int PrintOgg(const std::string& path) { return PrintAudio(path, CGeneralTagsInfo::TYPE_OGG); }
int PrintWma(const std::string& path) { return PrintAudio(path, CGeneralTagsInfo::TYPE_WMA); }

MediaPrinterRegistrar mp3Printer({".mp3"}, PrintMp3);
MediaPrinterRegistrar oggPrinter({".ogg"}, PrintOgg);
MediaPrinterRegistrar wmaPrinter({".wma", ".asf"}, PrintWma);

// ---- the command ------------------------------------------------------------

constexpr const char* USAGE = "media FILE [--type 0|1|2]";

int RunMediaCommand(const Arguments& args)
{
    std::string path;
    int type = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--type" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value != "0" && value != "1" && value != "2")
                return UsageError(USAGE);
            type = value[0] - '0';
        } else if (path.empty() && !args[i].empty() && args[i][0] != '-') {
            path = args[i];
        } else {
            return UsageError(USAGE);
        }
    }
    if (path.empty())
        return UsageError(USAGE);
    if (int status = CheckReadableFile(path))
        return status;
    if (type >= 0)
        return PrintAudio(path, type);
    MediaPrinter printer = FindMediaPrinter(path);
    if (!printer)
        return Fail(path + ": no media reader for this extension");
    return printer(path);
}

ToolCommandRegistrar registrar("media", USAGE, RunMediaCommand);

} // namespace

MediaPrinterRegistrar::MediaPrinterRegistrar(std::initializer_list<const char*> extensions, MediaPrinter print)
{
    for (const char* extension : extensions)
        Printers()[extension] = print;
}

MediaPrinter FindMediaPrinter(const std::string& path)
{
    auto found = Printers().find(LowerExtension(path));
    return found == Printers().end() ? nullptr : found->second;
}

void PrintMediaField(const char* name, const std::string& value)
{
    std::string line = name;
    line += ": ";
    for (char c : value) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else if (c == '\\')
            line += "\\\\";
        else
            line += c;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void PrintMediaField(const char* name, int64_t value) { std::printf("%s: %lld\n", name, static_cast<long long>(value)); }

} // namespace orbica::tool
