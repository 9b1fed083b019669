// report --pdf: the page saved with its pictures into a temporary folder and
// printed by orbica-tool-pdf, the program beside orbica-tool that holds the
// web engine (loading it here would slow every other command's start).
#pragma once

#include "platform/core/Error.h"
#include "reports/report/ReportLibrary.h"

#include <string>

namespace orbica::tool {

// The name of the printing program, looked for in programFolder.
inline constexpr const char* PDF_HELPER_NAME = "orbica-tool-pdf";

// Writes html's printed form to pdfPath (whole or not at all); the page's
// "orbica:" pictures are read from library.
Error PrintReportPdf(const std::string& html, const std::string& pdfPath, const report::ReportLibrary& library,
                     const std::string& programFolder);

} // namespace orbica::tool
