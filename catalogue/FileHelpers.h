// System and file helpers shared by the catalogue and the program: the
// version record, library versions, file and temporary-file helpers,
// resources, volume labels and the one way an error message reaches the
// user from code without a window.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

// The system's version as the program's code paths test it. The program runs
// on the NT family only; the version numbers are those the platform layer
// reports for itself.
struct OSVersionInfo {
    static constexpr uint32_t PLATFORM_WIN32_WINDOWS = 1; // the 9x family
    static constexpr uint32_t PLATFORM_WIN32_NT = 2;

    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
};

// Fills *out; always true here.
bool GetOSVersionInfo(OSVersionInfo* out);

// True for the NT family from version 5.1 on (5.0 and every 9x system are
// false; 6.0 and later are true).
bool IsWindowsXPOrLater();
bool IsWindowsXPOrLater(const OSVersionInfo& version);

// The record a library's "DllGetVersion" fills (our own layout):
//   int32_t DllGetVersion(DllVersionInfo* info);  0 on success
struct DllVersionInfo {
    uint32_t size = sizeof(DllVersionInfo); // set by the caller
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
};

// (major << 16) | minor from the exported "DllGetVersion" of the shared
// library at dllPath (loaded for the call and unloaded again); 0 when the
// library or the function is missing or the call fails.
uint32_t GetDllVersion(const std::string& dllPath);

// True when something exists under path (a file, a folder, a link). A path
// with "*" or "?" in its last component is true when any name matches.
bool FileExists(const std::string& path);

// out = a new name in the temporary folder ($TMPDIR, else /tmp) made of
// prefix. With unique 0 the file is created empty (the name is new);
// otherwise the name is prefix + unique in hexadecimal + ".tmp" and nothing
// is created. False (with *error) when the folder cannot be used.
bool MakeTempFileName(std::string& out, std::string_view prefix, unsigned unique, orbica::Error* error = nullptr);

// True when extension is exactly "cda" and name does not hold ".cda": an
// audio track whose shown name still lacks its ".cda".
bool IsCdaEntry(std::string_view name, std::string_view extension);

// The bytes of the resource name into out. Resources are files of the
// program's resource folder: folder stands for the module that holds them
// (a language folder, say); empty means the uiassets folder of
// orbica::FindResourceFolder(). type is the resource's kind and does not
// change where it is looked for. False for a missing or empty resource and
// for a name that leaves the folder ("..").
bool LoadResourceToStream(std::string_view name, std::string_view type, std::string& out,
                          const std::string& folder = {});

// The volume label of a drive: drive is a mount point (or any path on the
// volume) or a block device. True when the volume can be found; label (when
// given) receives its label, empty when it has none.
bool QueryDriveVolumeLabel(const std::string& drive, std::string* label);
// The label, or empty when it cannot be read (no medium, no such drive).
std::string& GetDriveVolumeLabel(std::string& out, const std::string& drive);

// Where the helpers' own messages go: to the sink when one is installed
// (tests install one to see them), else to standard error. The program
// installs none: its windows show the Error their callers hand up, so a
// message box here would tell the user twice. The sink may be called from
// any thread.
using MessageSink = void (*)(std::string_view caption, std::string_view text);
void SetMessageSink(MessageSink sink);
void ShowErrorMessage(std::string_view text, std::string_view caption = "Error");
