// TFontCollectionHeader: the header of a font collection file (tag 'ttcf',
// versions 1 and 2): the offsets of its member fonts' offset tables, from
// the start of the file. Only the member offsets are read; the DSIG fields
// of version 2 are not.
#pragma once

#include <cstdint>
#include <vector>

namespace vf {

class TStream;

class TFontCollectionHeader {
public:
  // True when the stream holds a collection header at its start; the
  // position is not changed.
  static bool IsCollection(TStream& aStream);
  // Reads the header at the stream's start. A count whose offsets do not
  // fit in the stream, or an offset past the stream's end, raises
  // FontException.
  void LoadFromStream(TStream& aStream);

  int Count() const { return static_cast<int>(fOffsets.size()); }
  // The offset table of member aIndex; outside 0..Count()-1 raises
  // FontException "The collection has no font %d (it has %d).".
  uint32_t Offset(int aIndex) const;

  uint16_t fMajorVersion = 0, fMinorVersion = 0;

private:
  std::vector<uint32_t> fOffsets;
};

}  // namespace vf
