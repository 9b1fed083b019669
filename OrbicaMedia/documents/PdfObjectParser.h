// A small reader of PDF syntax for the dictionaries the PDF reader looks at
// (trailer, cross-reference stream head, document information, catalogue,
// page tree root, linearization parameters). It reads one dictionary from a
// piece of the file and keeps its direct values: numbers, names, strings and
// indirect references; nested dictionaries and arrays are skipped (arrays of
// numbers are kept, for /W and /Index). A piece cut in the middle keeps what
// was complete before the cut. Internal to libOrbicaMedia.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::media {

struct PdfValue;
using PdfDictionary = std::map<std::string, PdfValue>;

struct PdfValue {
    enum class Kind { Number, Name, String, Reference, NumberArray, Dictionary, Other };
    Kind kind = Kind::Other;
    double number = 0;                       // Number
    int64_t objectNumber = 0;                // Reference: "n g R"
    std::string text;                        // Name (without "/"), String (decoded bytes)
    std::vector<int64_t> numbers;            // NumberArray
    std::shared_ptr<PdfDictionary> entries;  // Dictionary (nested up to MAX_KEPT_DEPTH)
};

class PdfObjectParser {
public:
    static constexpr int MAX_NESTING = 32;
    static constexpr int MAX_KEPT_DEPTH = 2; // nested dictionaries kept below the top one

    explicit PdfObjectParser(std::string_view text) : m_text(text) {}

    size_t position() const { return m_position; }
    void setPosition(size_t position) { m_position = position < m_text.size() ? position : m_text.size(); }

    // Skips white space (blank, TAB, CR, LF, FF, NUL) and comments.
    void skipWhiteSpace();
    // True and moves past it when the next token is the keyword.
    bool acceptKeyword(std::string_view keyword);
    // Reads an unsigned integer token; false when none is next.
    bool readInteger(int64_t& value);
    // Skips "n g obj" when it is next; false otherwise (position unchanged).
    bool skipObjectHead();
    // Reads the dictionary that starts at the next "<<". False when no
    // dictionary starts there; otherwise true, with the entries read before
    // the end or the cut.
    bool readDictionary(PdfDictionary& out);
    // Reads one direct value (a dictionary, string, number, name, ...) the
    // way dictionary entries are read; false when none can be read here.
    bool readObjectValue(PdfValue& out);
    // True when a read stopped at the end of the piece rather than at a
    // fault: the caller may read a longer piece and try again.
    bool wasCut() const { return m_cut; }

    // After a stream dictionary: moves past "stream" and its line end to the
    // first data byte; false when no "stream" keyword follows.
    bool skipStreamKeyword();

    // Text of a PDF string as UTF-8: UTF-16BE with its byte-order mark and
    // UTF-8 with its mark are decoded, anything else is PDFDocEncoding, read
    // as Latin-1 with the Windows-1252 letters of 0x80-0x9F.
    static std::string DecodeTextString(std::string_view bytes);

private:
    bool readEntries(PdfDictionary& out, int depth);
    bool readValue(PdfValue& value, int depth);
    bool readLiteralString(std::string& out);
    bool readHexString(std::string& out);
    bool readName(std::string& out);
    bool readNumberToken(double& value, bool& isInteger);
    bool skipComposite(int depth);

    std::string_view m_text; // the piece of the file
    size_t m_position = 0;   // next byte, <= m_text.size()
    bool m_cut = false;      // a read ran into the end of m_text
};

} // namespace orbica::media
