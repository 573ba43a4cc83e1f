/*
 * Keeps horizontal, vertical and diagonal guidelines in three lists, does the geometry for hitting
 * and crossing them, and stores them in a stream. A guideline reports a change to its parent list,
 * the list to the settings object, and that to its own handler; an open update bracket at either
 * level holds the report back until it closes. Each kind describes itself through GetLine as two
 * points, on which the shared distance and crossing code works. Loading replaces the contents
 * without any report and accepts streams that end early.
 */
#include "project/guidelinesettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"

namespace vf {

namespace {

// Offsets of an angle's direction below this are taken as 0.
constexpr double kDirectionEpsilon = 1e-5;
// Bytes of one stored diagonal guideline: five doubles and the type.
constexpr int64_t kDiagonalRecordSize = 5 * 8 + 4;

// With fewer than 8 bytes left nothing is read and aValue keeps its value, which lets the list
// loaders stop at a cut-off stream.
bool ReadDoubleIfThere(TStream& aStream, double& aValue) {
  if (aStream.Remaining() < 8) return false;
  aValue = ReadDouble(aStream);
  return true;
}

// One byte when it is there; nothing otherwise.
template <class T>
void ReadByteIfThere(TStream& aStream, T& aField) {
  uint8_t b;
  if (aStream.Read(&b, 1) == 1) {
    // Any nonzero byte counts as true; other types take the byte's value through a cast.
    if constexpr (std::is_same_v<T, bool>)
      aField = b != 0;
    else
      aField = static_cast<T>(b);
  }
}

// Signed area of the parallelogram of two vectors: (1, 0) and (0, 1) give 1, swapped they give -1,
// parallel ones 0.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// A coordinate moved by a difference, kept within 32 bits.
int32_t Moved(int32_t aValue, int32_t aDiff) {
  // The sum is formed in 64 bits because signed 32-bit overflow is undefined. 2147483647 moved by
  // 1 stays 2147483647.
  const int64_t v = static_cast<int64_t>(aValue) + aDiff;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// NaN needs its own test, since clamp would let it through and converting it to an integer is
// undefined. Infinities and large values end at the 32-bit limits. In the default rounding mode
// halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundGuidelineValue(double aValue) {
  if (std::isnan(aValue)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::nearbyint(std::clamp(aValue, lo, hi)));
}

// --- TGuideline

void TGuideline::NotifyParent() {
  // A guideline without a parent changes silently.
  if (fParent) fParent->GuidelineChanged();
}

// Callers pass two points as the direction of an entire line, often just one unit apart, so the
// crossing may lie far outside both pairs.
bool TGuideline::CalcCrossPoint(const TLineDouble& aMoveLine, TCoordinatePoint& aCrossPoint) const {
  return CrossingOfLines(GetLine(), aMoveLine, aCrossPoint);
}

// Drops a perpendicular: the direction (dx, dy) turned by 90 degrees is (dy, -dx). For a
// horizontal guideline at Y = 100 and the point (30, 40), the helper line runs through (30, 40)
// and (30, 39) and crosses at (30, 100). Without a crossing the point itself comes back.
TCoordinatePoint TGuideline::NearestPointOnGuideline(const TCoordinatePoint& aPoint) const {
  const TLineDouble l = GetLine();
  const double dx = l[1].X - l[0].X, dy = l[1].Y - l[0].Y;
  TCoordinatePoint cross;
  if (CalcCrossPoint({aPoint, {aPoint.X + dy, aPoint.Y - dx}}, cross)) return cross;
  return aPoint;
}

// Crosses the guideline with the vertical line at XCor, which yields the guideline's point at that
// X. It is false where CalcCrossPoint finds none.
bool TGuideline::HasNearestHorizontalOnGuideline(double XCor, TCoordinatePoint& TheCrossPoint) const {
  return CalcCrossPoint({TCoordinatePoint{XCor, 0}, TCoordinatePoint{XCor, 1}}, TheCrossPoint);
}

// The same with the horizontal line at YCor, giving the guideline's point at that Y.
bool TGuideline::HasNearestVerticalOnGuideline(double YCor, TCoordinatePoint& TheCrossPoint) const {
  return CalcCrossPoint({TCoordinatePoint{0, YCor}, TCoordinatePoint{1, YCor}}, TheCrossPoint);
}

// The cross product divided by the length is the perpendicular distance. For the line (0, 0) to
// (3, 4) and the point (5, 0) that is |-20| / 5 = 4.
double TGuideline::DistanceTo(const TCoordinatePoint& aPoint) const {
  const TLineDouble l = GetLine();
  const double dx = l[1].X - l[0].X, dy = l[1].Y - l[0].Y;
  const double length = std::hypot(dx, dy);
  // Two coinciding points have no direction; the distance to that point is used, which also avoids
  // a division by zero.
  if (FuzzyEqual(length, 0)) return std::hypot(aPoint.X - l[0].X, aPoint.Y - l[0].Y);
  return std::abs(Cross(dx, dy, aPoint.X - l[0].X, aPoint.Y - l[0].Y)) / length;
}

std::string TGuideline::TypeToStr() const {
  switch (fGuideType) {
    case TGuideType::gtHorizontal:
      return "Horizontal";
    case TGuideType::gtVertical:
      return "Vertical";
    default:
      return "Diagonal";
  }
}

// --- the three kinds

void TGuidelineHorizontal::SetYValue(int32_t aValue) {
  if (fYValue == aValue) return;
  fYValue = aValue;
  NotifyParent();
}
TLineDouble TGuidelineHorizontal::GetLine() const {
  return {TCoordinatePoint{0, double(fYValue)}, TCoordinatePoint{1, double(fYValue)}};
}
std::string TGuidelineHorizontal::ToString() const { return SafeFormat("Horizontal: Y = %d", {fYValue}); }
std::string TGuidelineHorizontal::LocationToStr() const { return SafeFormat("Y = %d", {fYValue}); }
// Unlike SetYValue, Move does not notify the parent; this holds for all three kinds.
void TGuidelineHorizontal::Move(int32_t, int32_t aDiffY) { fYValue = Moved(fYValue, aDiffY); }

void TGuidelineVertical::SetXValue(int32_t aValue) {
  if (fXValue == aValue) return;
  fXValue = aValue;
  NotifyParent();
}
TLineDouble TGuidelineVertical::GetLine() const {
  return {TCoordinatePoint{double(fXValue), 0}, TCoordinatePoint{double(fXValue), 1}};
}
std::string TGuidelineVertical::ToString() const { return SafeFormat("Vertical: X = %d", {fXValue}); }
std::string TGuidelineVertical::LocationToStr() const { return SafeFormat("X = %d", {fXValue}); }
void TGuidelineVertical::Move(int32_t aDiffX, int32_t) { fXValue = Moved(fXValue, aDiffX); }

// Degrees, with one full turn added to a negative value. Points (0, 0) and (0, -10) give atan2 =
// -90 and so 270. Coinciding points count as 90, and a kind that is neither of the two diagonal
// ones gives 0. The coordinates become doubles before the subtraction so that it cannot overflow.
double TGuidelineDiagonal::Angle() const {
  double a = 0;
  if (fGuideType == TGuideType::gtDiagonalAngle) {
    a = fAngle;
  } else if (fGuideType == TGuideType::gtDiagonalPoints) {
    if (fPoint1 == fPoint2)
      a = 90;
    else
      a = std::atan2(double(fPoint2.Y) - fPoint1.Y, double(fPoint2.X) - fPoint1.X) * 180 / std::numbers::pi;
  }
  if (a < 0) a += 360;
  return a;
}

void TGuidelineDiagonal::SetAngle(double aValue) {
  if (fAngle == aValue) return;
  fAngle = aValue;
  // A new angle turns a two-point guideline into an angle one, which from then on ignores fPoint2
  // in GetLine.
  fGuideType = TGuideType::gtDiagonalAngle;
  NotifyParent();
}

// Notifies even for an equal point, and leaves the kind as it is; SetPoint2 does the same.
void TGuidelineDiagonal::SetPoint1(const TIntPoint& aValue) {
  fPoint1 = aValue;
  NotifyParent();
}

void TGuidelineDiagonal::SetPoint2(const TIntPoint& aValue) {
  fPoint2 = aValue;
  NotifyParent();
}

TLineDouble TGuidelineDiagonal::GetLine() const {
  const TCoordinatePoint p1{double(fPoint1.X), double(fPoint1.Y)};
  if (fGuideType == TGuideType::gtDiagonalAngle) {
    const double a = fAngle * std::numbers::pi / 180;
    double dx = std::cos(a), dy = std::sin(a);
    // cos(90 degrees) comes out as a tiny nonzero number. Setting it to 0 makes the line exactly
    // vertical, so a guideline through (100, 0) gets the second point (100, 1).
    if (std::abs(dx) < kDirectionEpsilon) dx = 0;
    if (std::abs(dy) < kDirectionEpsilon) dy = 0;
    return {p1, TCoordinatePoint{p1.X + dx, p1.Y + dy}};
  }
  return {p1, TCoordinatePoint{double(fPoint2.X), double(fPoint2.Y)}};
}

std::string TGuidelineDiagonal::ToString() const {
  if (fGuideType == TGuideType::gtDiagonalAngle)
    return SafeFormat("Diagonal: point(%d, %d) angle(%1.3f)", {fPoint1.X, fPoint1.Y, Angle()});
  if (fGuideType == TGuideType::gtDiagonalPoints)
    return SafeFormat("Diagonal: point1(%d, %d) point2(%d, %d)", {fPoint1.X, fPoint1.Y, fPoint2.X, fPoint2.Y});
  // Reached when a loaded kind is neither of the two diagonal ones; LocationToStr returns an empty
  // string then.
  return "Unknown guideline";
}

std::string TGuidelineDiagonal::LocationToStr() const {
  if (fGuideType == TGuideType::gtDiagonalAngle)
    return SafeFormat("Point(%d, %d) Angle(%1.3f)", {fPoint1.X, fPoint1.Y, Angle()});
  if (fGuideType == TGuideType::gtDiagonalPoints)
    return SafeFormat("Point1(%d, %d) Point2(%d, %d)", {fPoint1.X, fPoint1.Y, fPoint2.X, fPoint2.Y});
  return {};
}

void TGuidelineDiagonal::Move(int32_t aDiffX, int32_t aDiffY) {
  // Both points move for either kind, so a two-point guideline keeps its angle unless a coordinate
  // meets the 32-bit limit.
  fPoint1 = {Moved(fPoint1.X, aDiffX), Moved(fPoint1.Y, aDiffY)};
  fPoint2 = {Moved(fPoint2.X, aDiffX), Moved(fPoint2.Y, aDiffY)};
}

// --- the lists

void TGuideLineList::GuidelineChanged() {
  // Inside a bracket the change is not recorded; EndUpdate notifies in any case.
  if (fUpdateCount == 0) Notify();
}

void TGuideLineList::EndUpdate() {
  // Only the outermost call notifies, whether or not something changed. Each call needs its
  // BeginUpdate, as the counter is not checked here.
  if (--fUpdateCount == 0) Notify();
}

void TGuideLineList::Notify() {
  if (fOnChange) fOnChange(*this);
}

template <class TItem>
TItem& TGuideLineListOf<TItem>::Append() {
  // The list owns the guideline and becomes its parent. Items are held by pointer, so the returned
  // reference survives growth and sorting. Append does not notify by itself.
  fGuideLineList.push_back(std::make_unique<TItem>(this));
  return *fGuideLineList.back();
}

template <class TItem>
int TGuideLineListOf<TItem>::IndexOf(const TGuideline* aGuideline) const {
  // Compares addresses, not values.
  for (size_t i = 0; i < fGuideLineList.size(); ++i)
    if (fGuideLineList[i].get() == aGuideline) return static_cast<int>(i);
  return -1;
}

template <class TItem>
void TGuideLineListOf<TItem>::Delete(int aIndex) {
  BeginUpdate();
  // Closes the bracket on every way out, including the exception that at() throws for a bad index
  // before anything is erased.
  struct TEnd {
    TGuideLineListOf& l;
    ~TEnd() { l.EndUpdate(); }
  } end{*this};
  (void)fGuideLineList.at(static_cast<size_t>(aIndex));
  fGuideLineList.erase(fGuideLineList.begin() + aIndex);
}

template <class TItem>
bool TGuideLineListOf<TItem>::Remove(const TGuideline* aGuideline) {
  const int index = IndexOf(aGuideline);
  if (index < 0) return false;
  // This destroys the guideline, so the caller's pointer must not be used after a true result.
  Delete(index);
  return true;
}

template <class TItem>
void TGuideLineListOf<TItem>::Clear() {
  BeginUpdate();
  fGuideLineList.clear();
  EndUpdate();
}

// The template's members are defined in this source file, so the three list types have to be
// instantiated here for other sources to link.
template class TGuideLineListOf<TGuidelineHorizontal>;
template class TGuideLineListOf<TGuidelineVertical>;
template class TGuideLineListOf<TGuidelineDiagonal>;

namespace {

// The shared code of the horizontal and vertical lists; aValue reads the
// one coordinate of a guideline.
template <class TList, class TValue>
auto* FindIn(const TList& aList, double aValue, TValue aGet) {
  // The first match in list order wins.
  for (int i = 0; i < aList.Count(); ++i)
    if (FuzzyEqual(aGet(*aList.Get(i)), aValue)) return aList.Get(i);
  return static_cast<decltype(aList.Get(0))>(nullptr);
}

template <class TList, class TValue>
int PositionIn(const TList& aList, double aLow, double aHigh, TValue aGet) {
  // Both bounds are exclusive and the last match wins: with 100, 200, 300 and the range 50 to 250
  // the result is index 1. It is -1 when none lies between.
  int result = -1;
  for (int i = 0; i < aList.Count(); ++i) {
    const double v = aGet(*aList.Get(i));
    if (v > aLow && v < aHigh) result = i;
  }
  return result;
}

}  // namespace

TGuidelineHorizontal* TGuidelinesHorizontal::Add(double YValue) {
  // The bracket merges the setter's notification with the one for the new item, and the list
  // reports even if the value equals the one the item started with.
  BeginUpdate();
  TGuidelineHorizontal& g = Append();
  g.SetYValue(RoundGuidelineValue(YValue));
  EndUpdate();
  return &g;
}

TGuidelineHorizontal* TGuidelinesHorizontal::Find(double YValue) const {
  return FindIn(*this, YValue, [](const TGuidelineHorizontal& g) { return double(g.YValue()); });
}

// Returns the existing guideline unchanged, without a notification, or adds one.
TGuidelineHorizontal* TGuidelinesHorizontal::Force(double YValue) {
  TGuidelineHorizontal* g = Find(YValue);
  return g ? g : Add(YValue);
}

int TGuidelinesHorizontal::PositionAtGuideLine(double YLow, double YHigh) const {
  return PositionIn(*this, YLow, YHigh, [](const TGuidelineHorizontal& g) { return double(g.YValue()); });
}

void TGuidelinesHorizontal::SortByValue() {
  // Highest Y first, while the vertical list puts the lowest X first. Indices held from before are
  // no longer valid, pointers are. No notification is sent.
  std::stable_sort(fGuideLineList.begin(), fGuideLineList.end(),
                   [](const auto& a, const auto& b) { return a->YValue() > b->YValue(); });
}

void TGuidelinesHorizontal::SaveToStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Count()));
  for (const auto& g : fGuideLineList) WriteDouble(aStream, g->YValue());
}

void TGuidelinesHorizontal::LoadFromStream(TStream& aStream) {
  ClearSilently();
  // The list is already empty here, so a missing count leaves it empty. A stream that ends early
  // yields the values that are there.
  const uint16_t count = ReadBigEndianWordOrZero(aStream);
  double v;
  BeginUpdate();
  for (uint16_t i = 0; i < count && ReadDoubleIfThere(aStream, v); ++i) Append().SetYValue(RoundGuidelineValue(v));
  // The counter is lowered directly instead of through EndUpdate, which would notify.
  --fUpdateCount;
}

TGuidelineVertical* TGuidelinesVertical::Add(double XValue) {
  BeginUpdate();
  TGuidelineVertical& g = Append();
  // The value is rounded to whole units, as in the horizontal list.
  g.SetXValue(RoundGuidelineValue(XValue));
  EndUpdate();
  return &g;
}

TGuidelineVertical* TGuidelinesVertical::Find(double XValue) const {
  return FindIn(*this, XValue, [](const TGuidelineVertical& g) { return double(g.XValue()); });
}

TGuidelineVertical* TGuidelinesVertical::Force(double XValue) {
  TGuidelineVertical* g = Find(XValue);
  return g ? g : Add(XValue);
}

int TGuidelinesVertical::PositionAtGuideLine(double XLow, double XHigh) const {
  return PositionIn(*this, XLow, XHigh, [](const TGuidelineVertical& g) { return double(g.XValue()); });
}

void TGuidelinesVertical::SortByValue() {
  std::stable_sort(fGuideLineList.begin(), fGuideLineList.end(),
                   [](const auto& a, const auto& b) { return a->XValue() < b->XValue(); });
}

void TGuidelinesVertical::SaveToStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Count()));
  for (const auto& g : fGuideLineList) WriteDouble(aStream, g->XValue());
}

// Works like the horizontal loader: old items go first, and the load stays silent.
void TGuidelinesVertical::LoadFromStream(TStream& aStream) {
  ClearSilently();
  const uint16_t count = ReadBigEndianWordOrZero(aStream);
  double v;
  BeginUpdate();
  for (uint16_t i = 0; i < count && ReadDoubleIfThere(aStream, v); ++i) Append().SetXValue(RoundGuidelineValue(v));
  --fUpdateCount;
}

TGuidelineDiagonal* TGuidelinesDiagonal::Add(const TIntPoint& Point1, const TIntPoint& Point2, TGuideType GuideType,
                                             double Angle) {
  BeginUpdate();
  TGuidelineDiagonal& g = Append();
  // The fields are set directly, because the setters would notify and SetAngle would change the
  // kind.
  g.fPoint1 = Point1;
  g.fPoint2 = Point2;
  g.fAngle = Angle;
  g.fGuideType = GuideType;
  EndUpdate();
  return &g;
}

TGuidelineDiagonal* TGuidelinesDiagonal::Duplicate(int Index) {
  const TGuidelineDiagonal& source = *Get(Index);
  // Angle() is the computed value, so the copy of a two-point guideline stores the angle of its
  // points.
  return Add(source.Point1(), source.Point2(), source.GuideType(), source.Angle());
}

int TGuidelinesDiagonal::PositionAtGuideLine(const TCoordinatePoint& aPoint, double aMaxDistance) const {
  int result = -1;
  double best = aMaxDistance;
  for (int i = 0; i < Count(); ++i) {
    const double d = Get(i)->DistanceTo(aPoint);
    // The strict comparison excludes a guideline exactly at aMaxDistance and lets the first of
    // equals win: distances 8, 3, 3 with a maximum of 5 give index 1.
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

bool TGuidelinesDiagonal::GuidelineAtPos(const TCoordinatePoint& aPoint, double aMaxDistance, int& aIndex,
                                         TCoordinatePoint& aCrossPoint) const {
  // On a miss aIndex is -1 and aCrossPoint is left alone.
  aIndex = PositionAtGuideLine(aPoint, aMaxDistance);
  if (aIndex < 0) return false;
  const TGuidelineDiagonal& g = *Get(aIndex);
  const TLineDouble l = g.GetLine();
  // Coinciding points give no direction for a perpendicular, so the point itself is the hit.
  aCrossPoint = l[0] == l[1] ? l[0] : g.NearestPointOnGuideline(aPoint);
  return true;
}

void TGuidelinesDiagonal::SortByValue() {
  // Angle guidelines come first, then two-point ones, then unknown kinds. The first group is
  // ordered by angle; the others by Point1 and then Point2, each from left to right and, at the
  // same X, from top to bottom.
  auto rank = [](const TGuidelineDiagonal& g) {
    return g.GuideType() == TGuideType::gtDiagonalAngle ? 0 : g.GuideType() == TGuideType::gtDiagonalPoints ? 1 : 2;
  };
  std::stable_sort(fGuideLineList.begin(), fGuideLineList.end(), [&](const auto& pa, const auto& pb) {
    const TGuidelineDiagonal &a = *pa, &b = *pb;
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (a.GuideType() == TGuideType::gtDiagonalAngle) return a.Angle() < b.Angle();
    if (a.Point1().X != b.Point1().X) return a.Point1().X < b.Point1().X;
    if (a.Point1().Y != b.Point1().Y) return a.Point1().Y > b.Point1().Y;
    if (a.Point2().X != b.Point2().X) return a.Point2().X < b.Point2().X;
    return a.Point2().Y > b.Point2().Y;
  });
}

void TGuidelinesDiagonal::SaveToStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Count()));
  for (const auto& g : fGuideLineList) {
    // Each entry takes 5 * 8 + 4 = 44 bytes, the size the loader tests for. A change here must be
    // matched in kDiagonalRecordSize.
    WriteDouble(aStream, g->Point1().X);
    WriteDouble(aStream, g->Point1().Y);
    WriteDouble(aStream, g->Point2().X);
    WriteDouble(aStream, g->Point2().Y);
    WriteDouble(aStream, g->Angle());
    WriteBigEndianInteger(aStream, static_cast<int32_t>(g->GuideType()));
  }
}

void TGuidelinesDiagonal::LoadFromStream(TStream& aStream) {
  ClearSilently();
  const uint16_t count = ReadBigEndianWordOrZero(aStream);
  BeginUpdate();
  // Only complete entries are read; with 100 bytes left, two are loaded and 12 bytes remain.
  for (uint16_t i = 0; i < count && aStream.Remaining() >= kDiagonalRecordSize; ++i) {
    const double x1 = ReadDouble(aStream), y1 = ReadDouble(aStream);
    const double x2 = ReadDouble(aStream), y2 = ReadDouble(aStream);
    const double angle = ReadDouble(aStream);
    const int32_t type = ReadBigEndianInteger(aStream);
    TGuidelineDiagonal& g = Append();
    g.fPoint1 = {RoundGuidelineValue(x1), RoundGuidelineValue(y1)};
    g.fPoint2 = {RoundGuidelineValue(x2), RoundGuidelineValue(y2)};
    g.fAngle = angle;
    // The ordinal as stored; one outside the byte of the type is no diagonal kind.
    g.fGuideType = type >= 0 && type <= 255 ? static_cast<TGuideType>(type) : TGuideType::gtHorizontal;
  }
  --fUpdateCount;
}

// --- TGuideLineSettings

TGuideLineSettings::TGuideLineSettings() {
  // The handlers hold this object's address, so it must stay where it was constructed.
  fGuidelinesDiagonal.SetOnChange([this](TGuideLineList&) { ListChanged(); });
  fGuidelinesHorizontal.SetOnChange([this](TGuideLineList&) { ListChanged(); });
  fGuidelinesVertical.SetOnChange([this](TGuideLineList&) { ListChanged(); });
}

void TGuideLineSettings::ListChanged() {
  // Reports from the lists are dropped during an update; EndUpdate makes up for them with a single
  // one.
  if (fUpdateCount == 0) Changed();
}

void TGuideLineSettings::Changed() {
  if (fOnChange) fOnChange(*this);
}

void TGuideLineSettings::BeginUpdate() { ++fUpdateCount; }

void TGuideLineSettings::EndUpdate() {
  // A call without an open bracket does nothing, so the counter cannot go below zero.
  if (fUpdateCount > 0 && --fUpdateCount == 0) Changed();
}

void TGuideLineSettings::SetShowGuideLines(bool aValue) { Set(fShowGuidelines, aValue); }
void TGuideLineSettings::SetSnapGuideLines(bool aValue) { Set(fSnapGuideLines, aValue); }
void TGuideLineSettings::SetLockGuideLines(bool aValue) { Set(fLockGuideLines, aValue); }
void TGuideLineSettings::SetGuideLineStyle(TGuideLineStyle aValue) { Set(fGuideLineStyle, aValue); }
void TGuideLineSettings::SetGuideColor(TColor aValue) { Set(fGuideColor, aValue); }

void TGuideLineSettings::Assign(const TGuideLineSettings& aSettings) {
  // Assigning to itself would bring no new values and returns without a report.
  if (&aSettings == this) return;
  // Copying by way of the stream form carries over just what is stored: the change handler stays
  // that of the target, and coordinates and kinds pass through the loader's checks.
  TMemoryStream copy;
  aSettings.SaveToStream(copy);
  copy.SetPosition(0);
  BeginUpdate();
  // Ends the update even if loading throws; the one report comes from here, as LoadFromStream
  // sends none.
  struct TEnd {
    TGuideLineSettings& s;
    ~TEnd() { s.EndUpdate(); }
  } end{*this};
  LoadFromStream(copy);
}

void TGuideLineSettings::Clear() {
  // The three lists each notify when cleared; the bracket turns that into one report.
  BeginUpdate();
  fGuidelinesHorizontal.Clear();
  fGuidelinesVertical.Clear();
  fGuidelinesDiagonal.Clear();
  EndUpdate();
}

bool TGuideLineSettings::RemoveGuideline(const TGuideline* aGuideline) {
  if (!aGuideline) return false;
  // The kind chooses the list and the cast confirms the class, since a loaded diagonal guideline
  // can carry a kind of another class. Such a one falls through to the last cast and is still
  // removed from the diagonal list.
  switch (aGuideline->GuideType()) {
    case TGuideType::gtHorizontal:
      if (dynamic_cast<const TGuidelineHorizontal*>(aGuideline)) return fGuidelinesHorizontal.Remove(aGuideline);
      break;
    case TGuideType::gtVertical:
      if (dynamic_cast<const TGuidelineVertical*>(aGuideline)) return fGuidelinesVertical.Remove(aGuideline);
      break;
    default:
      break;
  }
  if (dynamic_cast<const TGuidelineDiagonal*>(aGuideline)) return fGuidelinesDiagonal.Remove(aGuideline);
  return false;
}

void TGuideLineSettings::SaveToStream(TStream& aStream) const {
  // The loader relies on this order: flags, style, colour, then the three lists.
  WriteByte(aStream, cStreamVersion);
  WriteBoolean(aStream, fShowGuidelines);
  WriteBoolean(aStream, fSnapGuideLines);
  WriteBoolean(aStream, fLockGuideLines);
  WriteByte(aStream, static_cast<uint8_t>(fGuideLineStyle));
  WriteCardinal(aStream, fGuideColor);
  fGuidelinesHorizontal.SaveToStream(aStream);
  fGuidelinesVertical.SaveToStream(aStream);
  fGuidelinesDiagonal.SaveToStream(aStream);
}

void TGuideLineSettings::LoadFromStream(TStream& aStream) {
  uint8_t version = 0;
  ReadByteIfThere(aStream, version);  // not checked
  // A setting whose bytes are missing keeps its current value, whereas the lists below are emptied
  // in any case. The fields are written directly, so no change is reported.
  ReadByteIfThere(aStream, fShowGuidelines);
  ReadByteIfThere(aStream, fSnapGuideLines);
  ReadByteIfThere(aStream, fLockGuideLines);
  ReadByteIfThere(aStream, fGuideLineStyle);
  if (aStream.Remaining() >= 4) fGuideColor = ReadCardinal(aStream);
  fGuidelinesHorizontal.LoadFromStream(aStream);
  fGuidelinesVertical.LoadFromStream(aStream);
  fGuidelinesDiagonal.LoadFromStream(aStream);
}

}  // namespace vf
