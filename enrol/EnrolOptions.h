// Enrolment option bits: what a scan reads, and the form in which the
// add-folder dialog stores them.
//
// Scan bits (what the scanner obeys, per scan and per sub-folder exception):
//
//   bit   meaning
//   0x04  picture thumbnails
//   0x08  audio tags
//   0x10  document and executable properties
//   0x20  archive listings (and executables tried as archives)
//   0x40  include sub-folders: a folder whose bits lack it is neither walked
//         nor written
//   0x80  type filter on; the dialog's own bit, the scan ignores it
//
// Stored bits (settings key "param_dlgfolder" of "serialized_param", and an
// entry's "a2"): bits 0x04 to 0x20 as above, 0x40 set when the type filter
// keeps the matching files (cleared when it excludes them), 0x80 set when
// the type filter is on. Without a stored value the dialog starts from 0xFF.
#pragma once

#include <cstdint>

namespace orbica {
class CSettingsStore;
}

namespace orbica::enrol {

inline constexpr uint32_t OPTION_THUMBNAILS = 0x04;
inline constexpr uint32_t OPTION_AUDIO = 0x08;
inline constexpr uint32_t OPTION_DOCUMENTS = 0x10;
inline constexpr uint32_t OPTION_ARCHIVES = 0x20;
inline constexpr uint32_t OPTION_SUBFOLDERS = 0x40;
inline constexpr uint32_t OPTION_FILTER_ON = 0x80;
inline constexpr uint32_t OPTION_READINGS = OPTION_THUMBNAILS | OPTION_AUDIO | OPTION_DOCUMENTS | OPTION_ARCHIVES;
// Every reading and the sub-folders: the scan's default.
inline constexpr uint32_t DEFAULT_SCAN_OPTIONS = 0x7C;
// What the dialog starts from when the settings hold nothing.
inline constexpr uint32_t DEFAULT_STORED_OPTIONS = 0xFF;

inline constexpr const char* SETTINGS_SECTION = "serialized_param";
inline constexpr const char* SETTINGS_KEY_FOLDER = "param_dlgfolder";

// The dialog's six check boxes.
struct EnrolOptionBoxes {
    bool archives = true;
    bool thumbnails = true;
    bool audio = true;
    bool documents = true;
    bool exclude = false;  // the type filter leaves the matching files out
    bool filterOn = true;  // the type filter is switched on
    bool operator==(const EnrolOptionBoxes&) const = default;
};

// Stored bits to check boxes: exclude is the absence of 0x40.
EnrolOptionBoxes DecodeOptionBits(uint32_t storedBits);
// Check boxes to stored bits: (bits without 0x80) | 0x40, then 0x40 cleared
// when excluding, then 0x80 set when the filter is on. The reading bits come
// from the boxes.
uint32_t EncodeOptionBits(const EnrolOptionBoxes& boxes);
// The bits the scan runs with: DEFAULT_SCAN_OPTIONS without the readings
// whose box is off.
uint32_t ScanBitsFromBoxes(const EnrolOptionBoxes& boxes);

// The stored bits of the settings (per user), DEFAULT_STORED_OPTIONS when
// there are none.
uint32_t LoadStoredOptionBits(const CSettingsStore& settings);
bool SaveStoredOptionBits(CSettingsStore& settings, uint32_t storedBits);

} // namespace orbica::enrol
