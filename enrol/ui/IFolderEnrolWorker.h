// What the add-folder dialog needs of the worker that enrols a folder: the
// enrolment run over the open library (MakeLibraryEnrolWorker), or a
// stand-in in tests. The worker reports through the observer, which only
// posts; Stop and the destructor cancel and join.
#pragma once

#include "enrol/CEnrolmentRun.h"

#include <functional>
#include <memory>

namespace orbica::shell {
class CLibraryController;
}

namespace orbica::enrol::ui {

class IFolderEnrolWorker {
public:
    virtual ~IFolderEnrolWorker() = default;

    // Starts the worker; an error when it cannot start.
    virtual Error Start(EnrolRequest request, IEnrolmentObserver* observer) = 0;
    // Clears the continue flag and waits for the worker.
    virtual void Stop() = 0;
    // Waits for a worker that has reported its end.
    virtual void Join() = 0;

    // Read by the dialog's timer while the worker runs.
    virtual const ScanProgress& Progress() const = 0;
    virtual uint64_t KnownTotal() const = 0;
    // Where the entry went (after the end).
    virtual library::CategoryPath TargetCategory() const = 0;
};

using FolderEnrolWorkerFactory = std::function<std::unique_ptr<IFolderEnrolWorker>()>;

// The enrolment run over the controller's library; it holds the library's
// lock while it runs, so the autosave skips meanwhile.
std::unique_ptr<IFolderEnrolWorker> MakeLibraryEnrolWorker(shell::CLibraryController& controller);

} // namespace orbica::enrol::ui
