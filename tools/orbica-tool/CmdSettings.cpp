// orbica-tool settings: reads and writes a settings file given by path.
//
//   settings get FILE USER SECTION KEY           prints the value
//   settings set FILE USER SECTION KEY VALUE     stores a text
//   settings set FILE USER SECTION KEY VALUE --int   stores an integer
//   settings set FILE USER SECTION KEY           removes the key
//   settings dump FILE                           prints the decoded XML
//
// Reading never moves or changes FILE. When set replaces a file that cannot
// be read as settings, that file is kept as FILE.bad (or FILE.bad.1, ...:
// an earlier kept copy is never replaced) and a warning on standard error
// says so. A compound file (a library) is refused: it is no settings file.
#include "catalogue/settings/CSettingsStore.h"
#include "platform/storage/CompoundFile.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <charconv>
#include <cstdio>

namespace {

using orbica::CSettingsStore;
using orbica::tool::Arguments;
using orbica::tool::Fail;

constexpr const char* USAGE = "settings get|set FILE USER SECTION KEY [VALUE [--int]] | settings dump FILE";

int Usage() { return orbica::tool::UsageError(USAGE); }

// A library or another program's compound document given by mistake must
// not be read as damaged settings and moved aside.
bool IsNoSettingsFile(const std::string& path) { return orbica::storage::CompoundFile::HasSignature(path); }

int RefuseCompoundFile(const std::string& path)
{
    return Fail(path + " is a compound file (a library or another program's document), not a settings file");
}

void TellKeptDamagedFile(const CSettingsStore& store)
{
    if (!store.GetKeptDamagedFile().empty())
        std::fprintf(stderr, "orbica-tool: the settings file could not be read; it was kept as %s\n",
                     store.GetKeptDamagedFile().c_str());
}

int RunDump(const Arguments& args)
{
    if (args.size() != 2)
        return Usage();
    if (IsNoSettingsFile(args[1]))
        return RefuseCompoundFile(args[1]);
    pugi::xml_document document;
    bool opened = false;
    bool parsed = false;
    orbica::Error error;
    if (!CSettingsStore::LoadDocument(document, args[1], &opened, &parsed, &error))
        return Fail(error.describe());
    if (!parsed)
        return Fail(args[1] + ": no settings could be read from this file");
    std::fputs(CSettingsStore::SerializeDocument(document).c_str(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

int RunSettingsCommand(const Arguments& args)
{
    if (args.empty())
        return Usage();
    if (args[0] == "dump")
        return RunDump(args);
    bool get = args[0] == "get";
    if ((!get && args[0] != "set") || args.size() < 5)
        return Usage();
    CSettingsStore store(args[1], args[2]);
    const std::string& section = args[3];
    const std::string& key = args[4];
    if (IsNoSettingsFile(args[1]))
        return RefuseCompoundFile(args[1]);
    if (!store.Open())
        return Fail(store.GetLastError().describe());

    if (get) {
        if (args.size() != 5)
            return Usage();
        std::printf("%s\n", store.ReadString(section, key.c_str()).c_str());
        return 0;
    }

    bool written = false;
    if (args.size() == 5) {
        written = store.WriteString(section, key.c_str(), nullptr);
        if (!written)
            return Fail("no key " + section + "/" + key + " for user " + args[2]);
    } else if (args.size() == 7 && args[6] == "--int") {
        int value = 0;
        const std::string& text = args[5];
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            return Fail("not a 32-bit integer: " + text);
        written = store.WriteInt(section, key.c_str(), value);
    } else if (args.size() == 6) {
        written = store.WriteString(section, key.c_str(), args[5].c_str());
    } else {
        return Usage();
    }
    if (!written)
        return Fail("the section or key is not a name the settings file can hold: " + section + "/" + key);
    const bool saved = store.Save();
    TellKeptDamagedFile(store);
    if (!saved)
        return Fail(store.GetLastError().describe());
    return 0;
}

orbica::tool::ToolCommandRegistrar registrar("settings", USAGE, RunSettingsCommand);

} // namespace
