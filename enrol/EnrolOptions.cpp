#include "enrol/EnrolOptions.h"

#include "catalogue/settings/CSettingsStore.h"

namespace orbica::enrol {

EnrolOptionBoxes DecodeOptionBits(uint32_t storedBits)
{
    EnrolOptionBoxes boxes;
    boxes.archives = (storedBits & OPTION_ARCHIVES) != 0;
    boxes.thumbnails = (storedBits & OPTION_THUMBNAILS) != 0;
    boxes.audio = (storedBits & OPTION_AUDIO) != 0;
    boxes.documents = (storedBits & OPTION_DOCUMENTS) != 0;
    boxes.exclude = (storedBits & OPTION_SUBFOLDERS) == 0;
    boxes.filterOn = (storedBits & OPTION_FILTER_ON) != 0;
    return boxes;
}

uint32_t ScanBitsFromBoxes(const EnrolOptionBoxes& boxes)
{
    uint32_t bits = DEFAULT_SCAN_OPTIONS;
    if (!boxes.archives)
        bits &= ~OPTION_ARCHIVES;
    if (!boxes.thumbnails)
        bits &= ~OPTION_THUMBNAILS;
    if (!boxes.audio)
        bits &= ~OPTION_AUDIO;
    if (!boxes.documents)
        bits &= ~OPTION_DOCUMENTS;
    return bits;
}

uint32_t EncodeOptionBits(const EnrolOptionBoxes& boxes)
{
    uint32_t bits = (ScanBitsFromBoxes(boxes) & ~OPTION_FILTER_ON) | OPTION_SUBFOLDERS;
    if (boxes.exclude)
        bits &= ~(OPTION_SUBFOLDERS | OPTION_FILTER_ON);
    if (boxes.filterOn)
        bits |= OPTION_FILTER_ON;
    return bits;
}

uint32_t LoadStoredOptionBits(const CSettingsStore& settings)
{
    int value = settings.ReadInt(SETTINGS_SECTION, SETTINGS_KEY_FOLDER, static_cast<int>(DEFAULT_STORED_OPTIONS));
    return static_cast<uint32_t>(value) & 0xFF;
}

bool SaveStoredOptionBits(CSettingsStore& settings, uint32_t storedBits)
{
    return settings.WriteInt(SETTINGS_SECTION, SETTINGS_KEY_FOLDER, static_cast<int>(storedBits & 0xFF));
}

} // namespace orbica::enrol
