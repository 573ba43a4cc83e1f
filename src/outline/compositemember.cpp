/*
 * Keeps, transforms, compares, places and streams the references of a composite outline.
 * Transforms pass through a 3x3 matrix made from the member's six numbers and written back to
 * them. To become plain contours, a member has its glyph's outline appended under PlacingMatrix,
 * and MatchPoints then shifts it if it is placed by points. The stream readers fill in the glyph
 * index but leave the glyph reference alone, so a member must be connected to its glyph after
 * loading. The list methods at the end compare two outlines member by member for interpolation.
 */
#include "outline/compositemember.h"

#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "outline/outlinebase.h"

namespace vf {

TCM TCompositeMember::GetMatrix() const { return {xScale, scale10, offsetX, scale01, yScale, offsetY, 0, 0, 1}; }

// The last row is dropped, and GetMatrix puts 0, 0, 1 in its place.
void TCompositeMember::SetMatrix(const TCM& m) {
  xScale = m[0];
  scale10 = m[1];
  offsetX = m[2];
  scale01 = m[3];
  yScale = m[4];
  offsetY = m[5];
}

void TCompositeMember::SetGlyph(TGlyphAccess* aGlyph) {
  fGlyph = aGlyph;
  // Without a glyph the last known index stays, and SaveToStreamEx falls back on it.
  if (aGlyph) GlyphIndexOrg = static_cast<uint16_t>(aGlyph->GetGlyphIndex());
}

void TCompositeMember::Reset() {
  // Glyph, direction, match numbers and the other flags stay as they are.
  UseMetrics = false;
  xScale = yScale = 1;
  scale01 = scale10 = offsetX = offsetY = 0;
}

void TCompositeMember::Assign(const TCompositeMember& aSource) {
  GlyphIndexOrg = aSource.GlyphIndexOrg;
  SetMatrix(aSource.GetMatrix());
  OppositeDirection = aSource.OppositeDirection;
}

void TCompositeMember::AssignEx(const TCompositeMember& aSource) {
  Assign(aSource);
  fGlyph = aSource.fGlyph;
}

bool TCompositeMember::Equals(const TCompositeMember& aOther) const {
  // Index, direction and flags do not count: two members that differ in OppositeDirection alone
  // are equal.
  return fGlyph == aOther.fGlyph && SameCM(GetMatrix(), aOther.GetMatrix());
}

bool TCompositeMember::SameScale(const TCompositeMember& o) const {
  // Offsets are left out, so members that differ just in position have the same scale.
  return FuzzyEqualCoarse(xScale, o.xScale) && FuzzyEqualCoarse(yScale, o.yScale) &&
         FuzzyEqualCoarse(scale01, o.scale01) && FuzzyEqualCoarse(scale10, o.scale10);
}

void TCompositeMember::Move(double aDiffX, double aDiffY) {
  offsetX += aDiffX;
  offsetY += aDiffY;
}

void TCompositeMember::TransMatrix(const TCM& aMatrix) {
  TCM result;
  // With aMatrix on the left, the offset is transformed too: doubling a member at offsetX 10 gives
  // xScale 2 and offsetX 20. TransMatrixEx would give offsetX 20 but leave xScale at 1.
  MultiplyCM(aMatrix, GetMatrix(), result);
  SetMatrix(result);
}

void TCompositeMember::TransMatrixEx(const TCM& aMatrix) {
  const double sx = xScale, sy = yScale;
  TransMatrix(aMatrix);
  xScale = sx;
  yScale = sy;
}

void TCompositeMember::RoundOffset() {
  offsetX = static_cast<double>(RoundDouble(offsetX));
  offsetY = static_cast<double>(RoundDouble(offsetY));
}

void TCompositeMember::RoundOffsetEx(int32_t aDecimals) {
  // With two decimals, 12.3456 becomes 1234.56, rounds to 1235 and comes back as 12.35.
  const double f = std::pow(10.0, aDecimals);
  offsetX = static_cast<double>(RoundDouble(offsetX * f)) / f;
  offsetY = static_cast<double>(RoundDouble(offsetY * f)) / f;
}

bool TCompositeMember::IsScaled() const {
  // The diagonal has a tolerance but the other two values have none: an xScale of 1.000001 is not
  // scaled, while a scale01 of 1e-9 is.
  return Is2By2() || std::fabs(xScale - 1) > 1e-5 || std::fabs(yScale - 1) > 1e-5;
}

bool TCompositeMember::ScaleOutOfBounds() const {
  // F2Dot14 is a signed 16-bit number with 14 fraction bits and reaches from -2 to just under 2,
  // so a factor of 2.5 is out of bounds.
  return !FitsF2Dot14(xScale) || !FitsF2Dot14(yScale) || !FitsF2Dot14(scale01) || !FitsF2Dot14(scale10);
}

bool TCompositeMember::OutOfBounds() const {
  // The offsets are tested as rounded, so 32767.4 still fits 16 bits.
  return ScaleOutOfBounds() || !FitsSmallInt(RoundDouble(offsetX)) || !FitsSmallInt(RoundDouble(offsetY));
}

bool TCompositeMember::IdentityMatrix() const {
  // Works on a copy, so the member keeps its fractions; an offset of 0.3 counts as none.
  TCM m = GetMatrix();
  m[2] = static_cast<double>(RoundDouble(offsetX));
  m[5] = static_cast<double>(RoundDouble(offsetY));
  return IsIdentityCM(m);
}

namespace {

// The point of that number when the points of the contours are numbered in order.
bool NumberedPoint(const TOutlineContours& aContours, int32_t aFirst, int32_t aNumber, TCoordinatePoint& aPoint) {
  // Takes off each contour's points until the number falls inside one: with contours of 4 and 3
  // points, number 5 is item 1 of the second. A number past the last point gives false and leaves
  // aPoint untouched.
  for (int32_t i = aFirst; i < aContours.Count(); ++i) {
    if (aNumber < aContours[i]->Count()) {
      aPoint = aContours[i]->Items(aNumber)->Coordinate;
      return true;
    }
    aNumber -= aContours[i]->Count();
  }
  return false;
}

}  // namespace

void TCompositeMember::ConvertCompositeIndexToSimpleEx(TOutlineContours& aOutlineContours,
                                                       const TBaseLayer* aBaseLayer) const {
  std::shared_ptr<TOutlineBase> outline = fGlyph ? fGlyph->OutlineAtLayer(aBaseLayer) : nullptr;
  // A member without a glyph, or whose glyph gives no outline for the layer, adds nothing.
  if (!outline) return;
  // Taken before the conversion appends, so it marks where this member's own contours begin.
  const int32_t first = aOutlineContours.Count();
  TOutlineBase::ConvertComponentToSimple(outline, aOutlineContours, PlacingMatrix(), OppositeDirection);
  MatchPoints(aOutlineContours, 0, first);
}

TCM TCompositeMember::PlacingMatrix() const {
  TCM matrix = GetMatrix();
  if (!AreXYValues) matrix[2] = matrix[5] = 0;
  return matrix;
}

void TCompositeMember::MatchPoints(TOutlineContours& aOutlineContours, int32_t aStart, int32_t aFirst) const {
  TCoordinatePoint built, own;
  // Both points are read after the placing matrix was applied, so scale and rotation are already
  // in them.
  if (AreXYValues || !NumberedPoint(aOutlineContours, aStart, Match1, built) ||
      !NumberedPoint(aOutlineContours, aFirst, Match2, own))
    return;
  // Match1 must lie in the contours built before this member.
  int32_t before = 0;
  // The search for Match1 runs on into the member's own contours, so a hit there must be ruled
  // out. With 7 points built before, numbers 0 to 6 are usable and 7 is already the member's first
  // point.
  for (int32_t i = aStart; i < aFirst; ++i) before += aOutlineContours[i]->Count();
  if (Match1 >= before) return;
  // With the built point at (100, 50) and the own one at (30, 20), the member's contours all move
  // by (70, 30) and keep their shape.
  for (int32_t i = aFirst; i < aOutlineContours.Count(); ++i)
    aOutlineContours[i]->MovePoints(built.X - own.X, built.Y - own.Y);
}

std::string TCompositeMember::Info() const {
  double tx, ty, sx, sy, rotation, skew;
  DecomposeCM(GetMatrix(), tx, ty, sx, sy, rotation, skew);
  // Degrees in one radian. Scales are printed as percentages, so 1.5 reads 150%.
  constexpr double kDegrees = 57.295779513082320877;
  std::string result = SafeFormat("glyph %s, position: (%d, %d)",
                                  {GlyphName(), RoundDouble(tx), RoundDouble(ty)});
  if (!FuzzyEqual(rotation, 0)) result += SafeFormat(" rotate: (%.4f degrees)", {rotation * kDegrees});
  if (!FuzzyEqual(skew, 0)) result += SafeFormat(" skew horizontal: (%.4f degrees)", {skew * kDegrees});
  if (!FuzzyEqual(sx, 1) || !FuzzyEqual(sy, 1)) result += SafeFormat(" scale: (%.4f%%, %.4f%%)", {sx * 100, sy * 100});
  return result;
}

void TCompositeMember::LoadFromStreamEx(TStream& s) {
  const int32_t index = ReadInteger(s);
  const TCM m = ReadCM(s);
  const bool opposite = ReadBoolean(s);
  // Nothing is stored until the three reads are done, so a read that raises leaves the member
  // unchanged. The index is cut to 16 bits.
  GlyphIndexOrg = static_cast<uint16_t>(index);
  SetMatrix(m);
  OppositeDirection = opposite;
}

void TCompositeMember::SaveToStreamEx(TStream& s) const {
  // The glyph's current index goes before the loaded one, which may be outdated once glyphs have
  // been reordered.
  WriteInteger(s, fGlyph ? fGlyph->GetGlyphIndex() : GlyphIndexOrg);
  WriteCM(s, GetMatrix());
  WriteBoolean(s, OppositeDirection);
}

void TCompositeMember::SaveToStreamUniversal(TStream& s) const {
  // Without a glyph the name is empty, but matrix and direction are still written.
  WriteUnicodeString(s, GlyphName());
  WriteCM(s, GetMatrix());
  WriteBoolean(s, OppositeDirection);
}

void TCompositeMember::LoadFromStream(TStream& s) {
  GlyphIndexOrg = s.Remaining() >= 2 ? ReadBigEndianWord(s) : 0;
  // Data that ends after the index is accepted, and the other fields keep their values.
  if (s.Remaining() == 0) return;
  AreXYValues = ReadBoolean(s);
  // Two bytes of the record are not used, but must be read to keep the following fields in step.
  ReadByte(s);
  ReadByte(s);
  UseRound = ReadBoolean(s);
  UseMetrics = ReadBoolean(s);
  // Both scales come first here, then scale01 and scale10, unlike the row order of the matrix. The
  // index and the match numbers are big-endian words.
  xScale = ReadDouble(s);
  yScale = ReadDouble(s);
  scale01 = ReadDouble(s);
  scale10 = ReadDouble(s);
  offsetX = ReadDouble(s);
  offsetY = ReadDouble(s);
  Match1 = ReadBigEndianWord(s);
  Match2 = ReadBigEndianWord(s);
  OverlapCompound = ReadBoolean(s);
  ScaledComponentOffset = ReadBoolean(s);
  UnscaledComponentOffset = ReadBoolean(s);
}

TInterpolationIssues TOutlineComponents::Compatible(const TOutlineComponents& aOther) const {
  using I = TLayerCompatibilityIssue;
  // The equal count also keeps the loops below within aOther. Glyphs are compared for all members
  // before any scale, so a glyph mismatch late in the list is reported ahead of an earlier scale
  // difference.
  if (Count() != aOther.Count()) return {I::lciOutlines};
  for (int32_t i = 0; i < Count(); ++i)
    if (fItems[i]->fGlyph != aOther.fItems[i]->fGlyph) return {I::lciOutlines, I::lciOutlineGlyphMismatch};
  for (int32_t i = 0; i < Count(); ++i)
    if (!fItems[i]->SameScale(*aOther.fItems[i])) return {I::lciOutlineGlyphMatrix};
  return {};
}

TInterpolationIssuesExtended TOutlineComponents::CompatibleExtended(const TOutlineComponents& aOther) const {
  auto offset = [](const TCompositeMember* m) { return TCoordinatePoint{m->offsetX, m->offsetY}; };
  // Looks for two members with the same glyph that seem to have traded places, which Compatible
  // cannot see, as it ignores offsets. Members beyond the shorter list are not examined.
  const int32_t n = std::min(Count(), aOther.Count());
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) {
      if (fItems[i]->fGlyph != fItems[j]->fGlyph) continue;
      const double dii = CoordinateDistance(offset(fItems[i]), offset(aOther.fItems[i]));
      const double dij = CoordinateDistance(offset(fItems[i]), offset(aOther.fItems[j]));
      const double dji = CoordinateDistance(offset(fItems[j]), offset(aOther.fItems[i]));
      // With members at 0 and 100 here and at 100 and 0 in aOther, dii is 100 while dij and dji
      // are 0, so they count as swapped. The factor of two keeps a slight difference in distance
      // from being reported, and a member that has not moved is never reported as i.
      if (dii > 2 * dij && dii > 2 * dji) return {TLayerCompatibilityIssueExtended::lciOutlineGlyphSwapped};
    }
  return {};
}

void TOutlineComponents::ResetUseMyMetrics() {
  for (TCompositeMember* m : fItems) m->UseMetrics = false;
}

}  // namespace vf
