// Document properties of Office compound documents and RTF files.
#pragma once

#include "OrbicaMedia/MediaExport.h"
#include "OrbicaMedia/MediaText.h"

#include <cstdint>

class ORBICA_MEDIA_EXPORT COfficeExtract {
public:
    struct tag_OFFICEPROPS {
        MediaText title;
        MediaText subject;
        MediaText author;
        MediaText keywords;
        MediaText comments;
        MediaText templateName;   // "template"
        MediaText lastAuthor;
        MediaText appName;
        int32_t revNumber = -1;   // -1 when none was read
        int32_t pageCount = 0;
        MediaText editTime;       // time texts: "%X" of a time_t
        MediaText lastPrinted;
        MediaText created;
        MediaText lastSaved;
    };

    // Reads the properties of the file at path (UTF-8); the scratch buffer
    // is lent for the duration of the constructor.
    COfficeExtract(const char* path, void* scratch, int scratchBytes);
    ~COfficeExtract();
    COfficeExtract(const COfficeExtract&) = delete;
    COfficeExtract& operator=(const COfficeExtract&) = delete;

    // The twelve texts "", revision -1, page count 0.
    static void ResetPorps(tag_OFFICEPROPS& props);
    // The record when valid, else null.
    tag_OFFICEPROPS* getOfficefileInfo();
    int isValidFormat() const { return m_isValid; }

private:
    int32_t m_isValid = 0;
    tag_OFFICEPROPS m_props;
};
