// bench_drives [ROUNDS]: reads each disc model as the add-disc dialog and the
// audio pane do (ReadDisc, CD-Text, disc id) from the fake drive, ROUNDS
// times, and prints per model the commands per disc, the time per command
// and the time per disc, with the disc time as a ratio of the 50 ms goal
// (on a real drive the commands themselves are the cost; this is our own).
#include "drives/CCDDriveManager.h"
#include "platform/scsi/FakeDriveTransport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace orbica;
using namespace orbica::drives;

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    constexpr double GOAL_MS = 50.0;
    int status = 0;
    for (const char* name : {"audio-isrc-from-3.json", "cd-extra.json", "data.json", "dvd-dual-layer.json"}) {
        scsi::DiscModel model;
        Error error;
        if (!scsi::LoadDiscModel(std::string(ORBICA_TEST_DATA_DIR) + "/drives/" + name, &model, &error)) {
            std::fprintf(stderr, "%s\n", error.describe().c_str());
            return 1;
        }
        CCDDriveManager manager;
        auto transport = std::make_unique<scsi::FakeDriveTransport>(model);
        scsi::FakeDriveTransport* drive = transport.get();
        manager.SetLabelQuery([](const CDDriveInfo&, std::string*) { return false; });
        const int index = manager.AddDrive(std::move(transport), false);
        size_t commands = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < rounds; ++round) {
            drive->ClearLog();
            std::string label;
            manager.ReadDisc(index, &label);
            manager.ReadCDText(index);
            CddbDiscId id;
            manager.GetDiscId(index, &id);
            commands += drive->Log().size();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double perDiscMs = seconds * 1000.0 / rounds;
        std::printf("%-24s commands per disc: %5.1f  time per command: %6.2f us  time per disc: %7.3f ms  "
                    "ratio to the %g ms goal: %.4f\n",
                    name, static_cast<double>(commands) / rounds, seconds * 1e6 / static_cast<double>(commands),
                    perDiscMs, GOAL_MS, perDiscMs / GOAL_MS);
        if (perDiscMs > GOAL_MS)
            status = 1;
    }
    return status;
}
