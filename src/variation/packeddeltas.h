// The two run-length encodings of glyph tuple variations: packed point
// numbers (which outline points a tuple lists) and packed deltas (the X
// deltas of those points followed by their Y deltas).
//
// Readers trust nothing: a count that cannot fit in the bytes that remain is a
// read error before anything is allocated. Writers refuse values their byte
// form cannot carry instead of wrapping them.
#pragma once

#include "foundation/integerlist.h"

namespace vf {

class TStream;

class TPackedPointNumbers : public TIntegerList {
public:
  using TIntegerList::TIntegerList;
  TExceptionClass ExceptionClass() const override;

  // The largest point count the two-byte count form can carry.
  static constexpr int cMaxPointCount = 0x7FFF;

  bool UseAll() const { return fUseAll; }
  void SetUseAll(bool aValue) { fUseAll = aValue; }
  // Not all points and no point listed.
  bool IsEmpty() const { return !fUseAll && Empty(); }

  void AssignEx(const TPackedPointNumbers& aSource);
  // With UseAll the other must be all points too; otherwise the items decide,
  // whatever the other's UseAll.
  bool MatchesEx(const TPackedPointNumbers& aOther) const;
  void Reset();

  // Reading appends to the items (callers start empty); the single byte 0 is
  // all points.
  void LoadFromFontStream(TStream& aStream);
  void SaveToFontStream(TStream& aStream) const;
  // The bytes SaveToFontStream writes.
  int CalcDataSize() const;
  // The older project form: big-endian uint32 count, big-endian int32 values.
  void LoadFromStreamVX13(TStream& aStream);

  void LogValues() const {}

private:
  bool fUseAll = false;
};

class TPackedDeltas : public TIntegerList {
public:
  using TIntegerList::TIntegerList;
  TExceptionClass ExceptionClass() const override;

  // Reads runs until the list holds at least 2 * aTotal values.
  void LoadFromStream(TStream& aStream, int aTotal);
  void SaveToStream(TStream& aStream) const;
  // The bytes SaveToStream writes.
  int CalcDataSize() const;
  void LoadFromStreamVX13(TStream& aStream);
};

}  // namespace vf
