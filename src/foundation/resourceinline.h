// Data files kept inside the program: TqscResource holds the bytes of one file
// in a memory stream; TqscResourceInline is the component that stores them
// with a form, as the binary property "Data" (a 64-byte header naming the
// component and its maker, then the file's bytes unchanged). The built-in
// copies of the reference data files are such resources.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/stream.h"

namespace vf {

class TqscResource {
public:
  TMemoryStream MemoryStream;
  std::function<void()> FOnChange;

  // The whole data as bytes, whatever the stream's position.
  std::string Bytes() const;
};

class TqscResourceInline {
public:
  // The header's length byte and the maker's name that every header holds.
  static constexpr int cHeaderLength = 63;
  static constexpr std::string_view cMakerName = "Quillstone";
  static constexpr std::string_view cCorruptMarker = "Corrupt resource data.";

  TqscResourceInline();
  TqscResourceInline(const TqscResourceInline&) = delete;
  TqscResourceInline& operator=(const TqscResourceInline&) = delete;

  TqscResource& Resource() { return FqscResource; }
  const TqscResource& Resource() const { return FqscResource; }
  // Copies the other resource's whole data into the own stream at its position.
  void SetResource(const TqscResource& aResource);
  // The file's bytes as the program was built with them; positions at the start.
  void SetData(std::string_view aBytes);

  // The "Data" property: reading takes the rest of aStream; data that is
  // empty, shorter than the header or lacks the maker's name becomes the
  // marker text (16-bit length, then its characters). The resource stream
  // ends up at its start either way.
  void ReadData(TStream& aStream);
  void WriteData(TStream& aStream) const;

private:
  void Changed();
  TqscResource FqscResource;
};

}  // namespace vf
