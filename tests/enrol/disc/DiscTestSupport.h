// Helpers of the add-disc tests: a fake drive whose data disc is "mounted"
// on a temporary folder, a library, and what a run leaves in the library.
#pragma once

#include "../EnrolTestSupport.h"
#include "../../drives/DriveTestSupport.h"
#include "enrol/disc/CDiscEnrolmentRun.h"

#include <map>
#include <string>

namespace orbica::enrol::test {

// A fake drive of a model from tests/data/drives whose data disc's files are
// a temporary folder ("a.txt", "docs/b.txt", "docs/deep/c.txt").
struct DiscRig {
    explicit DiscRig(const std::string& modelName, bool mounted = true);

    TempFolder files;
    drives::test::FakeDriveRig drive;
};

// Every stream of the library with its bytes, and the library document.
std::map<std::string, std::string> Snapshot(TestLibrary& library);

// Reads the rig's disc and runs the disc enrolment into the library's
// category with request as given (its preview is filled here).
EnrolResult AddDisc(TestLibrary& library, DiscRig& rig, DiscEnrolRequest request, Error* error = nullptr,
                    IEnrolmentObserver* observer = nullptr, uint16_t* number = nullptr);

// The operation codes 1Eh (PREVENT ALLOW MEDIUM REMOVAL) of the log, as
// their prevent byte: 1 lock, 0 unlock.
std::vector<int> TrayLockCommands(const drives::test::FakeDriveRig& drive);

} // namespace orbica::enrol::test
