#include "PeImageBuilder.h"

namespace orbica::peversion::testing {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}
void Pad4(std::vector<uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

} // namespace

std::vector<uint8_t> SerialiseNode(const VersionNode& node)
{
    std::vector<uint8_t> out(6, 0);
    for (char16_t c : node.key) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    Pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        Pad4(out);
        const std::vector<uint8_t> bytes = SerialiseNode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    Put16(out, 0, uint16_t(out.size()));
    Put16(out, 2, uint16_t(node.isText ? node.value.size() / 2 : node.value.size()));
    Put16(out, 4, node.isText ? 1 : 0);
    return out;
}

std::vector<uint8_t> SerialiseNode16(const VersionNode& node)
{
    std::vector<uint8_t> out(4, 0);
    for (char16_t c : node.key)
        out.push_back(uint8_t(c));
    out.push_back(0);
    Pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        Pad4(out);
        const std::vector<uint8_t> bytes = SerialiseNode16(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    Put16(out, 0, uint16_t(out.size()));
    Put16(out, 2, uint16_t(node.value.size()));
    return out;
}

std::vector<uint8_t> BuildNeImage(const std::vector<uint8_t>& versionResource, uint16_t alignmentShift)
{
    constexpr uint32_t NE_OFFSET = 0x40;
    constexpr uint32_t RESOURCE_OFFSET = 0x100;
    std::vector<uint8_t> image(RESOURCE_OFFSET, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, NE_OFFSET);
    image[NE_OFFSET] = 'N';
    image[NE_OFFSET + 1] = 'E';
    // Resource table right after the 0x40-byte NE header.
    const size_t table = NE_OFFSET + 0x40;
    Put16(image, NE_OFFSET + 0x24, 0x40);
    size_t at = table;
    Put16(image, at, alignmentShift);
    at += 2;
    Put16(image, at, 0x8003); // one icon, length 0
    Put16(image, at + 2, 1);
    at += 8 + 12;
    Put16(image, at, 0x8010); // the version resource
    Put16(image, at + 2, 1);
    at += 8;
    const uint32_t unit = 1u << alignmentShift;
    Put16(image, at, uint16_t(RESOURCE_OFFSET / unit));
    Put16(image, at + 2, uint16_t((versionResource.size() + unit - 1) / unit));
    Put16(image, at + 6, 0x8001);
    at += 12;
    Put16(image, at, 0); // end of the types
    at += 2;
    Put16(image, NE_OFFSET + 0x26, uint16_t(at - NE_OFFSET));
    image.insert(image.end(), versionResource.begin(), versionResource.end());
    while (image.size() % unit)
        image.push_back(0);
    return image;
}

std::vector<uint8_t> TextValue(const std::u16string& text)
{
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<uint8_t> FixedBlock(uint32_t fileVersionMs, uint32_t fileVersionLs, size_t size)
{
    std::vector<uint8_t> out(52, 0);
    Put32(out, 0, 0xFEEF04BD);
    Put32(out, 4, 0x00010000);
    Put32(out, 8, fileVersionMs);
    Put32(out, 12, fileVersionLs);
    out.resize(size);
    return out;
}

std::vector<uint8_t> SimpleVersionResource(const std::vector<std::pair<std::u16string, std::u16string>>& strings,
                                           const std::vector<std::pair<uint16_t, uint16_t>>& translations,
                                           uint32_t fileVersionMs, uint32_t fileVersionLs)
{
    VersionNode table{u"040904B0", {}, true, {}};
    for (const auto& [key, value] : strings)
        table.children.push_back({key, TextValue(value), true, {}});
    std::vector<uint8_t> pairs;
    for (const auto& [language, codePage] : translations) {
        pairs.push_back(uint8_t(language));
        pairs.push_back(uint8_t(language >> 8));
        pairs.push_back(uint8_t(codePage));
        pairs.push_back(uint8_t(codePage >> 8));
    }
    VersionNode root{u"VS_VERSION_INFO", FixedBlock(fileVersionMs, fileVersionLs), false, {}};
    root.children.push_back({u"StringFileInfo", {}, true, {table}});
    root.children.push_back({u"VarFileInfo", {}, true, {{u"Translation", pairs, false, {}}}});
    return SerialiseNode(root);
}

std::vector<uint8_t> BuildImage(const std::vector<uint8_t>& versionResource, const ImageLayout& layout)
{
    constexpr uint32_t PE_OFFSET = 0x40;
    constexpr uint32_t SECTION_FILE_OFFSET = 0x200;
    constexpr uint32_t SECTION_RVA = 0x1000;
    const uint16_t optionalSize = layout.is64Bit ? 240 : 224;

    // Resource section: three directories of one entry, a data entry, then
    // the version bytes at 0x58.
    std::vector<uint8_t> rsrc(0x58, 0);
    Put16(rsrc, 0x00 + 14, layout.rootIdEntries);
    Put32(rsrc, 0x10, 16);
    Put32(rsrc, 0x14, layout.nameDirectoryTarget);
    Put16(rsrc, 0x18 + 14, 1);
    Put32(rsrc, 0x28, 1);
    Put32(rsrc, 0x2C, layout.languageDirectoryTarget);
    Put16(rsrc, 0x30 + 14, 1);
    Put32(rsrc, 0x40, 0x0409);
    Put32(rsrc, 0x44, layout.dataEntryTarget);
    Put32(rsrc, 0x48, SECTION_RVA + 0x58);
    Put32(rsrc, 0x4C, uint32_t(versionResource.size()));
    rsrc.insert(rsrc.end(), versionResource.begin(), versionResource.end());
    while (rsrc.size() % 0x200)
        rsrc.push_back(0);

    std::vector<uint8_t> image(SECTION_FILE_OFFSET, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, PE_OFFSET);
    Put32(image, PE_OFFSET, 0x00004550);
    const size_t coff = PE_OFFSET + 4;
    Put16(image, coff, layout.is64Bit ? 0x8664 : 0x14C);
    Put16(image, coff + 2, 1);
    Put16(image, coff + 16, optionalSize);
    const size_t optional = coff + 20;
    Put16(image, optional, layout.is64Bit ? 0x20B : 0x10B);
    const size_t directories = optional + (layout.is64Bit ? 112 : 96);
    Put32(image, directories - 4, 16);
    Put32(image, directories + 2 * 8, SECTION_RVA);
    Put32(image, directories + 2 * 8 + 4, uint32_t(rsrc.size()));
    const size_t section = optional + optionalSize;
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        image[section + i] = uint8_t(name[i]);
    Put32(image, section + 8, uint32_t(rsrc.size()));
    Put32(image, section + 12, SECTION_RVA);
    Put32(image, section + 16, uint32_t(rsrc.size()));
    Put32(image, section + 20, SECTION_FILE_OFFSET);
    image.insert(image.end(), rsrc.begin(), rsrc.end());
    return image;
}

} // namespace orbica::peversion::testing
