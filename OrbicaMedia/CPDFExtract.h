// Version, document information and page count of a PDF file.
#pragma once

#include "OrbicaMedia/MediaExport.h"
#include "OrbicaMedia/MediaText.h"
#include "platform/core/RegularFile.h"

#include <cstdint>
#include <memory>

class ORBICA_MEDIA_EXPORT CPDFExtract {
public:
    struct tag_PDFSummary {
        MediaText title;
        MediaText subject;
        MediaText author;
        MediaText keywords;
        MediaText creator;
        MediaText producer;
        MediaText pdfVersion;    // the text after "%PDF-"
        MediaText creationDate;  // time texts: "%X" of a time_t
        MediaText modDate;
        uint16_t pageCount = 0;
    };

    // Reads the file at path (UTF-8); the scratch buffer is lent for the
    // duration of the constructor.
    CPDFExtract(const char* path, void* scratch, int scratchBytes);
    ~CPDFExtract();
    CPDFExtract(const CPDFExtract&) = delete;
    CPDFExtract& operator=(const CPDFExtract&) = delete;

    // The nine texts "", page count 0.
    static void ResetPorps(tag_PDFSummary& summary);
    // The record when valid, else null.
    tag_PDFSummary* getPDFInfo();
    int isValidFormat() const { return m_isValid; }

    // Trailer values and cross-reference sections of the reading; defined
    // beside the reader.
    struct ParseState;

private:
    orbica::RegularFile m_file;          // open until destruction
    int32_t m_isValid = 0;
    std::unique_ptr<ParseState> m_state; // cross-reference list, trailer values
    tag_PDFSummary m_summary;
};
