// A small library for the report tests:
//
//   (root) "Loose"                    data folder, no content
//   1 "Music" (comment "Rock & pop")
//     "Émile"  audio CD, 2 tracks, price 9.99, cover "../../evil/x.jpg"
//     "Zeta"   CD-Extra, price 0.02, cover "a/b.png"; data.bin + Track02.cda
//     "Eddy"   audio CD, no tracks stored
//   2 "Films"
//     "Disc F" folder: docs/ (part 1), b.txt 20 bytes, a.txt 10 bytes,
//                                     "  spaced  " 1 byte
// (categories and entries share one numbering: Music is 2, Films 3.)
#pragma once

#include <string>

namespace report_test {

// Writes the library to path with picture as both covers; false on failure.
bool BuildReportLibrary(const std::string& path, const std::string& picture);

} // namespace report_test
