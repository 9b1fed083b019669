// The common body of the archive lister harnesses: the fuzz input becomes the
// contents of an in-memory file, which the lister walks through the library's
// front door (CExtract::GetDirTree) by its /proc/self/fd path, and the listing
// is then written out as XML. Any crash, sanitizer report or hang is a fault,
// and so is a listing whose XML does not read back to the same listing (what
// the archive pane shows). Included by one harness per program (the file
// descriptor is a static of the program).
#pragma once

#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/ListingXml.h"
#include "fuzz/common/Require.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Lists data[0..size) as an archive of the given type under context's limits
// and writes the listing as XML. Returns false (having listed nothing) when
// the in-memory file cannot take the input.
inline bool ListFuzzInput(const uint8_t* data, size_t size, uint8_t type, ListContext& context)
{
    static const int descriptor = memfd_create("decomp-fuzz-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    if (descriptor < 0 || ftruncate(descriptor, 0) != 0)
        return false;
    if (size > 0 && pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size))
        return false;
    ListingDocument document;
    CExtract::GetDirTree(path, "", type, &document, &context);
    std::string xml;
    if (!WriteListingXml(document, xml)) { // an error when nothing was listed (no root)
        // What the archive pane reads back is what was listed.
        ListingDocument readBack;
        orbica::fuzzing::Require(!ReadListingXml(xml, readBack));
        std::string again;
        orbica::fuzzing::Require(!WriteListingXml(readBack, again) && again == xml);
    }
    return true;
}
