// Fuzz harness of the table-of-contents reader. Beyond "no crash" it checks
// what callers rely on: a parsed table holds 1 to 99 tracks and the lead-out,
// no track length wraps, and disc reading of any answer leaves a record
// whose counts stay within their arrays.
#include "drives/CCDDriveManager.h"
#include "drives/TocParser.h"
#include "fuzz/common/Require.h"
#include "platform/scsi/FakeDriveTransport.h"


using namespace orbica;
using namespace orbica::drives;

using orbica::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Toc toc;
    Error error;
    if (ParseToc(data, size, &toc, &error)) {
        Require(toc.trackCount() >= 1 && toc.trackCount() <= MAX_TOC_TRACKS);
        Require(toc.entries.size() == toc.trackCount() + 1);
        for (size_t i = 0; i < toc.trackCount(); ++i)
            Require(FramesBetween(toc.entries[i], toc.entries[i + 1]) < 100u * 4500u);
        CddbDiscId id;
        ComputeDiscId(toc, &id);
        Require(id.trackCount == static_cast<int>(toc.trackCount()));
    }

    scsi::DiscModel model;
    model.vendor = "FUZZ";
    model.tocRaw.assign(data, data + size);
    if (model.tocRaw.empty())
        model.tocRaw.push_back(0);
    CCDDriveManager manager;
    manager.SetLabelQuery([](const CDDriveInfo&, std::string*) { return false; });
    const int index = manager.AddDrive(std::make_unique<scsi::FakeDriveTransport>(model), false);
    std::string label;
    manager.ReadDisc(index, &label);
    const CDDriveInfo& info = *manager.GetDrive(index);
    Require(info.trackCount <= MAX_TOC_TRACKS);
    Require(info.lastAudioTrack <= info.trackCount);
    Require(info.isrcList.size() <= info.trackCount);
    Require(info.discBytes >= 0);
    CddbDiscId id;
    manager.GetDiscId(index, &id);
    return 0;
}
