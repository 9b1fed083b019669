// Title, description and keywords of an HTML page.
#pragma once

#include "OrbicaMedia/MediaExport.h"
#include "OrbicaMedia/MediaText.h"
#include "platform/core/RegularFile.h"

#include <cstdint>

class ORBICA_MEDIA_EXPORT CHTMLExtract {
public:
    struct tag_HTMLInfo {
        MediaText title;
        MediaText description;
        MediaText keywords;
    };

    // Reads the page at path (UTF-8) through the lent scratch buffer; the
    // extension (with or without the dot) decides whether the file is read
    // at all. The buffer is not used after the constructor returns.
    CHTMLExtract(const char* path, void* scratch, int scratchBytes, const char* extension);
    ~CHTMLExtract();
    CHTMLExtract(const CHTMLExtract&) = delete;
    CHTMLExtract& operator=(const CHTMLExtract&) = delete;

    // The three texts "".
    static void ResetPorps(tag_HTMLInfo& info);
    // The record when its description or its title is non-empty, else null.
    tag_HTMLInfo* getHtmlInfo();
    int isValidFormat() const { return m_isValid; }

private:
    int32_t m_isValid = 0;       // the page was read
    bool m_isUnicode = false;    // the page was read as UTF-16 text
    orbica::RegularFile m_file;  // open until destruction
    tag_HTMLInfo m_info;
};
