/*
 * Turns a location in the design space into the weight of a region by multiplying one factor per
 * axis, and keeps the lists of regions and tuples that variation data refers to by index.
 * CalcAxisScalar picks between two rules: the plain one walks the coordinates and ends at the
 * first axis that excludes the location, the extrapolating one walks the axis descriptions made by
 * AxisSidesOf. Both share AxisIgnored and InsideFactor, so they differ only outside a region's
 * range. The owning lists read and write big-endian font data and check sizes before they read.
 */
#include "variation/variationregion.h"

#include "fontdata/fontdatatypes.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// Asks for a minimum, not an exact length: a longer tuple passes and its extra coordinates go
// unread. It has to run before a tuple is indexed.
void CheckTupleLength(const TVarTuple& aTuple, int aNeeded) {
  if (aTuple.Count() < aNeeded)
    throw EArgumentOutOfRangeException(
        SafeFormat("Argument out of range: tuple of %d coordinates, %d needed", {aTuple.Count(), aNeeded}));
}

// Axes the region does not depend on, or whose range is malformed.
bool AxisIgnored(double s, double p, double e) {
  // Ignored means a factor of 1, not 0. A range such as -0.5, 0.5, 1 spans the default with a peak
  // off it and is ignored, as is any range with its peak at 0.
  if (s > p || p > e) return true;
  if (s < 0 && e > 0 && p != 0) return true;
  return FuzzyEqualCoarse(p, 0);
}

double InsideFactor(double l, double s, double p, double e) {
  // The peak test comes first because the peak may coincide with an end: for 0, 1, 1 at l = 1 the
  // last line would divide 0 by 0. For 0, 0.5, 1 both 0.25 and 0.75 give 0.5.
  if (FuzzyEqualCoarse(l, p)) return 1;
  return l < p ? (l - s) / (p - s) : (e - l) / (e - p);
}

// The slope of the line through a region's last two defining points; a
// region that is a single point on the axis has no slope and keeps its full
// weight beyond it.
double LineFactor(double l, double aFrom, double p) {
  if (p == aFrom) return 1;
  // The line is 0 at aFrom and 1 at p. From 0 to a peak of 1, l = 1.5 gives 1.5; from 1 to a peak
  // of 0.5, l = 1.25 gives -0.5, so a weight can exceed 1 or turn negative.
  return (l - aFrom) / (p - aFrom);
}

template <class T>
T& CheckedRegionItem(const std::vector<std::unique_ptr<T>>& aItems, int aIndex, const char* aWhat) {
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= aItems.size())
    throw EArgumentOutOfRangeException(
        SafeFormat("Argument out of range: %s index %d, count %d", {aWhat, aIndex, aItems.size()}));
  return *aItems[static_cast<size_t>(aIndex)];
}

}  // namespace

double PlainAxisFactor(double l, double s, double p, double e, bool& aStop) {
  aStop = false;
  // This test must precede the range test, or a location outside the range of an ignored axis
  // would switch the whole region off.
  if (AxisIgnored(s, p, e)) return 1;
  if (l < s || l > e) {
    aStop = true;
    return 0;
  }
  return InsideFactor(l, s, p, e);
}

double ExtrapolatedAxisFactor(double l, double s, double p, double e, const TAxisSides& aSides) {
  if (AxisIgnored(s, p, e)) return 1;
  if (FuzzyLess(l, s)) {
    double x = -1;
    if (aSides.fNoNegativeSide) {
      x = 0;
      l += 1;
    }
    // A region that ends short of the axis end has no line to continue and weighs 0 below its
    // start.
    if (!FuzzyEqualCoarse(s, x)) return 0;
    return FuzzyEqualCoarse(p, s) ? LineFactor(l, e, p) : LineFactor(l, s, p);
  }
  if (l > e) {
    double x = 1;
    if (aSides.fNoPositiveSide) {
      x = 0;
      l -= 1;
    }
    // Where the axis has a positive side, only a region ending at 1 is extended: 0, 0.5, 0.8 gives
    // 0 at l = 1.2.
    if (!FuzzyEqualCoarse(e, x)) return 0;
    // With the peak at the end the rising line from the start is continued, otherwise the falling
    // line through peak and end.
    return FuzzyEqualCoarse(p, e) ? LineFactor(l, s, p) : LineFactor(l, e, p);
  }
  return InsideFactor(l, s, p, e);
}

double CalcRegionScalar(const TVarTuple& aLocation, const TVarTuple& aStart, const TVarTuple& aPeak,
                        const TVarTuple& aEnd) {
  const int n = aLocation.Count();
  CheckTupleLength(aStart, n);
  CheckTupleLength(aPeak, n);
  CheckTupleLength(aEnd, n);
  double result = 1;
  for (int i = 0; i < n; ++i) {
    bool stop;
    const double factor = PlainAxisFactor(aLocation[i], aStart[i], aPeak[i], aEnd[i], stop);
    // One axis outside its range makes the product 0, so the remaining axes need no look.
    if (stop) return 0;
    result *= factor;
  }
  return result;
}

// --- TVariationRegion

std::vector<TAxisSides> AxisSidesOf(const TVariationAxes& aAxes) {
  std::vector<TAxisSides> sides;
  for (int i = 0; i < aAxes.Count(); ++i) {
    const TVariationAxis& axis = aAxes[i];
    if (!axis.axisUsed) continue;
    // An axis from 400 to 900 with default 400 has no negative side. Unused axes are skipped, so
    // the position in this list can differ from the location index; that is why the index is
    // stored.
    sides.push_back({axis.LocationIndex(), FuzzyEqualCoarse(axis.defaultValue, axis.minValue),
                     FuzzyEqualCoarse(axis.defaultValue, axis.maxValue)});
  }
  return sides;
}

TVariationRegion::TVariationRegion(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                   const TVarTuple& aEndTuple, const TVariationAxes* aVariationAxes)
    : fVariationAxes(aVariationAxes) {
  fStartTuple.Assign(aStartTuple);
  fPeakTuple.Assign(aPeakTuple);
  fEndTuple.Assign(aEndTuple);
}

void TVariationRegion::Assign(const TVariationRegion& aSource) {
  fVariationAxes = aSource.fVariationAxes;
  fStartTuple.Assign(aSource.fStartTuple);
  fPeakTuple.Assign(aSource.fPeakTuple);
  fEndTuple.Assign(aSource.fEndTuple);
}

double TVariationRegion::CalcAxisScalar(const TVarTuple& aVarTuple, bool aAllowExtrapolation) const {
  if (aAllowExtrapolation && fVariationAxes)
    return CalcAxisScalarExtrapolated(aVarTuple, AxisSidesOf(*fVariationAxes));
  return CalcRegionScalar(aVarTuple, fStartTuple, fPeakTuple, fEndTuple);
}

// The product runs over aAxes, not over the coordinates, so an empty list gives 1. Each tuple must
// reach the highest location index used.
double TVariationRegion::CalcAxisScalarExtrapolated(const TVarTuple& aVarTuple,
                                                    const std::vector<TAxisSides>& aAxes) const {
  double result = 1;
  for (const TAxisSides& axis : aAxes) {
    const int i = axis.fLocationIndex;
    for (const TVarTuple* t : {&aVarTuple, &fStartTuple, &fPeakTuple, &fEndTuple}) CheckTupleLength(*t, i + 1);
    result *= ExtrapolatedAxisFactor(aVarTuple[i], fStartTuple[i], fPeakTuple[i], fEndTuple[i], axis);
  }
  return result;
}

// Only the three tuples count; the axes the regions point to are not compared.
bool TVariationRegion::EqualsEx(const TVariationRegion& aOther) const {
  return fStartTuple.Equals(aOther.fStartTuple) && fPeakTuple.Equals(aOther.fPeakTuple) &&
         fEndTuple.Equals(aOther.fEndTuple);
}

// Compares starts and ends with a tolerance and leaves the peaks out. A range 0 to 1 holds 0.2 to
// 0.8 but not the reverse; an aIgnoreIndex of -1 leaves no axis out. Regions with different
// numbers of starts never hold each other.
bool TVariationRegion::HoldsRegion(const TVariationRegion& aOther, int aIgnoreIndex) const {
  if (fStartTuple.Count() != aOther.fStartTuple.Count()) return false;
  const int n = fStartTuple.Count();
  CheckTupleLength(fEndTuple, n);
  CheckTupleLength(aOther.fEndTuple, n);
  for (int i = 0; i < n; ++i) {
    if (i == aIgnoreIndex) continue;
    if (FuzzyGreater(fStartTuple[i], aOther.fStartTuple[i])) return false;
    if (FuzzyLess(fEndTuple[i], aOther.fEndTuple[i])) return false;
  }
  return true;
}

bool TVariationRegion::GetExtremeTuples(TVarTuple& aTupleFar, TVarTuple& aTupleClose) const {
  const bool endFarther = fEndTuple.DistanceToDefault() > fStartTuple.DistanceToDefault();
  aTupleFar.Assign(endFarther ? fEndTuple : fStartTuple);
  aTupleClose.Assign(endFarther ? fStartTuple : fEndTuple);
  return true;
}

// --- TVariationRegionList

TExceptionClass TVariationRegionList::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

TVariationRegion& TVariationRegionList::operator[](int aIndex) const {
  return CheckedRegionItem(fItems, aIndex, "region");
}

// Takes ownership. The returned reference survives later additions, since the vector moves
// pointers and not regions.
TVariationRegion& TVariationRegionList::Add(std::unique_ptr<TVariationRegion> aRegion) {
  fItems.push_back(std::move(aRegion));
  return *fItems.back();
}

int TVariationRegionList::FindEqualRegion(const TVariationRegion& aRegion) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)]->EqualsEx(aRegion)) return i;
  return -1;
}

void TVariationRegionList::LoadFromStream(TStream& aStream, int aAxesCount) {
  const int axisCount = ReadBigEndianWord(aStream);
  if (axisCount != aAxesCount) return;
  const int regionCount = ReadBigEndianWord(aStream);
  // Each axis of a region takes three 2-byte numbers, so 10 regions of 2 axes need 120 bytes. The
  // product is formed in 64 bits because two 16-bit counts times 6 can overflow 32.
  if (int64_t{regionCount} * axisCount * 6 > aStream.Remaining())
    RaiseError("Variation region list: %d regions of %d axes cannot fit in the %d bytes that remain",
               {regionCount, axisCount, aStream.Remaining()});
  for (int r = 0; r < regionCount; ++r) {
    auto region = std::make_unique<TVariationRegion>();
    for (int a = 0; a < axisCount; ++a) {
      // The file interleaves start, peak and end axis by axis, while the region holds three whole
      // tuples.
      region->StartTuple().Add(ReadBigEndianF2Dot14(aStream));
      region->PeakTuple().Add(ReadBigEndianF2Dot14(aStream));
      region->EndTuple().Add(ReadBigEndianF2Dot14(aStream));
    }
    fItems.push_back(std::move(region));
  }
}

void TVariationRegionList::SaveToStream(TStream& aStream, const TVariationAxes& aVariationAxes) const {
  const int axisCount = aVariationAxes.Used();
  if (Count() > 0xFFFF) RaiseError("Too many variation regions (%d)", {Count()});
  // All lengths are checked before the first write, so a short tuple raises its error with nothing
  // written.
  for (const auto& region : fItems)
    for (const TVarTuple* t : {&region->StartTuple(), &region->PeakTuple(), &region->EndTuple()})
      CheckTupleLength(*t, axisCount);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(axisCount));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Count()));
  for (const auto& region : fItems)
    for (int a = 0; a < axisCount; ++a) {
      WriteBigEndianF2Dot14(aStream, region->StartTuple()[a]);
      WriteBigEndianF2Dot14(aStream, region->PeakTuple()[a]);
      WriteBigEndianF2Dot14(aStream, region->EndTuple()[a]);
    }
}

// --- TVarTuples

TExceptionClass TVarTuples::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

const TVarTuple& TVarTuples::operator[](int aIndex) const { return CheckedRegionItem(fItems, aIndex, "shared tuple"); }

int TVarTuples::Force(const TVarTuple& aVarTuple) {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)]->Equals(aVarTuple)) return i;
  // A copy is stored, so the caller's tuple need not outlive the list. Indexes handed out earlier
  // stay valid because new tuples go to the end.
  auto copy = std::make_unique<TVarTuple>();
  copy->Assign(aVarTuple);
  fItems.push_back(std::move(copy));
  return Count() - 1;
}

void TVarTuples::LoadFromStream(TStream& aStream, int aTupleCount, int aAxisCount) {
  // A coordinate takes 2 bytes. The sign tests are needed because a negative product would pass
  // the size test.
  if (aTupleCount < 0 || aAxisCount < 0 || int64_t{aTupleCount} * aAxisCount * 2 > aStream.Remaining())
    RaiseError("Shared tuples: %d tuples of %d axes cannot fit in the %d bytes that remain",
               {aTupleCount, aAxisCount, aStream.Remaining()});
  for (int i = 0; i < aTupleCount; ++i) {
    auto tuple = std::make_unique<TVarTuple>();
    // The loaded tuples are added behind those already in the list.
    tuple->LoadFromStream(aStream, aAxisCount);
    fItems.push_back(std::move(tuple));
  }
}

void TVarTuples::SaveToStream(TStream& aStream) const {
  for (const auto& tuple : fItems) tuple->SaveToStream(aStream);
}

// --- TVarTupleRefs

void TVarTupleRefs::AddUnique(const TVarTuple& aVarTuple) {
  for (const TVarTuple* t : fItems)
    if (t->Equals(aVarTuple)) return;
  // Keeps the address of the caller's tuple, which must therefore outlive this list.
  fItems.push_back(&aVarTuple);
}

}  // namespace vf
