// Marks the classes and functions that libOrbicaMedia.so exports. The library
// is built with hidden visibility, so everything else stays internal.
#pragma once

#if defined(ORBICA_MEDIA_BUILDING)
#define ORBICA_MEDIA_EXPORT __attribute__((visibility("default")))
#else
#define ORBICA_MEDIA_EXPORT
#endif
