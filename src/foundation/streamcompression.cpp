#include "foundation/streamcompression.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace vf {

void CompressStreamInPlace(TMemoryStream& aStream) {
  const auto size = static_cast<size_t>(aStream.Size());
  // A hash table no larger than the data needs (the stream and its header
  // are those of the full one): the many small records of an undo group
  // compress as well, without clearing zlib's full table for each.
  int bits = 9;
  while (bits < 15 && (size_t{1} << bits) < size) ++bits;
  const int memLevel = std::clamp(bits - 7, 1, 8);
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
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
  const auto n = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) packed[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  aStream.Clear();
  aStream.WriteBuffer(packed.data(), made);
}

void DecompressStreamInPlace(TMemoryStream& aStream) {
  std::vector<uint8_t> all = aStream.Bytes();
  if (all.size() < 4) throw EZDecompressionError("DecompressStreamInPlace: no size");
  const uint32_t stated = static_cast<uint32_t>(all[0]) | static_cast<uint32_t>(all[1]) << 8 |
                          static_cast<uint32_t>(all[2]) << 16 | static_cast<uint32_t>(all[3]) << 24;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EZDecompressionError("DecompressStreamInPlace: inflate failed");
  z.next_in = all.data() + 4;
  z.avail_in = static_cast<uInt>(all.size() - 4);
  // The stated size is trusted for the allocation only as far as deflate can
  // expand the bytes at hand (at most 1032 to 1); beyond that the output
  // grows as it is produced.
  std::vector<uint8_t> plain;
  plain.reserve(std::min<size_t>(stated, (all.size() - 4) * 1032));
  uint8_t chunk[65536];
  int result = Z_OK;
  while (plain.size() < stated && result != Z_STREAM_END) {
    z.next_out = chunk;
    z.avail_out = static_cast<uInt>(std::min<size_t>(sizeof chunk, stated - plain.size()));
    result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    plain.insert(plain.end(), chunk, z.next_out);
    if (result == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // the data ended early
  }
  inflateEnd(&z);
  if (plain.size() != stated)
    throw EZDecompressionError("DecompressStreamInPlace: the data does not hold the stated size");
  aStream.Clear();
  if (!plain.empty()) aStream.WriteBuffer(plain.data(), plain.size());
  aStream.SetPosition(0);
}

}  // namespace vf
