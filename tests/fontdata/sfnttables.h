// A small reader of the table directory of a font file for the tests and
// benchmarks: finds one table and reads its bytes, checking every offset.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vf::test {

// The bytes of the table aTag ("name") of the font at aPath (the first font of
// a collection); false when the file is no font or has no such table.
inline bool ReadSfntTable(const std::string& aPath, const char* aTag, std::vector<uint8_t>& aBytes) {
  std::ifstream in(aPath, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const int64_t size = in.tellg();
  const auto readAt = [&](int64_t aOffset, void* aBuffer, int64_t aCount) {
    if (aOffset < 0 || aCount < 0 || aOffset + aCount > size) return false;
    in.seekg(aOffset);
    in.read(static_cast<char*>(aBuffer), aCount);
    return static_cast<bool>(in);
  };
  const auto be32 = [](const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  uint8_t header[12];
  if (!readAt(0, header, 12)) return false;
  int64_t directory = 0;
  if (be32(header) == 0x74746366) {  // 'ttcf': the first member
    uint8_t first[4];
    if (!readAt(12, first, 4)) return false;
    directory = be32(first);
    if (!readAt(directory, header, 12)) return false;
  }
  const int count = (header[4] << 8) | header[5];
  std::vector<uint8_t> records(static_cast<size_t>(count) * 16);
  if (!readAt(directory + 12, records.data(), static_cast<int64_t>(records.size()))) return false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* r = records.data() + 16 * i;
    if (std::string(reinterpret_cast<const char*>(r), 4) != aTag) continue;
    aBytes.resize(be32(r + 12));
    return readAt(be32(r + 8), aBytes.data(), static_cast<int64_t>(aBytes.size()));
  }
  return false;
}

}  // namespace vf::test
