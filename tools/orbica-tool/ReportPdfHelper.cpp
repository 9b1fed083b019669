#include "tools/orbica-tool/ReportPdfHelper.h"

#include "platform/core/ScopeExit.h"
#include "reports/report/ReportSave.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace orbica::tool {

Error PrintReportPdf(const std::string& html, const std::string& pdfPath, const report::ReportLibrary& library,
                     const std::string& programFolder)
{
    const std::string helper = programFolder + "/" + PDF_HELPER_NAME;
    if (::access(helper.c_str(), X_OK) != 0)
        return Error(ErrorCode::NotFound, std::string("--pdf needs ") + PDF_HELPER_NAME + " beside orbica-tool");
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orbica-report-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!::mkdtemp(folder.data()))
        return Error(ErrorCode::IoError, std::string("no temporary folder for the page: ") + std::strerror(errno));
    const std::string folderPath(folder.data());
    const ScopeExit removeFolder([&folderPath] {
        std::error_code ignored;
        std::filesystem::remove_all(folderPath, ignored);
    });
    // The page with its pictures as files: the printed form needs no
    // "orbica:" handler.
    const std::string page = folderPath + "/report.html";
    const report::HtmlSaveResult saved = report::SaveReportHtml(html, page, library);
    if (saved.error)
        return saved.error;

    // The arguments go to the program as they are: no shell reads them.
    std::vector<char*> argv = {const_cast<char*>(helper.c_str()), const_cast<char*>(page.c_str()),
                               const_cast<char*>(pdfPath.c_str()), nullptr};
    pid_t child = 0;
    if (const int failed = ::posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv.data(), environ))
        return Error(ErrorCode::IoError, helper + " did not start: " + std::strerror(failed));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return Error(ErrorCode::IoError, helper + " could not be waited for: " + std::strerror(errno));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Error(ErrorCode::IoError, "the page could not be printed (" + std::string(PDF_HELPER_NAME) + " failed)");
    return {};
}

} // namespace orbica::tool
