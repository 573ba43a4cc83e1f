// In-place zlib compression of a memory stream: its uncompressed size as a
// 32-bit little-endian value, then the zlib stream (fastest level). Also the
// bounded inflate for compressed data that comes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/stream.h"

namespace vf {

// Data that is not of the compressed form.
class EZDecompressionError : public Exception { using Exception::Exception; };

void CompressStreamInPlace(TMemoryStream& aStream);
// Restores the content and rewinds; raises EZDecompressionError on bad data.
void DecompressStreamInPlace(TMemoryStream& aStream);
// The content of aSize bytes of the compressed form at aData.
std::vector<uint8_t> DecompressedBytes(const uint8_t* aData, size_t aSize);
// Inflates the zlib stream of aSize bytes at aData (a gzip stream when
// aGzip) and appends it to aOut, never more than aLimit bytes of it; what
// follows the end of the stream is not read. Raises EZDecompressionError,
// with aOut as it was, when the data is damaged, ends before the stream
// does, or would inflate beyond aLimit bytes.
void InflateBounded(const uint8_t* aData, size_t aSize, size_t aLimit, std::vector<uint8_t>& aOut,
                    bool aGzip = false);

}  // namespace vf
