/*
 * Holds a block of resource bytes in a memory stream and converts it to and from a form that
 * starts with a length byte and a fixed-length text header. ReadData keeps the payload only if the
 * header contains the maker name, and otherwise stores a marker text in its place. SetData and
 * ReadData replace the content and rewind the stream.
 */
#include "foundation/resourceinline.h"

#include <cstdint>

namespace vf {

namespace {

std::string HeaderText() {
  std::string header = "TqscResourceInline 1.0 ";
  header += TqscResourceInline::cMakerName;
  // Pads with spaces to the exact length, which WriteData relies on when it writes cHeaderLength
  // bytes from this string.
  header.resize(TqscResourceInline::cHeaderLength, ' ');
  return header;
}

}  // namespace

std::string TqscResource::Bytes() const {
  const std::vector<uint8_t> bytes = MemoryStream.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

TqscResourceInline::TqscResourceInline() {
  // The hook captures this, so it is valid only while this object lives at the same address.
  FqscResource.FOnChange = [this] { Changed(); };
}

// The owner's change hook: nothing to do.
void TqscResourceInline::Changed() {}

void TqscResourceInline::SetResource(const TqscResource& aResource) {
  const std::string bytes = aResource.Bytes();
  if (!bytes.empty()) FqscResource.MemoryStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  if (FqscResource.FOnChange) FqscResource.FOnChange();
}

void TqscResourceInline::SetData(std::string_view aBytes) {
  TMemoryStream& stream = FqscResource.MemoryStream;
  stream.Clear();
  if (!aBytes.empty()) stream.WriteBuffer(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  // Writing leaves the position behind the last byte, so it is moved back for the next reader.
  stream.Seek(0, TSeekOrigin::soBeginning);
}

void TqscResourceInline::ReadData(TStream& aStream) {
  TMemoryStream& stream = FqscResource.MemoryStream;
  stream.Clear();
  const int64_t size = aStream.Remaining();
  std::string header;
  // Shorter input is not read here and leaves header empty for the search below.
  if (size >= 1 + cHeaderLength) {
    uint8_t length = 0;
    aStream.ReadBuffer(&length, 1);
    header.resize(cHeaderLength);
    aStream.ReadBuffer(header.data(), cHeaderLength);
  }
  if (header.find(cMakerName) == std::string::npos) {
    const auto length = static_cast<uint16_t>(cCorruptMarker.size());
    // A 16-bit length, low byte first, precedes the marker: a length of 300 would be 2C 01.
    const uint8_t prefix[2] = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    stream.WriteBuffer(prefix, 2);
    stream.WriteBuffer(cCorruptMarker.data(), length);
    // Skips the rejected rest, so the source ends up fully consumed in both branches.
    aStream.Seek(0, TSeekOrigin::soEnd);
  } else {
    // No payload size is stored, so everything up to the end belongs to it and this data must come
    // last in the stream.
    const int64_t payload = aStream.Remaining();
    std::string bytes(static_cast<size_t>(payload), '\0');
    if (payload > 0) aStream.ReadBuffer(bytes.data(), payload);
    if (payload > 0) stream.WriteBuffer(bytes.data(), payload);
  }
  stream.Seek(0, TSeekOrigin::soBeginning);
}

void TqscResourceInline::WriteData(TStream& aStream) const {
  const uint8_t length = cHeaderLength;
  aStream.WriteBuffer(&length, 1);
  const std::string header = HeaderText();
  aStream.WriteBuffer(header.data(), cHeaderLength);
  const std::string bytes = FqscResource.Bytes();
  if (!bytes.empty()) aStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace vf
