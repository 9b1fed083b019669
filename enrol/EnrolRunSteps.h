// Steps that the folder and the disc enrolment runs share.
#pragma once

#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/CEnrolmentRun.h"
#include "enrol/ScanSettings.h"
#include "platform/storage/Storage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace orbica::enrol {

// The index of a short element name in the catalogue's name table, -1 when
// it is none.
int ShortNameIndex(std::string_view name);

// path without trailing "/" (a lone "/" stays).
std::string StripTrailingSlashes(std::string path);

// Levels of an exception below the root: its non-empty pieces after the root.
int ExceptionDepth(const std::string& fullPath, size_t rootLength);

// Zeroes every counter of a run's progress (the continue flag stays).
void ResetProgress(ScanProgress& progress);

// Destroys the streams a run wrote for entry n: content, parts 1..partCount,
// thumbnails and archive listings.
void DestroyRunStreams(storage::Storage root, const library::CategoryPath& path, uint16_t n, int32_t partCount);

// Marks the run as running and starts body on worker (an earlier thread is
// joined by the caller). An exception ends the run as failed with its text
// (failureText for one without); running is cleared before the observer
// hears the end.
void StartRunThread(std::thread& worker, std::atomic<bool>& running, std::function<EnrolResult(Error*)> body,
                    IEnrolmentObserver* observer, const char* failureText);

} // namespace orbica::enrol
