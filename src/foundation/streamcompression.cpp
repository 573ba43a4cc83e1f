#include "foundation/streamcompression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace vf {

void CompressStreamInPlace(TMemoryStream& aStream) {
  const auto size = static_cast<size_t>(aStream.Size());
  // A window and a hash table no larger than the data needs: the many small
  // records of an undo group compress as well, without zlib allocating and
  // clearing its full tables for each. The window holds the whole data and
  // zlib's look-ahead margin, so every match of the full window is found;
  // the header still states the full window (a decoder only needs at least
  // the window the data uses), so the stored form is that of the full one.
  int bits = 9;
  while (bits < 15 && (size_t{1} << bits) < size + 262) ++bits;
  const int memLevel = std::clamp(bits - 7, 1, 8);
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, bits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("CompressStreamInPlace: compression failed");
  std::vector<uint8_t> packed(4 + deflateBound(&z, static_cast<uLong>(size)));
  z.next_in = const_cast<uint8_t*>(aStream.Memory());
  z.avail_in = static_cast<uInt>(size);
  z.next_out = packed.data() + 4;
  z.avail_out = static_cast<uInt>(packed.size() - 4);
  const int result = deflate(&z, Z_FINISH);
  const size_t made = packed.size() - z.avail_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw Exception("CompressStreamInPlace: compression failed");
  packed[4] = 0x78;  // deflate, 32 KB window
  packed[5] = 0x01;  // fastest level, no dictionary, check bits
  const auto n = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) packed[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  aStream.Clear();
  aStream.WriteBuffer(packed.data(), made);
}

std::vector<uint8_t> DecompressedBytes(const uint8_t* aData, size_t aSize) {
  if (aSize < 4) throw EZDecompressionError("DecompressStreamInPlace: no size");
  const uint32_t stated = static_cast<uint32_t>(aData[0]) | static_cast<uint32_t>(aData[1]) << 8 |
                          static_cast<uint32_t>(aData[2]) << 16 | static_cast<uint32_t>(aData[3]) << 24;
  // The stated size is trusted for the allocation only as far as deflate can
  // expand the bytes at hand (at most 1032 to 1); more cannot be there.
  if (stated > (aSize - 4) * size_t{1032})
    throw EZDecompressionError("DecompressStreamInPlace: the data does not hold the stated size");
  std::vector<uint8_t> plain(stated);
  if (stated == 0) return plain;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EZDecompressionError("DecompressStreamInPlace: inflate failed");
  // The whole output in one call: zlib writes straight into it and needs no
  // window of its own. Data beyond the stated size is not read.
  z.next_in = const_cast<uint8_t*>(aData + 4);
  z.avail_in = static_cast<uInt>(aSize - 4);
  z.next_out = plain.data();
  z.avail_out = static_cast<uInt>(stated);
  const int result = inflate(&z, Z_FINISH);
  const size_t made = stated - z.avail_out;
  inflateEnd(&z);
  if ((result != Z_STREAM_END && result != Z_BUF_ERROR) || made != stated)
    throw EZDecompressionError("DecompressStreamInPlace: the data does not hold the stated size");
  return plain;
}

void InflateBounded(const uint8_t* aData, size_t aSize, size_t aLimit, std::vector<uint8_t>& aOut, bool aGzip) {
  z_stream z{};
  if (inflateInit2(&z, aGzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
    throw EZDecompressionError("The compressed data cannot be inflated.");
  const size_t start = aOut.size();
  const auto fail = [](const std::string& aMessage) { throw EZDecompressionError(aMessage); };
  // The output collects through a small buffer: the result grows as the
  // vector grows and never holds room it was not given (no zeroed guess).
  uint8_t buffer[65536];
  const uint8_t* next = aData;
  size_t left = aSize;
  try {
    for (;;) {
      if (z.avail_in == 0 && left > 0) {
        const size_t feed = std::min<size_t>(left, UINT_MAX);
        z.next_in = const_cast<uint8_t*>(next);
        z.avail_in = static_cast<uInt>(feed);
        next += feed;
        left -= feed;
      }
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      const int rc = inflate(&z, Z_NO_FLUSH);
      const size_t got = sizeof buffer - z.avail_out;
      if (got > aLimit - (aOut.size() - start))
        fail("The compressed data inflates beyond " + std::to_string(aLimit) + " bytes.");
      aOut.insert(aOut.end(), buffer, buffer + got);
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) fail("The compressed data ends early.");
      if (rc != Z_OK && rc != Z_BUF_ERROR) fail("The compressed data is damaged.");
    }
  } catch (...) {
    inflateEnd(&z);
    aOut.resize(start);
    throw;
  }
  inflateEnd(&z);
}

void DecompressStreamInPlace(TMemoryStream& aStream) {
  aStream.Assign(DecompressedBytes(aStream.Memory(), static_cast<size_t>(aStream.Size())));
}

}  // namespace vf
