// In-place zlib compression of a memory stream: its uncompressed size as a
// 32-bit little-endian value, then the zlib stream (fastest level).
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

}  // namespace vf
