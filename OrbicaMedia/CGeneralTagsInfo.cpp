// The audio record and the dispatch of loadInfo to the reader of a type.
#include "OrbicaMedia/CGeneralTagsInfo.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/audio/AudioSource.h"
#include "OrbicaMedia/audio/CMP3Reader.h"
#include "OrbicaMedia/audio/COggVorbisReader.h"
#include "OrbicaMedia/audio/CWMAReader.h"

#include <memory>

namespace {

// Reads source with the reader of type into record; 1 on success.
template <typename Reader> int ReadInto(orbica::media::AudioSource& source, CGeneralTagsInfo& record)
{
    auto reader = std::make_unique<Reader>();
    if (!reader->load(source))
        return 0;
    reader->CopyTo(record);
    return 1;
}

// The records' texts go into XML documents: no control characters there.
void CleanTexts(CGeneralTagsInfo& record)
{
    for (MediaText* text : {&record.format, &record.channels, &record.bitrate, &record.length, &record.title,
                            &record.artist, &record.album, &record.genre, &record.comment, &record.lyrics,
                            &record.vendor}) {
        if (!text->isNull())
            *text = orbica::media::ReplaceXmlForbidden(text->str());
    }
}

} // namespace

CGeneralTagsInfo::CGeneralTagsInfo() { Reset(); }

CGeneralTagsInfo::~CGeneralTagsInfo() = default;

void CGeneralTagsInfo::Reset()
{
    for (MediaText* text : {&format, &channels, &length, &title, &artist, &album, &genre, &comment, &lyrics, &vendor})
        *text = "";
    sampleRate = 0;
    audioSize = 0;
    year = 0;
    track = -1;
}

int CGeneralTagsInfo::loadInfo(const char* path, int type)
{
    Reset();
    if (!path || type < TYPE_MP3 || type > TYPE_WMA)
        return 0;
    try {
        orbica::media::FileAudioSource source;
        if (source.open(path))
            return 0;
        return LoadFromSource(source, type);
    } catch (...) {
        return 0;
    }
}

int CGeneralTagsInfo::LoadFromSource(orbica::media::AudioSource& source, int type)
{
    Reset();
    try {
        // Read into a copy so that a failure leaves the record as reset.
        CGeneralTagsInfo read(*this);
        int result = 0;
        switch (type) {
        case TYPE_MP3: result = ReadInto<orbica::media::CMP3Reader>(source, read); break;
        case TYPE_OGG: result = ReadInto<orbica::media::COggVorbisReader>(source, read); break;
        case TYPE_WMA: result = ReadInto<orbica::media::CWMAReader>(source, read); break;
        default: break;
        }
        if (!result)
            return 0;
        CleanTexts(read);
        *this = read;
        return 1;
    } catch (...) {
        return 0;
    }
}
