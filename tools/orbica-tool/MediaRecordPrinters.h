// The record printers of "orbica-tool media": one printer per kind of file,
// chosen by extension as the scanner chooses the reader. A printer reads the
// file, prints one "name: value" line per field of its record and returns
// the exit status (0 read, 1 not read).
//
// A source file adds printers with a file-scope registrar:
//
//   static orbica::tool::MediaPrinterRegistrar pdfPrinter({".pdf"}, PrintPdfSummary);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace orbica::tool {

using MediaPrinter = int (*)(const std::string& path);

class MediaPrinterRegistrar {
public:
    // extensions with the dot, lower case (".mp3").
    MediaPrinterRegistrar(std::initializer_list<const char*> extensions, MediaPrinter print);
};

// The printer registered for path's extension (compared without regard to
// case), or nullptr.
MediaPrinter FindMediaPrinter(const std::string& path);

// Prints "name: value" on one line; CR, LF and backslash in value are
// written as \r, \n and \\ so that every field stays on its line.
void PrintMediaField(const char* name, const std::string& value);
void PrintMediaField(const char* name, int64_t value);

} // namespace orbica::tool
