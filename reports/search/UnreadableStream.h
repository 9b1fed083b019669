// A stream a search could not read to its end: its hits after the fault
// are missing, and the search says so instead of ending as if complete.
#pragma once

#include <cstddef>
#include <string>

struct UnreadableStream {
    size_t jobIndex = 0;     // the job that read it (library order)
    std::string streamName;  // "col..." content document, part or "arc..." listings
    std::string displayText; // the entry as the progress lines name it
    std::string reason;      // what failed, for a person to read
};

// "Music->Rock\Disc 1 (col1-1-1.xml): corrupt at offset 80: ..."
std::string DescribeUnreadableStream(const UnreadableStream& stream);
