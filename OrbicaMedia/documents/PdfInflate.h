// Decompression of the PDF streams the PDF reader needs to open
// (cross-reference streams and object streams): the zlib format of
// /FlateDecode (RFC 1950 around RFC 1951 DEFLATE) and the PNG predictors of
// /DecodeParms. Internal to libOrbicaMedia.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orbica::media {

// Inflates a zlib stream into out (through zlib), at most maxOutput bytes.
// False when the data is not a valid stream, its checksum is wrong or it
// would exceed maxOutput; a checksum cut off after the data is accepted.
bool InflateZlib(std::string_view input, size_t maxOutput, std::string& out);

// Undoes the PNG predictors (/Predictor 10 to 15) for rows of columns bytes
// (each row is preceded by its filter byte). False when the data does not
// hold whole rows or a filter byte is unknown.
bool UndoPngPredictor(std::string_view input, size_t columns, std::string& out);

} // namespace orbica::media
