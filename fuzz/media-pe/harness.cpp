// Fuzz harness: the PE and NE resource walks and the version block, with every query
// the executable reader makes, and the executable reader itself over the image.
#include "OrbicaMedia/CExecutable.h"
#include "platform/peversion/PeResourceReader.h"
#include "platform/peversion/VersionInfoBlock.h"

#include <cstddef>
#include <cstdint>

#include "../media-documents/TemporaryInputFile.h"

namespace {

// The whole image through the file-details reader: its version resource,
// translations and string tables into the module record.
void ReadModuleInfo(const uint8_t* data, size_t size)
{
    const std::string& path = orbica::fuzzing::WriteTemporaryInput(data, size, ".exe");
    for (int scratchBytes : {4096, 6}) {
        char scratch[4096];
        CExecutable module(path.c_str(), scratch, scratchBytes);
        module.getfileInfo();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbica::peversion;
    ReadModuleInfo(data, size);
    std::vector<uint8_t> resource;
    bool sixteenBit = false;
    if (PeResourceReader::ReadVersionResourceFromBytes(data, size, resource, &sixteenBit)) {
        resource.assign(data, data + size); // also feed the raw bytes as a version block
        sixteenBit = size > 0 && (data[0] & 1);
    }
    VersionInfoBlock block;
    if (block.parse(resource.data(), resource.size(), sixteenBit))
        return 0;
    VersionInfoBlock::FixedBlock fixed{};
    block.fixedBlock(fixed);
    std::vector<VersionInfoBlock::Translation> translations;
    block.translations(translations);
    std::vector<VersionInfoBlock::Translation> tables;
    block.stringTables(tables);
    translations.insert(translations.end(), tables.begin(), tables.end());
    translations.push_back({0, 1200});
    std::u16string value;
    for (const auto& translation : translations)
        for (const char* key : {"CompanyName", "SpecialBuild", "Comments"})
            block.stringValue(translation.language, translation.codePage, key, value);
    return 0;
}
