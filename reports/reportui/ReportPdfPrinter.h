// The printed form of a report page as a PDF file, without a window: for
// orbica-tool-pdf, which orbica-tool report --pdf runs. Needs a Qt
// application object; PrintPageToPdf makes one when none exists.
#pragma once

#include "platform/core/Error.h"

#include <string>

namespace orbica::reportui {

// The page saved at pagePath (its pictures as files beside it, as
// SaveReportHtml writes them) printed to path, whole or not at all.
Error PrintPageToPdf(const std::string& pagePath, const std::string& path);

} // namespace orbica::reportui
