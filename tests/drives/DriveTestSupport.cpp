/*
 * Builds a drive manager over a simulated drive, so that a test can send commands through the
 * manager and then inspect the drive they reached. A model is loaded from a data file, and the
 * rig's constructor wraps the fake drive in a forwarding transport, installs the label query and
 * adds the drive last. The rig keeps the fake itself, so its log and tray can still be read when
 * the manager has refused the drive.
 */
#include "DriveTestSupport.h"

#include <gtest/gtest.h>

namespace orbica::drives::test {

std::string ModelPath(const std::string& name)
{
    return std::string(ORBICA_TEST_DATA_DIR) + "/drives/" + name;
}

scsi::DiscModel LoadModel(const std::string& name)
{
    scsi::DiscModel model;
    Error error;
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. A
    // failed load is reported and the model is still returned.
    EXPECT_TRUE(scsi::LoadDiscModel(ModelPath(name), &model, &error)) << error.describe();
    return model;
}

namespace {

// Hands commands to a fake drive the rig keeps.
class ForwardingTransport : public scsi::ScsiTransport {
public:
    explicit ForwardingTransport(scsi::FakeDriveTransport* target) : m_target(target) {}
    scsi::ScsiResult Execute(scsi::ScsiCommand& command) override { return m_target->Execute(command); }
    std::string DeviceName() const override { return m_target->DeviceName(); }

private:
    // Borrowed from the rig, which declares the fake before the manager; members are destroyed in
    // reverse order, so this pointer outlasts its use.
    scsi::FakeDriveTransport* m_target;
};

} // namespace

FakeDriveRig::FakeDriveRig(const scsi::DiscModel& model)
    : owned(std::make_unique<scsi::FakeDriveTransport>(model, "fake")), drive(owned.get())
{
    auto transport = std::make_unique<ForwardingTransport>(drive);
    // The query captures the rig's address, so a rig has to stay where it was built.
    manager.SetLabelQuery([this](const CDDriveInfo&, std::string* label) {
        const scsi::DiscModel& disc = drive->Model();
        if (!disc.label || !disc.hasDisc() || drive->TrayOpen())
            return false;
        *label = *disc.label;
        return true;
    });
    index = manager.AddDrive(std::move(transport));
}

int FakeDriveRig::Count(uint8_t opcode) const
{
    int count = 0;
    for (uint8_t logged : drive->LoggedOpcodes())
        count += logged == opcode;
    return count;
}

} // namespace orbica::drives::test
