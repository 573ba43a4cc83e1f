/*
 * Packs named resources into one block, a directory followed by the resources' bytes, and finds
 * them in it again by name. The inline class holds such a group and stores it as a signature
 * followed by the compressed block. In memory the block stays uncompressed, so lookups work on it
 * directly, and a stored form that fails its checks is replaced by a marker.
 */
#include "font/resourcegroup.h"

#include <cstdint>

#include "foundation/exceptions.h"
#include "foundation/resourceinline.h"
#include "foundation/streamcompression.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

std::string SignatureText() {
  std::string signature = "TqscResourceGroupInline 1.0 ";
  signature += TqscResourceInline::cMakerName;
  // Pads with spaces or cuts to the fixed length. The maker name has to survive within it, because
  // ReadData searches for it.
  signature.resize(TqscResourceGroupInline::cSignatureLength, ' ');
  return signature;
}

void AppendUInt(std::string& aOut, uint32_t aValue, int aBytes) {
  for (int i = 0; i < aBytes; ++i) aOut += static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

// Reads little-endian fields of the directory, failing at the data's end.
class TDirectoryReader {
public:
  TDirectoryReader(const uint8_t* aData, size_t aSize) : fData(aData), fSize(aSize) {}
  bool UInt(int aBytes, uint32_t& aValue) {
    // fPos never passes fSize, so this subtraction cannot wrap, whereas adding to fPos could.
    if (fSize - fPos < static_cast<size_t>(aBytes)) return false;
    aValue = 0;
    for (int i = 0; i < aBytes; ++i) aValue |= static_cast<uint32_t>(fData[fPos++]) << (8 * i);
    return true;
  }
  bool Text(std::string_view& aText) {
    uint32_t length;
    if (!UInt(2, length) || fSize - fPos < length) return false;
    // The view points into the reader's data and lasts only as long as that memory stays
    // unchanged.
    aText = std::string_view(reinterpret_cast<const char*>(fData + fPos), length);
    fPos += length;
    return true;
  }

private:
  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
};

}  // namespace

void TqscResourceGroup::Build(const std::vector<TqscResourceEntry>& aEntries) {
  // Offsets count from the start of the block, so the directory's size is needed before any is
  // written. One entry with name "a" and source "bc" takes 2 + 4 + 3 + 8 = 17 bytes, and its data
  // starts at 17. The sum must match the fields written below.
  size_t directory = 2;
  for (const TqscResourceEntry& e : aEntries) directory += 4 + e.Name.size() + e.Source.size() + 8;
  std::string data;
  AppendUInt(data, static_cast<uint32_t>(aEntries.size()), 2);
  size_t offset = directory;
  for (const TqscResourceEntry& e : aEntries) {
    AppendUInt(data, static_cast<uint32_t>(e.Name.size()), 2);
    data += e.Name;
    AppendUInt(data, static_cast<uint32_t>(e.Source.size()), 2);
    data += e.Source;
    AppendUInt(data, static_cast<uint32_t>(offset), 4);
    AppendUInt(data, static_cast<uint32_t>(e.Bytes.size()), 4);
    offset += e.Bytes.size();
  }
  // Must run in the same order as the loop above, which gave out the offsets.
  for (const TqscResourceEntry& e : aEntries) data += e.Bytes;
  MemoryStream.Clear();
  MemoryStream.WriteBuffer(data.data(), data.size());
  MemoryStream.SetPosition(0);
  if (FOnChange) FOnChange();
}

std::string TqscResourceGroup::Bytes() const {
  const std::vector<uint8_t> bytes = MemoryStream.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

TqscResourceGroupInline::TqscResourceGroupInline() {
  // The hook keeps this object's address, so the object must stay in place while the group can
  // call it.
  FqscResourceGroup.FOnChange = [this] { Changed(); };
}

// The owner's change hook: nothing to do.
void TqscResourceGroupInline::Changed() {}

void TqscResourceGroupInline::SetResource(const TqscResourceGroup& aResource) {
  // Copied out before the clear, so passing this object's own group keeps its content.
  const std::string bytes = aResource.Bytes();
  TMemoryStream& stream = FqscResourceGroup.MemoryStream;
  stream.Clear();
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  if (FqscResourceGroup.FOnChange) FqscResourceGroup.FOnChange();
}

// Walks the directory from the start and copies out the first entry with the name. A directory
// that ends early stops the search; without a match the target stream is left empty and the
// exception is raised.
void TqscResourceGroupInline::SaveResourceToStream(std::string_view aResourceName,
                                                   TMemoryStream& aResourceStream) const {
  aResourceStream.Clear();
  TMemoryStream& data = const_cast<TMemoryStream&>(FqscResourceGroup.MemoryStream);
  const size_t size = static_cast<size_t>(data.Size());
  TDirectoryReader reader(data.Memory(), size);
  uint32_t count = 0;
  if (size > 0 && reader.UInt(2, count)) {
    for (uint32_t i = 0; i < count; ++i) {
      std::string_view name, source;
      uint32_t offset, length;
      if (!reader.Text(name) || !reader.Text(source) || !reader.UInt(4, offset) || !reader.UInt(4, length)) break;
      if (!SameTextAscii(name, aResourceName)) continue;
      // Testing the offset first keeps size - offset from wrapping. With 100 bytes, offset 90 and
      // length 20 are refused, as only 10 remain.
      if (offset > size || length > size - offset) break;
      if (length > 0) aResourceStream.WriteBuffer(data.Memory() + offset, length);
      aResourceStream.SetPosition(0);
      return;
    }
  }
  throw Exception("Resource " + std::string(aResourceName) + " not found.");
}

void TqscResourceGroupInline::SetCorrupt() {
  TMemoryStream& stream = FqscResourceGroup.MemoryStream;
  stream.Clear();
  const std::string_view marker = TqscResourceInline::cCorruptMarker;
  // The marker follows its length as two bytes, low byte first.
  const uint8_t prefix[2] = {static_cast<uint8_t>(marker.size() & 0xFF), static_cast<uint8_t>(marker.size() >> 8)};
  stream.WriteBuffer(prefix, 2);
  stream.WriteBuffer(marker.data(), marker.size());
}

void TqscResourceGroupInline::ReadData(TStream& aStream) {
  TMemoryStream& stream = FqscResourceGroup.MemoryStream;
  stream.Clear();
  const int64_t size = aStream.Remaining();
  uint8_t length = 0;
  std::string signature;
  if (size > 0) aStream.ReadBuffer(&length, 1);
  // The length byte is already consumed, so with 10 bytes in total a length of 9 fits and 10 does
  // not; the signature then stays empty.
  if (size > 0 && length < size) {
    signature.resize(length);
    aStream.ReadBuffer(signature.data(), length);
  }
  if (signature.find(TqscResourceInline::cMakerName) == std::string::npos) {
    SetCorrupt();
    // Skips the rest, so the stream ends at the same place as after a successful read.
    aStream.Seek(0, TSeekOrigin::soEnd);
  } else if (aStream.Remaining() > 0) {
    stream.CopyFrom(aStream, aStream.Remaining());
    try {
      DecompressStreamInPlace(stream);
    } catch (const EZDecompressionError&) {
      SetCorrupt();
    }
  }
  stream.SetPosition(0);
}

void TqscResourceGroupInline::WriteData(TStream& aStream) const {
  const uint8_t length = cSignatureLength;
  // The length takes a single byte, so cSignatureLength must not exceed 255.
  aStream.WriteBuffer(&length, 1);
  const std::string signature = SignatureText();
  aStream.WriteBuffer(signature.data(), signature.size());
  const std::string bytes = FqscResourceGroup.Bytes();
  if (bytes.empty()) return;
  // Compression works in place, so it is done on a copy and the group keeps its readable bytes.
  TMemoryStream packed;
  packed.WriteBuffer(bytes.data(), bytes.size());
  CompressStreamInPlace(packed);
  aStream.WriteBuffer(packed.Memory(), static_cast<size_t>(packed.Size()));
}

}  // namespace vf
