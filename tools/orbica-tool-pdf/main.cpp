// orbica-tool-pdf PAGE.html OUT.pdf: the report page orbica-tool report
// saved (its pictures as files beside it) printed to OUT.pdf, written whole
// or not at all. Exit status 0 on success; otherwise a message on stderr.
#include "reports/reportui/ReportPdfPrinter.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orbica-tool-pdf PAGE.html OUT.pdf\n");
        return 2;
    }
    if (orbica::Error error = orbica::reportui::PrintPageToPdf(argv[1], argv[2])) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return 1;
    }
    return 0;
}
