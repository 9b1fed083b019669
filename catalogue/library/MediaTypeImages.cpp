#include "catalogue/library/MediaTypeImages.h"

namespace orbica {

int GetMediaTypeImageIndex(unsigned mediaType)
{
    switch (mediaType) {
    case 1:
        return 3;
    case 3:
        return 4;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        return 5;
    case 13:
        return 6;
    case 14:
        return 7;
    case 15:
        return 9;
    case 16:
        return 8;
    case 17:
        return 10;
    case 18:
        return 11;
    default:
        return 2;
    }
}

} // namespace orbica
