// One match of a CDDB query as the program uses it: the category and disc id
// that fetch the disc record, and the artist and title shown to the user.
#pragma once

#include <string>

namespace orbica::enrol {

struct CddbMatch {
    std::string category; // "rock", "misc", ...
    std::string discId;   // eight hexadecimal digits
    std::string artist;
    std::string title;
};

} // namespace orbica::enrol
