#include "enrol/ui/IFolderEnrolWorker.h"

#include "ui/CLibraryController.h"

namespace orbica::enrol::ui {

namespace {

class LibraryEnrolWorker : public IFolderEnrolWorker {
public:
    explicit LibraryEnrolWorker(shell::CLibraryController& controller)
        : m_run(controller.unguardedLibrary(), controller.lock()) {}

    Error Start(EnrolRequest request, IEnrolmentObserver* observer) override
    {
        return m_run.Start(std::move(request), observer);
    }
    void Stop() override { m_run.Stop(); }
    void Join() override { m_run.Join(); }
    const ScanProgress& Progress() const override { return m_run.Progress(); }
    uint64_t KnownTotal() const override { return m_run.KnownTotal(); }
    library::CategoryPath TargetCategory() const override { return m_run.CategoryPath(); }

private:
    CEnrolmentRun m_run;
};

} // namespace

std::unique_ptr<IFolderEnrolWorker> MakeLibraryEnrolWorker(shell::CLibraryController& controller)
{
    return std::make_unique<LibraryEnrolWorker>(controller);
}

} // namespace orbica::enrol::ui
