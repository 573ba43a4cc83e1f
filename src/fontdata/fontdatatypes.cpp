/*
 * Implements the parts of the shared records that need rounding, formatting or matrix helpers.
 * Fixed-point values are turned into text, rectangles are rounded or normalized, and the skew,
 * rotate and resize records build their matrix from the identity on each call, so a changed field
 * needs no refresh. The Init methods of the larger records assign a fresh record and put back the
 * few fields that must survive. Validation details are first created in their list and then told
 * what kind of place they point at.
 */
#include "fontdata/fontdatatypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/rounding.h"

namespace vf {

bool TCoordinatePoint::IsEqual(const TCoordinatePoint& p) const { return FuzzyEqual(X, p.X) && FuzzyEqual(Y, p.Y); }
TCoordinatePoint TCoordinatePoint::Round() const { return {RoundHalfEven(X), RoundHalfEven(Y)}; }
TIntPoint TCoordinatePoint::AsPoint() const { return {Round32(X), Round32(Y)}; }
TPointF TCoordinatePoint::AsPointF() const { return {static_cast<float>(X), static_cast<float>(Y)}; }

TDoubleRect TDoubleRect::Create(const TCoordinatePoint& tl, const TCoordinatePoint& br, bool aNormalize) {
  TDoubleRect r{tl.X, tl.Y, br.X, br.Y};
  if (aNormalize) r.NormalizeRect();
  return r;
}

void TDoubleRect::NormalizeRect() {
  if (Left > Right) std::swap(Left, Right);
  if (Top > Bottom) std::swap(Top, Bottom);
}

TDoubleRect TDoubleRect::Rounded() const {
  return {RoundHalfEven(Left), RoundHalfEven(Top), RoundHalfEven(Right), RoundHalfEven(Bottom)};
}

void TFixedRec::FromDouble(double x) { *this = DoubleToFixed(x); }

int TFixedRec::GetFractionThousandths() const {
  // Minor 32768 gives 500. The top values, such as 65535, round to 1000, which would need a fourth
  // digit, so they are cut to 999.
  const int64_t v = vf::Round(Minor / 65.536);
  return static_cast<int>(std::min<int64_t>(v, 999));
}

void TFixedRec::SetFractionThousandths(int n) {
  // Out-of-range input counts as 0 and is not cut to the nearest limit; 999 gives 65470, which
  // fits Minor and reads back as 999.
  if (n < 0 || n > 999) n = 0;
  Minor = static_cast<uint16_t>(vf::Round(n * 65.536));
}

std::string TFixedRec::ToFontVersionString() const {
  // Padding to three digits keeps the leading zero: Major 1 with Minor 3277 gives 1.050, not 1.50.
  return Format("%d.%.3d", {static_cast<int>(Major), GetFractionThousandths()});
}

std::string TFixedRec::ToStringDec() const {
  if (IsMin()) return "-INF";
  if (IsMax()) return "INF";
  return FormatFloatDotSep(ToDouble());
}

std::string TFixedRec::ToStringUI() const {
  if (IsMin()) return "-INF";
  if (IsMax()) return "INF";
  return FormatFloatUser(true, ToDouble());
}

void TChangedFontData::Init() {
  const TPanose keep = ValuePanose;
  *this = TChangedFontData();
  ValuePanose = keep;
}

void TOutlineDrawOptions::InitEx(double aScreenDPI) {
  const int32_t slantOffset = SlantOffset;
  const double slantAngle = SlantAngle;
  *this = TOutlineDrawOptions();
  // The pen is never thinner than 1: 96 DPI would give 0.7 and becomes 1, while 192 DPI gives 1.4.
  PenWidth = static_cast<float>(std::max(1.0, aScreenDPI * 0.7 / 96));
  SlantOffset = slantOffset;
  SlantAngle = slantAngle;
}

void InitRunPreviewColors(TRunPreviewColors& aRecord) { aRecord = TRunPreviewColors(); }

void TCalculatedProperties::Init() {
  const int32_t first = FirstCharacter, last = LastCharacter, firstIndex = FirstCharacterIndex,
                lastIndex = LastCharacterIndex;
  *this = TCalculatedProperties();
  FirstCharacter = first;
  LastCharacter = last;
  FirstCharacterIndex = firstIndex;
  LastCharacterIndex = lastIndex;
}

TCM TSkewRecord::Matrix() const {
  TCM m = kIdentityCM;
  // The two opposite translations frame the skew, so that PerformPoint is its centre and not the
  // origin.
  TranslateCMByCoordinate(m, PerformPoint);
  SkewCM(m, AngleX, AngleY);
  TranslateCM(m, -PerformPoint.X, -PerformPoint.Y);
  return m;
}

void TSkewRecord::RoundToDegrees() {
  const double k = 3.14159265358979323846 / 180;
  // k is one degree in radians: an angle of 0.2 is about 11.46 degrees, becomes 11 and is stored
  // as about 0.192.
  AngleX = RoundHalfEven(AngleX / k) * k;
  AngleY = RoundHalfEven(AngleY / k) * k;
}

TCM TRotateRecord::Matrix() const {
  TCM m = kIdentityCM;
  TranslateCMByCoordinate(m, PerformPoint);
  RotateCM(m, TheAngle);
  TranslateCM(m, -PerformPoint.X, -PerformPoint.Y);
  return m;
}

TCM TResizeRecord::Matrix() const {
  TCM m = kIdentityCM;
  ScaleCMAboutPoint(m, V2PointOrgFrom, ScaleX, ScaleY);
  return m;
}

TDoubleRect TResizeRecord::VisibleBoundingRect() const {
  TDoubleRect r{V2PointOrgFrom.X, V2PointOrgFrom.Y, V2PointNewTo.X, V2PointNewTo.Y};
  // A side handle changes one axis, so the two edges of the other axis come from the original
  // rectangle; with a corner handle the two points give all four edges. The result is not
  // normalized, so Left may exceed Right after a drag past the fixed point.
  if (V2ActiveWorkingPoint == TWorkingPoint::wpTop || V2ActiveWorkingPoint == TWorkingPoint::wpBottom) {
    r.Left = V2BoundingRectOrg.Left;
    r.Right = V2BoundingRectOrg.Right;
  } else if (V2ActiveWorkingPoint == TWorkingPoint::wpRight || V2ActiveWorkingPoint == TWorkingPoint::wpLeft) {
    r.Top = V2BoundingRectOrg.Top;
    r.Bottom = V2BoundingRectOrg.Bottom;
  }
  return r;
}

void TValidationDetail::StoreComponent(int32_t aElementIndex) {
  fDetailTypes.Include(TValidationDetailType::dtElement);
  fElementIndex = aElementIndex;
}

void TValidationDetail::StoreContour(int32_t aContourIndex) {
  fDetailTypes.Exclude(TValidationDetailType::dtPoint);
  fDetailTypes.Include(TValidationDetailType::dtElement);
  fElementIndex = aContourIndex;
}

void TValidationDetail::StorePoint(int32_t aContourIndex, int32_t aPointIndex) {
  fDetailTypes.Exclude(TValidationDetailType::dtElement);
  fDetailTypes.Include(TValidationDetailType::dtPoint);
  // fElementIndex holds the contour here although dtElement has just been taken out of the set, so
  // dtPoint tells a reader that both indexes count.
  fElementIndex = aContourIndex;
  fPointIndex = aPointIndex;
}

void TValidationDetail::StoreCoordinate(const TCoordinatePoint& aPoint) {
  fDetailTypes.Include(TValidationDetailType::dtCoordinate);
  fCoordinatePoint = aPoint;
}

TValidationDetail* TValidationDetails::Add(const std::string& aCaption) {
  auto d = std::make_unique<TValidationDetail>();
  d->TheCaption = aCaption;
  TheList.push_back(std::move(d));
  // Each detail has its own allocation, so this pointer stays valid while the list grows; the list
  // remains the owner.
  return TheList.back().get();
}

TValidationDetail* TValidationDetails::AddComponent(int32_t aElementIndex) {
  auto* d = Add(Format("Component index %d", {aElementIndex}));
  d->StoreComponent(aElementIndex);
  return d;
}

TValidationDetail* TValidationDetails::AddContour(const std::string& aCaption, int32_t aContourIndex) {
  auto* d = Add(aCaption);
  d->StoreContour(aContourIndex);
  return d;
}

void TValidationDetails::AddPoint(const TCoordinatePoint& p) {
  Add(Format("(%4.1f, %4.1f)", {p.X, p.Y}))->StoreCoordinate(p);
}

void TValidationDetails::AddPoint2(int32_t aContourIndex, int32_t aPointIndex, const TCoordinatePoint&) {
  Add(Format("Contour index %d; point index %d", {aContourIndex, aPointIndex}))->StorePoint(aContourIndex, aPointIndex);
}

}  // namespace vf
