// The numeric lists of the font model: design-space locations (TVarTuple),
// single-precision axis coordinates, the loca-style offset array with its
// short/long format choice, and lists of stable integers and points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/integerlist.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

// One normalized coordinate (-1..1) per variation axis, in axis order.
class TVarTuple : public TObjectEx {
public:
  TVarTuple() = default;
  TVarTuple(std::initializer_list<double> aValues) : fValues(aValues) {}

  int Count() const { return static_cast<int>(fValues.size()); }
  double operator[](int i) const { return fValues.at(static_cast<size_t>(i)); }
  double& operator[](int i) { return fValues.at(static_cast<size_t>(i)); }
  void Add(double v) { fValues.push_back(v); }
  void Clear() { fValues.clear(); }
  const std::vector<double>& Values() const { return fValues; }

  void Assign(const TVarTuple& aOther) { fValues = aOther.fValues; }
  // Same length, each coordinate closer than just under one F2Dot14 step.
  bool Equals(const TVarTuple& aOther) const;
  bool IsDefault() const;
  bool OnAxis() const;
  double Distance(const TVarTuple& aOther) const;
  double DistanceToDefault() const;
  std::string ToLogString() const;

  // F2Dot14 coordinates without a count (the OpenType variation tables).
  void LoadFromStream(TStream& s, int aAxisCount);
  void SaveToStream(TStream& s) const;
  // Native int32 count and doubles (the project form).
  void LoadFromStreamEx2(TStream& s);
  void SaveToStreamEx2(TStream& s) const;
  // Native int32 count and big-endian F2Dot14 values (an older project form).
  void LoadFromStreamExOld(TStream& s);

private:
  std::vector<double> fValues;
};

class TSingleList : public TObjectEx {
public:
  TSingleList() = default;
  TSingleList(std::initializer_list<float> aValues) : fValues(aValues) {}

  int Count() const { return static_cast<int>(fValues.size()); }
  float operator[](int i) const { return fValues.at(static_cast<size_t>(i)); }
  float& operator[](int i) { return fValues.at(static_cast<size_t>(i)); }
  void Add(float v) { fValues.push_back(v); }
  void Clear() { fValues.clear(); }
  int AddUnique(double aValue);
  void Assign(const TSingleList& aSrc) { fValues = aSrc.fValues; }
  float Pop();
  bool ValidIndex(int i) const { return i >= 0 && i < Count(); }
  const std::vector<float>& Values() const { return fValues; }

protected:
  std::vector<float> fValues;
};

class TVarCoordinates : public TSingleList {
public:
  using TSingleList::TSingleList;
  bool Equals(const TVarCoordinates& aOther) const;
  bool Less(const TVarCoordinates& aOther) const;
  bool More(const TVarCoordinates& aOther) const;
  void LoadFromStreamVX14(TStream& s);
  void SaveToStreamVX14(TStream& s) const;
  // 16.16 values without a count (fvar instance coordinates).
  void SaveToFontStream(TStream& s) const;
};

int CompareVarTuples(const TVarTuple& a, const TVarTuple& b);
int CompareVarCoordinates(const TVarCoordinates& a, const TVarCoordinates& b);

using TStableIntegerList = std::vector<TStableInteger>;
using TCoordinatePointList = std::vector<TCoordinatePoint>;

// The offset array of loca-style tables: Count offsets including the end.
class TOffsets : public TIntegerList {
public:
  TOffsetFormat Format() const { return fFormat; }
  const TIntegerList& Offsets16() const { return fOffsets16; }

  // Chooses the short format when every padded offset fits it; fills the
  // short offsets (each item padded to even length).
  void Finalize();
  int GetSize() const { return Count() * (fFormat == TOffsetFormat::ofuint16 ? 2 : 4); }
  void LoadFromFontStream(TStream& s, int aCount, TOffsetFormat aFormat);
  void SaveToFontStream(TStream& s) const;
  void LoadFromStreamVX13(TStream& s);

private:
  TIntegerList fOffsets16;
  TOffsetFormat fFormat = TOffsetFormat::ofuint16;
};

// A big-endian uint32 count and that many big-endian int32 values.
void ReadIntegerList(TIntegerList& aList, TStream& s);

}  // namespace vf
