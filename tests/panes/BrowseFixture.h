// A small library for the browsing tests, made through the library API:
//
//   1 Music                      (category)
//     1 Best of "Live"           (audio CD, media type 1)
//   2 Films & "Series" [old]     (category)
//     1 Folder "One" & Co        (folder entry, type 13): content below
//     3 Sub                      (category, empty)
//   3 Empty                      (category)
//
// Content of entry 2/1 (main stream col2-1.xml, parts col2-1-1, col2-1-2):
//   Docs "q" [1]/ b.txt (20 B), a.txt (10 B), inner/
//   Big/           moved to part 1: p1.bin (3000000000 B), Deep/ (part 2: deep.txt), Shallow/
//   BigSister/     empty
//   root & file.mp3, Zed.TXT, a file named with a trailing blank "pad "
#pragma once

#include "catalogue/library/CLibraryFile.h"

#include <memory>
#include <string>

namespace orbica::browsefixture {

inline constexpr const char* FOLDER_ENTRY_LABEL = "Folder \"One\" & Co";
inline constexpr const char* FILMS_NAME = "Films & \"Series\" [old]";

// Creates the library at path and leaves it open in *out (not yet saved).
std::string MakeBrowseLibrary(const std::string& path, library::CLibraryFile* out);

// The XML of the main content document and of its parts.
std::string MainContentXml();
std::string PartOneXml();
std::string PartTwoXml();

} // namespace orbica::browsefixture
