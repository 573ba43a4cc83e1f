// Named binary resources kept together in one stored property.
// TqscResourceGroup holds the group's data in a memory stream: a directory
// (all integers little-endian: UInt16 entry count; per entry the name and the
// source file name, each a UInt16 length and that many single-byte
// characters, then the blob's UInt32 offset from the start of the data and
// its UInt32 size) followed by the blobs.
//
// TqscResourceGroupInline is the component that stores a group with its owner
// as the binary property "Data": a short-string signature (a length byte of
// 63 and 63 characters holding the maker's name), then, when the group holds
// data, its UInt32 uncompressed size and the zlib stream. Data without that
// signature, or whose compressed part does not unpack, loads as a corrupt
// group whose every lookup fails as an absent resource would.
//
// Lookups walk the directory with every length, offset and size checked
// against the data; a damaged directory ends the walk with the not-found
// error.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/stream.h"

namespace vf {

struct TqscResourceEntry {
  std::string Name;
  std::string Source;  // the file the entry was taken from; not read back
  std::string Bytes;
};

class TqscResourceGroup {
public:
  TMemoryStream MemoryStream;
  std::function<void()> FOnChange;

  // Replaces the data by the directory and blobs of aEntries.
  void Build(const std::vector<TqscResourceEntry>& aEntries);
  // The whole data as bytes, whatever the stream's position.
  std::string Bytes() const;
};

class TqscResourceGroupInline {
public:
  static constexpr int cSignatureLength = 63;

  TqscResourceGroupInline();
  TqscResourceGroupInline(const TqscResourceGroupInline&) = delete;
  TqscResourceGroupInline& operator=(const TqscResourceGroupInline&) = delete;

  TqscResourceGroup& Resource() { return FqscResourceGroup; }
  const TqscResourceGroup& Resource() const { return FqscResourceGroup; }
  // Copies the given group's whole data into this group.
  void SetResource(const TqscResourceGroup& aResource);

  // Replaces aResourceStream's content by the blob of the first entry named
  // aResourceName (letter case aside) and rewinds it; raises
  // "Resource <name> not found." when there is none.
  void SaveResourceToStream(std::string_view aResourceName, TMemoryStream& aResourceStream) const;

  // The "Data" property: reading takes the rest of aStream.
  void ReadData(TStream& aStream);
  void WriteData(TStream& aStream) const;

private:
  void Changed();
  void SetCorrupt();
  TqscResourceGroup FqscResourceGroup;
};

}  // namespace vf
