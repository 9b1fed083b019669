// The archive listing library's interface: lists the directory of an archive
// file into a ListingDocument and writes the listing into a stream as an
// "arc" record:
//
//   offset size meaning
//   0      4    N, length of the XML text, unsigned 32-bit little-endian
//   4      N    the listing document as UTF-8 XML
//
// Nothing is ever extracted: listers walk headers only, and entry names are
// data that never reach a path. Nothing here throws.
#pragma once

#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/ArchiveNames.h"
#include "OrbicaDecomp/CExtractInfo.h"
#include "OrbicaDecomp/ListingDocument.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::storage {
class ByteStream;
}

class CExtract {
public:
    CExtract();
    ~CExtract();
    CExtract(const CExtract&) = delete;
    CExtract& operator=(const CExtract&) = delete;

    // Lists the archive at path with the lister of type (ArchiveNames.h) into
    // document, creating its root "a" when it has none. TYPE_UNKNOWN tries
    // every lister in turn until one succeeds; what a failing lister added
    // stays. An unknown type adds nothing. reserved is passed on and unused.
    // context (optional) carries the cancel flag and limits in, and the
    // reason of a failure out.
    static bool GetDirTree(const std::string& path, const std::string& reserved, uint8_t type,
                           ListingDocument* document, ListContext* context = nullptr);

    // Lists the archive into document (the held document when nullptr), emptied
    // first, adds the path cut to its last levels components ("b"), and writes
    // one record at the stream's position; *startPosition receives that
    // position. False with error set when listing, the path element or a write
    // into the stream fails (a failed write leaves whatever the stream took).
    bool WriteDecompressedArchive2Stream(const std::string& path, const std::string& reserved, int levels,
                                         uint8_t type, orbica::storage::ByteStream& stream, uint64_t* startPosition,
                                         ListingDocument* document = nullptr, ListContext* context = nullptr,
                                         orbica::Error* error = nullptr);

    // The record bytes (length and XML) of document, as written to a stream.
    static orbica::Error BuildListingRecord(const ListingDocument& document, std::string& record);

    // The path text stored for an archive: the path from its levels-th last
    // "\" or "/" on, the whole path when levels < 1 or there are fewer.
    static std::string CutPathToLevels(const std::string& path, int levels);

    // Adds the entry whose path components are components (outermost first)
    // unless it is there already, creating missing folders from a copy of
    // entry with directory 1, size, packed size and CRC 0 and no comment. A folder entry
    // whose folder was made up earlier from a member's path gives that folder
    // its values (an archive may hold a folder after its members). True when
    // the entry's node exists afterwards. Components beyond
    // ListingDocument::MAX_DEPTH are joined with "/" into the last one.
    static bool CreateNode(ListingDocument* document, const std::vector<std::string>& components,
                           const CExtractInfo* entry);

    // Text of the first "b" / "c" under the root; false (out empty) when none.
    static bool GetArchivefullPath(const ListingDocument* document, std::string& out);
    static bool GetArchiveComments(const ListingDocument* document, std::string& out);
    // Appends a "b" / "c" under the root; an empty text appends nothing and
    // succeeds; false when the document is null or has no root.
    static bool SetArchivefullPath(ListingDocument* document, std::string_view text);
    static bool SetArchiveComments(ListingDocument* document, std::string_view text);

    // Splits text at every occurrence of separator (matched as a whole); the
    // pieces are trimmed of white space and empty ones dropped. The list is
    // emptied first. False only when list is null or separator is empty.
    static bool GetListBySeperator(std::string_view text, std::string_view separator, std::vector<std::string>* list);
    // The components of a member's stored path: split as above, and "."
    // components (of "./docs/a.txt", as `tar c .` writes) dropped too. An
    // empty list names the archive's own top folder.
    static bool SplitMemberPath(std::string_view path, std::string_view separator, std::vector<std::string>* list);

    // Matches pattern (brace groups, \d \w \h \q abbreviations) once against
    // text and appends the trimmed, non-empty texts of its groups. False when
    // list is null, the pattern does not parse or does not match.
    static bool GetRegExpList(std::string_view text, std::string_view pattern, std::vector<std::string>* list);

    // Calendar fields of a time as a Windows SYSTEMTIME carries them.
    struct SystemTime {
        int year = 1970;
        int month = 1;  // 1-12
        int day = 1;    // 1-31
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    // Date and time as text. With localeFormat false: dateFormat (default
    // "yyyy'-'MM'-'dd") + "T" + timeFormat (default "HH':'mm':'ss"); with it
    // true: the pictures when given, else the locale's date and "HH':'mm",
    // joined by a blank. Pictures: yyyy yy MM M dd d HH H hh h mm m ss s tt,
    // text in single quotes literally. Always true.
    static bool getDateTimeStrFormat(const SystemTime* time, bool localeFormat, std::string& out,
                                     const char* dateFormat = nullptr, const char* timeFormat = nullptr);

    // Archive bytes of unknown encoding to UTF-8: valid UTF-8 stays (control
    // characters kept as they are: they are data), anything else is read as
    // Windows-1252, the usual code page of the archivers that wrote them.
    static std::string ConvertA2W(std::string_view bytes);
    // UTF-8 to Windows-1252; characters it lacks become "?".
    static std::string ConvertW2A(std::string_view utf8);

    const ListingDocument& HeldDocument() const { return m_document; }

private:
    ListingDocument m_document; // the listing of the last WriteDecompressedArchive2Stream
};
