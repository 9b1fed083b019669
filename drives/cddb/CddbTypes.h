// What the CDDB client hands back: a site of the server list, a match of a
// disc query, and a disc record read in the xmcd format.
#pragma once

#include <string>
#include <vector>

namespace orbica::drives {

struct CddbSite {
    std::string host;
    int port = 80;
    std::string path;         // "/~cddb/cddb.cgi"
    std::string latitude;     // "N000.00"
    std::string longitude;    // "W000.00"
    std::string description;

    bool operator==(const CddbSite&) const = default;
};

struct CddbMatch {
    std::string category;     // "rock"
    std::string discId;       // "020aa801"
    std::string title;        // "Artist / Title"
};

struct CddbDiscRecord {
    std::string category;
    std::vector<std::string> discIds; // DISCID= may list several, comma-separated
    std::string artist;               // DTITLE before " / "
    std::string title;                // DTITLE after " / " (the whole DTITLE when it has none)
    std::string year;
    std::string genre;
    std::vector<std::string> trackTitles;
    std::string extendedData;         // EXTD
    std::vector<std::string> trackExtendedData;
    std::string playOrder;
    std::vector<int> trackOffsets;    // from the "# Track frame offsets" comment
    int discLengthSeconds = 0;        // from "# Disc length"
    int revision = -1;                // from "# Revision", -1 when absent
};

} // namespace orbica::drives
