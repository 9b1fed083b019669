#include "DiscTestSupport.h"

#include "catalogue/library/NodeLookup.h"
#include "enrol/disc/FolderMountService.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orbica::enrol::test {

DiscRig::DiscRig(const std::string& modelName, bool mounted) : drive(modelName)
{
    files.File("a.txt", "alpha");
    files.File("docs/b.txt", "bravo!");
    files.File("docs/deep/c.txt", "charlie");
    drive.manager.SetDesktopService(std::make_shared<FolderMountService>(mounted ? files.path() : std::string()));
}

std::map<std::string, std::string> Snapshot(TestLibrary& library)
{
    std::map<std::string, std::string> streams;
    std::vector<storage::ElementInfo> elements;
    EXPECT_FALSE(library.file().GetStorage().list(elements));
    for (const storage::ElementInfo& element : elements)
        streams[element.name] = library.Stream(element.name);
    std::ostringstream document;
    library::FindCategory(library.doc(), {}).print(document, "", pugi::format_raw);
    streams["<document>"] = document.str();
    return streams;
}

EnrolResult AddDisc(TestLibrary& library, DiscRig& rig, DiscEnrolRequest request, Error* error,
                    IEnrolmentObserver* observer, uint16_t* number)
{
    Error local;
    if (!error)
        error = &local;
    EXPECT_TRUE(ReadDiscPreview(rig.drive.manager, rig.drive.index, nullptr, &request.preview, error))
        << error->describe();
    if (request.categoryPath.empty())
        request.categoryPath = library.category();
    request.driveIndex = rig.drive.index;
    CDiscEnrolmentRun run(library.file(), library.lock(), rig.drive.manager);
    const EnrolResult result = run.Run(request, error, observer);
    if (number)
        *number = run.EntryNumber();
    return result;
}

std::vector<int> TrayLockCommands(const drives::test::FakeDriveRig& drive)
{
    std::vector<int> locks;
    for (const scsi::FakeCommandRecord& record : drive.drive->Log())
        if (!record.cdb.empty() && record.cdb[0] == 0x1E && record.cdb.size() > 4)
            locks.push_back(record.cdb[4] & 0x01);
    return locks;
}

} // namespace orbica::enrol::test
