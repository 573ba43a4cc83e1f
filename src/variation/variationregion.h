// TVariationRegion: the part of the normalized design space in which a set of
// deltas applies (per axis a start, a peak and an end), and the one routine
// that turns a location into the region's weight. Also the OpenType
// VariationRegionList, the shared-tuple list of gvar and a non-owning tuple
// list.
//
// Two scalars: the OpenType tuple scalar, and an extrapolating one for
// locations beyond the ends of the axes, where a region that reaches an axis
// end keeps growing along the line through its last two defining points.
#pragma once

#include <memory>
#include <vector>

#include "fontdata/numericlists.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;
class TVariationAxes;

// What the extrapolating scalar needs to know of one axis.
struct TAxisSides {
  int fLocationIndex = 0;     // the axis's entry in every tuple
  bool fNoNegativeSide = false;  // the default is the minimum
  bool fNoPositiveSide = false;  // the default is the maximum
};

// The factor of one axis: the plain OpenType rule, or the extrapolating rule
// for a location beyond the axis ends. aStop is set where the plain scalar
// ends at once with 0 (a location outside the region).
double PlainAxisFactor(double l, double s, double p, double e, bool& aStop);
double ExtrapolatedAxisFactor(double l, double s, double p, double e, const TAxisSides& aSides);

class TVariationRegion : public TObjectEx {
public:
  TVariationRegion() = default;
  TVariationRegion(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple,
                   const TVariationAxes* aVariationAxes = nullptr);
  TVariationRegion(const TVariationRegion&) = delete;
  TVariationRegion& operator=(const TVariationRegion&) = delete;

  const TVarTuple& StartTuple() const { return fStartTuple; }
  const TVarTuple& PeakTuple() const { return fPeakTuple; }
  const TVarTuple& EndTuple() const { return fEndTuple; }
  TVarTuple& StartTuple() { return fStartTuple; }
  TVarTuple& PeakTuple() { return fPeakTuple; }
  TVarTuple& EndTuple() { return fEndTuple; }

  const TVariationAxes* VariationAxes() const { return fVariationAxes; }
  void Assign(const TVariationRegion& aSource);

  // The region's weight at aVarTuple: the extrapolating scalar when it is
  // allowed and the region knows the font's axes, else the OpenType one.
  double CalcAxisScalar(const TVarTuple& aVarTuple, bool aAllowExtrapolation = false) const;
  // The extrapolating scalar over the axes given, in axis order.
  double CalcAxisScalarExtrapolated(const TVarTuple& aVarTuple, const std::vector<TAxisSides>& aAxes) const;

  bool EqualsEx(const TVariationRegion& aOther) const;
  // On every axis but aIgnoreIndex this region's range holds the other's.
  bool HoldsRegion(const TVariationRegion& aOther, int aIgnoreIndex) const;
  // Of start and end, the one farther from the default and the other; the
  // end is the farther one only when strictly farther.
  bool GetExtremeTuples(TVarTuple& aTupleFar, TVarTuple& aTupleClose) const;

protected:
  const TVariationAxes* fVariationAxes = nullptr;  // not owned; may be nil
  TVarTuple fStartTuple;
  TVarTuple fPeakTuple;
  TVarTuple fEndTuple;
};

// The plain scalar of the region (aStart, aPeak, aEnd) at aLocation.
// The extrapolation inputs of the font's used axes, in axis order.
std::vector<TAxisSides> AxisSidesOf(const TVariationAxes& aAxes);

double CalcRegionScalar(const TVarTuple& aLocation, const TVarTuple& aStart, const TVarTuple& aPeak,
                        const TVarTuple& aEnd);

class TVariationRegionList : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  // An index outside the list is an argument-out-of-range error.
  TVariationRegion& operator[](int aIndex) const;
  TVariationRegion& Add(std::unique_ptr<TVariationRegion> aRegion);
  void Clear() { fItems.clear(); }
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  int FindEqualRegion(const TVariationRegion& aRegion) const;

  // The OpenType VariationRegionList. A list whose axis count is not
  // aAxesCount is left unread: only its axis count is consumed.
  void LoadFromStream(TStream& aStream, int aAxesCount);
  // Written for the axes in use.
  void SaveToStream(TStream& aStream, const TVariationAxes& aVariationAxes) const;

private:
  std::vector<std::unique_ptr<TVariationRegion>> fItems;
};

// The shared tuples of gvar.
class TVarTuples : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  // An index outside the list is an argument-out-of-range error.
  const TVarTuple& operator[](int aIndex) const;
  void Clear() { fItems.clear(); }
  // The index of an equal tuple, appending a copy when there is none.
  int Force(const TVarTuple& aVarTuple);
  void LoadFromStream(TStream& aStream, int aTupleCount, int aAxisCount);
  // Every tuple's F2Dot14 coordinates, no count.
  void SaveToStream(TStream& aStream) const;

private:
  std::vector<std::unique_ptr<TVarTuple>> fItems;
};

// Distinct tuples, not owned.
class TVarTupleRefs : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  const TVarTuple& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  void AddUnique(const TVarTuple& aVarTuple);

private:
  std::vector<const TVarTuple*> fItems;
};

}  // namespace vf
