#include "enrol/EnrolRunSteps.h"

#include <exception>

#include "catalogue/CatalogShortNames.h"

namespace orbica::enrol {

int ShortNameIndex(std::string_view name)
{
    for (int i = 0; i < CatalogShortNamesCount; ++i)
        if (CatalogShortNames[i] == name)
            return i;
    return -1;
}

std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

int ExceptionDepth(const std::string& fullPath, size_t rootLength)
{
    if (fullPath.size() <= rootLength)
        return 0;
    int depth = 0;
    std::string_view rest = std::string_view(fullPath).substr(rootLength);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos)
            end = rest.size();
        if (end > start)
            ++depth;
        start = end + 1;
    }
    return depth;
}

void ResetProgress(ScanProgress& progress)
{
    progress.progress.store(0);
    progress.byteTotal.store(0);
    progress.files.store(0);
    progress.folders.store(0);
    progress.partCount.store(-1);
    progress.deepestLevel.store(0);
    progress.unreadableFolders.store(0);
    progress.tooDeepFolders.store(0);
    progress.unreadableFiles.store(0);
}

void DestroyRunStreams(storage::Storage root, const library::CategoryPath& path, uint16_t n, int32_t partCount)
{
    // Clean-up after a failure: a stream the run did not write is NotFound,
    // and one that cannot go stays unreferenced by the catalogue.
    (void)root.destroyElement(library::ContentStreamName(path, n));
    for (int32_t k = 1; k <= partCount; ++k)
        (void)root.destroyElement(library::GetContentPartStreamName(path, n, static_cast<uint32_t>(k)));
    (void)root.destroyElement(library::GetThumbnailStreamName(path, n));
    (void)root.destroyElement(library::GetArchiveStreamName(path, n));
}

void StartRunThread(std::thread& worker, std::atomic<bool>& running, std::function<EnrolResult(Error*)> body,
                    IEnrolmentObserver* observer, const char* failureText)
{
    running.store(true);
    worker = std::thread([&running, body = std::move(body), observer, failureText]() {
        Error error;
        EnrolResult result = EnrolResult::Failed;
        try {
            result = body(&error);
        } catch (const std::exception& failure) {
            error = Error(ErrorCode::IoError, failure.what());
        } catch (...) {
            error = Error(ErrorCode::IoError, failureText);
        }
        running.store(false);
        if (observer)
            observer->OnScanDone(result, error);
    });
}

} // namespace orbica::enrol
