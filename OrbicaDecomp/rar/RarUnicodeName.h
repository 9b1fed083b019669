// The file names of RAR 3.x/4.x headers flagged as Unicode (0x200).
//
// Such a name field holds the name in the archiver's 8-bit code page, a zero
// byte, and then the UTF-16 name packed against the 8-bit one:
//
//   byte 0         high byte shared by characters of kind 1 and 3
//   then groups    a flag byte whose bit pairs (from the top) give the kind of
//                  the next four characters:
//     0  one byte: the character's low byte, high byte 0
//     1  one byte: the low byte, high byte the shared one
//     2  two bytes: low byte, high byte
//     3  a length byte L: when L & 0x80, a correction byte C follows and the
//        next (L & 0x7F) + 2 characters are the 8-bit name's bytes plus C
//        (modulo 256) with the shared high byte; otherwise the next L + 2
//        characters are the 8-bit name's bytes themselves
//
// A field with the flag but without a zero byte holds the name as UTF-8.
#pragma once

#include <string>
#include <string_view>

// The name of a Unicode-flagged field as UTF-8. Damaged packed data ends the
// decoding at the last whole character; nothing is read beyond field.
std::string DecodeRarUnicodeName(std::string_view field);
