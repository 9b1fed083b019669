// Builds small PE images in memory for the version-resource tests and the
// fuzz seeds: one section holding a resource tree type 16 -> name 1 ->
// language 0x0409 -> a data entry -> the given version resource bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::peversion::testing {

// One VS_VERSIONINFO-style node: key, value and children, serialised with
// the format's 4-byte padding. For text values valueUnits is the UTF-16
// length written in wValueLength.
struct VersionNode {
    std::u16string key;
    std::vector<uint8_t> value;
    bool isText = false;
    std::vector<VersionNode> children;
};

std::vector<uint8_t> SerialiseNode(const VersionNode& node);
// The 16-bit form of NE images: no type word, ANSI key (the key's units
// below 256 as bytes); text values are given as ANSI bytes.
std::vector<uint8_t> SerialiseNode16(const VersionNode& node);

// A text value (UTF-16LE with its terminating zero).
std::vector<uint8_t> TextValue(const std::u16string& text);
// A fixed file information block with the given file version words.
std::vector<uint8_t> FixedBlock(uint32_t fileVersionMs, uint32_t fileVersionLs, size_t size = 52);

// A version resource with one string table "040904B0" holding the pairs and
// a translation table of the given pairs (language, code page).
std::vector<uint8_t> SimpleVersionResource(const std::vector<std::pair<std::u16string, std::u16string>>& strings,
                                           const std::vector<std::pair<uint16_t, uint16_t>>& translations,
                                           uint32_t fileVersionMs = 0x00010002, uint32_t fileVersionLs = 0x00030004);

struct ImageLayout {
    bool is64Bit = false;
    uint32_t nameDirectoryTarget = 0x80000018; // root entry -> name directory
    uint32_t languageDirectoryTarget = 0x80000030;
    uint32_t dataEntryTarget = 0x48;
    uint16_t rootIdEntries = 1;
};

// The whole image; the resource section starts at file offset 0x200, RVA 0x1000.
std::vector<uint8_t> BuildImage(const std::vector<uint8_t>& versionResource, const ImageLayout& layout = {});

// A 16-bit NE image whose resource table holds one icon and the version
// resource (alignment shift 4), which starts at file offset 0x100.
std::vector<uint8_t> BuildNeImage(const std::vector<uint8_t>& versionResource, uint16_t alignmentShift = 4);

} // namespace orbica::peversion::testing
