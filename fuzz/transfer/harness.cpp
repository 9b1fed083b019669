// Libraries to import and content streams to export, from outside: a damaged
// catalogue of a library being imported is merged into a small library (with
// streams staged and committed in memory), and a damaged content stream goes
// through the XML export's converter and writer. Checks that nothing
// crashes, hangs or runs away, and that the export output stays well-formed.
//
// Input: one selector byte, then the bytes. Selector bit 0 clear: the bytes
// are the "categories" stream of the library to import. Set: a content
// stream of an entry.
#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/transfer/CExportContentConverter.h"
#include "catalogue/transfer/CLibraryMerge.h"
#include "catalogue/transfer/StreamStaging.h"
#include "fuzz/common/RotatingAnswers.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "platform/xml/SaxReader.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orbica;
using namespace orbica::library;
using namespace orbica::transfer;
using orbica::fuzzing::RotatingAnswers;

namespace {

std::unique_ptr<storage::CompoundFile> MemoryFile()
{
    return storage::CompoundFile::CreateOn(std::make_unique<storage::MemoryFileIo>(std::make_shared<std::string>()));
}

void Import(std::string_view catalogue)
{
    CCatalogXmlDoc source;
    if (source.LoadXml(catalogue) || !source.GetRoot())
        return;
    auto sourceFile = MemoryFile();
    auto targetFile = MemoryFile();
    if (!sourceFile || !targetFile)
        return;
    // Streams for the entries the catalogue names, so that copies happen.
    storage::Storage sourceRoot = sourceFile->root();
    std::vector<pugi::xml_node> entries;
    SelectDiscs(source.GetRoot(), &entries, false);
    for (size_t i = 0; i < entries.size() && i < 16; ++i) {
        CategoryPath path;
        GetNodePath(source, entries[i].parent(), &path);
        uint16_t n = 0;
        CCatalogXmlDoc::GetAttributeU16(entries[i], "g", &n);
        std::string name = ContentStreamName(path, n);
        if (FitsStreamName(name))
            if (auto stream = sourceRoot.createStream(name))
                (void)stream->write("x");
    }

    CCatalogXmlDoc target;
    pugi::xml_node root = target.CreateRoot(0);
    CategoryPath music;
    AddCategory(target, "Music", "", &music);
    AddDisc(target, music, "Best of");
    AddDisc(target, {}, "Loose");

    LibraryTransferJob job;
    job.kind = TransferKind::Import;
    job.conflictPolicy = ConflictPolicy::Ask;
    RotatingAnswers answers;
    job.observer = &answers;
    StreamStaging staging(targetFile->root());
    CLibraryMerge merge(job, sourceRoot, staging, static_cast<int>(entries.size()));
    bool ok = merge.MergeCategoryTree(source.GetRoot(), root, {}, {}, true);
    for (pugi::xml_node category = source.GetRoot().child("b"); ok && category; category = category.next_sibling("b")) {
        uint16_t number = 0;
        CCatalogXmlDoc::GetAttributeU16(category, "g", &number);
        ok = merge.MergeCategoryTree(category, root, {number}, {}, false);
    }
    if (ok)
        (void)staging.Commit();
    else
        staging.Discard();
}

void Convert(std::string_view content)
{
    std::string output;
    xml::StringXmlSink sink(output);
    xml::XmlWriter writer(sink);
    CExportContentConverter converter;
    converter.Init({"*.mp3", "*.txt"}, nullptr, &writer);
    converter.location = "D:\\Data";
    converter.audio = !content.empty() && (content[0] & 1);
    converter.trackCount = converter.audio ? 3 : -1;
    writer.startDocument();
    writer.startElement("root");
    (void)xml::ParseSax(content, converter);
    converter.CloseOpenFile();
    writer.endElement("root");
    writer.endDocument();
    if (!writer.ok())
        return;
    pugi::xml_document check;
    if (xml::ParseXml(check, output))
        std::abort(); // the export wrote something that is not well-formed XML
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        Convert(bytes);
    else
        Import(bytes);
    return 0;
}
