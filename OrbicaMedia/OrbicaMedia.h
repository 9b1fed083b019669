// The whole public interface of libOrbicaMedia.so.
#pragma once

#include "OrbicaMedia/CExecutable.h"
#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/CHTMLExtract.h"
#include "OrbicaMedia/COfficeExtract.h"
#include "OrbicaMedia/CPDFExtract.h"
#include "OrbicaMedia/MediaSettings.h"
