// Version information of an executable or library file.
#pragma once

#include "OrbicaMedia/MediaExport.h"
#include "OrbicaMedia/MediaText.h"

#include <cstdint>
#include <memory>

class CVersionInfoReader; // internal: loads the version resource

class ORBICA_MEDIA_EXPORT CExecutable {
public:
    struct tag_ModuleInfo {
        MediaText comments;
        MediaText companyName;
        MediaText fileDescription;
        MediaText fileVersion;      // "%d.%d.%d.%d" from the fixed version block
        MediaText languages;        // language names joined by ","
        MediaText internalName;
        MediaText legalCopyright;
        MediaText legalTrademarks;
        MediaText originalFilename;
        MediaText productName;
        MediaText productVersion;
        MediaText specialBuild;
    };

    // Reads the version resource of the file at path (UTF-8); the scratch
    // buffer is lent for the duration of the constructor.
    CExecutable(const char* path, void* scratch, int scratchBytes);
    ~CExecutable();
    CExecutable(const CExecutable&) = delete;
    CExecutable& operator=(const CExecutable&) = delete;

    // All twelve texts "".
    static void ResetPorps(tag_ModuleInfo& info);
    // The record when valid, else null.
    tag_ModuleInfo* getfileInfo();
    int isValidFormat() const { return m_isValid; }

private:
    std::unique_ptr<CVersionInfoReader> m_versionInfo;
    int32_t m_isValid = 0;
    tag_ModuleInfo m_info;
};
