// Saving a shown report: as HTML with its pictures in files beside it, and
// as XML without its pictures. Every file is written to a temporary name
// and renamed over the target, so a failed save leaves no half file.
#pragma once

#include "reports/report/ReportLibrary.h"

#include "platform/core/Error.h"

#include <string>
#include <vector>

namespace orbica::report {

struct HtmlSaveResult {
    Error error;                            // the page could not be written
    std::vector<std::string> failedPictures; // pictures that could not be written (stream names)
    int picturesWritten = 0;
};

// Writes html (a page rendered by the display stylesheet) to path. Each
// picture of the open library ("orbica:" source) is copied into the folder
// "image" beside path (created when missing; path's own folder when it
// cannot be) under a name made from its stream name alone, unique within
// the save, and the page points at that file. A picture whose stream does
// not exist loses its source. Nothing is written outside path's folder.
HtmlSaveResult SaveReportHtml(const std::string& html, const std::string& path, const ReportLibrary& library);

// The report XML without its "cover-image" elements (their "orbica:" URLs
// mean nothing outside the running program). The input is not changed.
Error StripCovers(const std::string& reportXml, std::string* out);
// StripCovers, then written to path.
Error SaveReportXml(const std::string& reportXml, const std::string& path);

// A file name made of the stream name's letters, digits, "-" and "_"
// (others become "_"), never empty, "." or ".."; exposed for tests.
std::string PictureFileName(const std::string& streamName, const std::string& extension);

} // namespace orbica::report
