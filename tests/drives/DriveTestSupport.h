// Helpers of the drive tests: a manager over a fake drive loaded from one of
// the disc models in tests/data/drives.
#pragma once

#include "drives/CCDDriveManager.h"
#include "platform/scsi/FakeDriveTransport.h"

#include <memory>
#include <string>

namespace orbica::drives::test {

std::string ModelPath(const std::string& name);
scsi::DiscModel LoadModel(const std::string& name);

// A manager holding one fake drive (index 0) built from a model. The volume
// label query answers the model's "label".
struct FakeDriveRig {
    explicit FakeDriveRig(const scsi::DiscModel& model);
    explicit FakeDriveRig(const std::string& modelName) : FakeDriveRig(LoadModel(modelName)) {}

    std::unique_ptr<scsi::FakeDriveTransport> owned; // outlives a drive the filters refuse
    scsi::FakeDriveTransport* drive = nullptr;
    CCDDriveManager manager;
    int index = -1;

    // How many logged commands had this operation code (and, when given,
    // this byte 3 / byte 4 value).
    int Count(uint8_t opcode) const;
};

} // namespace orbica::drives::test
