// Fuzz harness of the CD-Text reader: the input is the drive's whole answer
// (header and packs) for the parser and the text decoder, and the packs a
// fake drive holds for the manager's read. The packs never come from beyond
// the bytes returned or the cap, and no decoded text outgrows its run.
#include "drives/CCDDriveManager.h"
#include "drives/CdText.h"
#include "drives/CdTextDecoder.h"
#include "drives/TocParser.h"
#include "fuzz/common/Require.h"
#include "platform/scsi/FakeDriveTransport.h"


using namespace orbica;
using namespace orbica::drives;

using orbica::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<CdTextPack> packs = ParseCdTextPacks(data, size);
    Require(packs.size() <= MAX_CD_TEXT_PACKS);
    Require(packs.empty() || packs.size() * CD_TEXT_PACK_SIZE + 4 <= size);
    for (const CdTextPack& pack : packs) {
        const int type = NormalizeCDTextPackType(pack[0]);
        Require(type >= 0x80 && type <= 0x8F);
        Require(!(IsCDTextBinaryPack(type) && IsCDTextTextPack(type)));
    }
    CdTextInfo info;
    DecodeCdText(packs, MAX_TOC_TRACKS, &info);
    Require(info.tracks.size() == MAX_TOC_TRACKS);
    // A converted byte takes at most three bytes of UTF-8.
    Require(info.album.size() <= 3 * MAX_CD_TEXT_RUN_BYTES && info.genre.size() <= 3 * MAX_CD_TEXT_RUN_BYTES);

    scsi::DiscModel model;
    model.vendor = "FUZZ";
    model.toc = {{1, 0, 0, 2, 0}};
    model.leadout = {0xAA, 0, 10, 0, 0};
    model.cdText.assign(data, data + std::min<size_t>(size, 0xFFF0));
    model.cdTextPresent = true;
    CCDDriveManager manager;
    const int index = manager.AddDrive(std::make_unique<scsi::FakeDriveTransport>(model), false);
    const std::vector<CdTextPack> read = manager.ReadCDText(index);
    Require(read.size() == model.cdText.size() / CD_TEXT_PACK_SIZE);
    return 0;
}
