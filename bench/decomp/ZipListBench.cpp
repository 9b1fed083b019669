// Lists a zip file into the listing document and its XML, as the scanner
// does, and prints the number of entries (timed by run.sh); with a second
// argument, writes the record there.
#include "OrbicaDecomp/CExtract.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: decomp_zip_list_bench FILE.zip [RECORD_OUT]\n");
        return 2;
    }
    ListingDocument document;
    ListContext context;
    if (!CExtract::GetDirTree(argv[1], "", ARCHIVE::TYPE_ZIP, &document, &context)) {
        std::fprintf(stderr, "%s\n", context.error.describe().c_str());
        return 1;
    }
    std::string record;
    if (orbica::Error error = CExtract::BuildListingRecord(document, record)) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return 1;
    }
    if (argc > 2) {
        // The record itself, for comparing listings between builds.
        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out || std::fwrite(record.data(), 1, record.size(), out) != record.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "%s: cannot write the record\n", argv[2]);
            return 1;
        }
    }
    std::printf("%zu entries, %zu record bytes\n", document.EntryCount(), record.size());
    return 0;
}
