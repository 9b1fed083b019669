// The printed form of a report page as a PDF file, without a window: for
// orbica-tool, which has no report window. Needs a Qt application object
// with the web schemes registered; PrintHtmlToPdf makes one when none exists.
#pragma once

#include "platform/core/Error.h"
#include "reports/report/ReportLibrary.h"

#include <string>

namespace orbica::reportui {

// The page's "orbica:" pictures are read from library. The file is written
// whole or not at all.
Error PrintHtmlToPdf(const std::string& html, const std::string& path, const report::ReportLibrary& library);

// The page saved at pagePath (its pictures as files beside it, as
// SaveReportHtml writes them) printed to path, whole or not at all.
Error PrintPageToPdf(const std::string& pagePath, const std::string& path);

} // namespace orbica::reportui
