// Which reading a file gets, by its lower-case extension.
//
// 26 buckets, one per first letter "a" to "z"; each row keeps the rest of
// its extension, its file class and sub-type. Lookup finds the first row of
// the bucket whose rest equals the extension's rest exactly; an extension
// that does not start with "a" to "z" is never found (callers lower-case
// first).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::enrol {

enum class FileClass : uint8_t {
    Archive = 0,    // sub-type: the archive lister's type code
    Document = 1,   // 0 module, 1 HTML, 2 Office or RTF, 3 PDF
    Audio = 2,      // 0 MPEG audio, 1 Ogg Vorbis, 2 ASF/WMA
    Picture = 3,    // 0
    Executable = 4, // 255
};

inline constexpr uint8_t DOCUMENT_MODULE = 0;
inline constexpr uint8_t DOCUMENT_HTML = 1;
inline constexpr uint8_t DOCUMENT_OFFICE = 2;
inline constexpr uint8_t DOCUMENT_PDF = 3;
inline constexpr uint8_t SUBTYPE_ANY = 255;

class CExtensionTable {
public:
    struct Row {
        std::string rest; // the extension without its first letter
        FileClass fileClass;
        uint8_t subType;
    };

    // The table with every extension the scanner reads.
    CExtensionTable();

    void Add(std::string_view extension, FileClass fileClass, uint8_t subType);
    // False when not found.
    bool Lookup(std::string_view extension, FileClass* fileClass, uint8_t* subType) const;
    size_t RowCount() const;

private:
    std::array<std::vector<Row>, 26> m_buckets;
};

// The picture extensions read even when no reading is asked for: every
// picture row but "raw" and "rdi". False for an empty extension.
bool IsPictureExtension(std::string_view extension);

} // namespace orbica::enrol
