#include "OrbicaMedia/CGeneralTagsInfo.h"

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
    return 0;
}
