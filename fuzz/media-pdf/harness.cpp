// Fuzz harness: the PDF reader over a file holding the input, and the
// dictionary parser and the stream decoder over the raw bytes.
#include "OrbicaMedia/CPDFExtract.h"
#include "OrbicaMedia/documents/PdfInflate.h"
#include "OrbicaMedia/documents/PdfObjectParser.h"
#include "../media-documents/TemporaryInputFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string decoded, unpredicted;
    if (orbica::media::InflateZlib(bytes, 1 << 20, decoded))
        orbica::media::UndoPngPredictor(decoded, 5, unpredicted);
    orbica::media::PdfObjectParser parser(bytes);
    for (int i = 0; i < 64 && parser.position() < bytes.size(); ++i) {
        orbica::media::PdfDictionary dictionary;
        const size_t before = parser.position();
        parser.skipObjectHead();
        parser.readDictionary(dictionary);
        if (parser.position() == before)
            parser.setPosition(before + 1);
    }
    const std::string& path = orbica::fuzzing::WriteTemporaryInput(data, size, ".pdf");
    for (int scratchBytes : {4096, 64}) {
        char scratch[4096];
        CPDFExtract pdf(path.c_str(), scratch, scratchBytes);
        pdf.getPDFInfo();
    }
    return 0;
}
