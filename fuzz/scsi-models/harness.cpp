// Fuzz harness of the disc-model and command-dump readers. A model that
// parses drives a full disc reading; a dump that parses is replayed the same
// way. Neither may crash, loop or read past its answers.
#include "drives/CCDDriveManager.h"
#include "platform/scsi/CommandDump.h"
#include "platform/scsi/DiscModel.h"
#include "platform/scsi/FakeDriveTransport.h"
#include "platform/scsi/ReplayTransport.h"

#include <cstdlib>

using namespace orbica;
using namespace orbica::drives;

namespace {

void ReadEverything(std::unique_ptr<scsi::ScsiTransport> transport)
{
    CCDDriveManager manager;
    manager.SetLabelQuery([](const CDDriveInfo&, std::string*) { return false; });
    const int index = manager.AddDrive(std::move(transport), false);
    std::string label;
    manager.ReadDisc(index, &label);
    manager.ReadCDText(index);
    CddbDiscId id;
    manager.GetDiscId(index, &id);
    manager.PreventMediumRemoval(index, false);
    manager.PreventMediumRemoval(index, true);
    if (manager.GetDrive(index)->trackCount > MAX_TOC_TRACKS)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    scsi::DiscModel model;
    Error error;
    if (scsi::ParseDiscModel(text, &model, &error))
        ReadEverything(std::make_unique<scsi::FakeDriveTransport>(model));
    std::vector<scsi::DumpExchange> exchanges;
    if (scsi::ParseCommandDump(text, &exchanges, &error))
        ReadEverything(std::make_unique<scsi::ReplayTransport>(std::move(exchanges), "fuzz"));
    return 0;
}
