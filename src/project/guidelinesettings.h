// The guidelines of a font's glyph editor and how they are shown:
// TGuideline and its three kinds, the three owning lists, and
// TGuideLineSettings, which owns one list of each kind.
//
// Stream form of the settings (the mixed byte orders are part of it):
//   u8 version (1; not checked), u8 show, u8 snap, u8 lock, u8 style ordinal,
//   u32 colour (little-endian);
//   horizontal: count as big-endian u16, then per guideline Y as a double;
//   vertical: count (big-endian u16), then per guideline X as a double;
//   diagonal: count (big-endian u16), then per guideline Point1.X, Point1.Y,
//   Point2.X, Point2.Y and Angle as doubles and the type as a big-endian
//   signed 32-bit ordinal.
// The reader takes what is there: a missing byte is not read, a count that
// cannot be read is 0, and a list stops at the end of the data. Coordinates
// are rounded to whole units (halves to even, clamped to 32 bits, NaN as 0).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/colorhelpers.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;
class TGuideLineList;

// A double rounded to a whole font unit: halves to even, clamped to the
// 32-bit range, NaN as 0.
int32_t RoundGuidelineValue(double aValue);

class TGuideline {
public:
  // aParent is the owning list, or none for a free-standing guideline.
  TGuideline(TGuideLineList* aParent, TGuideType aGuideType) : fParent(aParent), fGuideType(aGuideType) {}
  virtual ~TGuideline() = default;
  TGuideline(const TGuideline&) = delete;
  TGuideline& operator=(const TGuideline&) = delete;

  TGuideType GuideType() const { return fGuideType; }
  TGuideLineList* Parent() const { return fParent; }

  // The guideline as a line through two points.
  virtual TLineDouble GetLine() const = 0;
  virtual std::string ToString() const = 0;
  virtual std::string LocationToStr() const = 0;
  // Moves without notification.
  virtual void Move(int32_t aDiffX, int32_t aDiffY) = 0;

  // The crossing of the guideline's infinite line with aMoveLine; false when
  // they are parallel or the same line.
  bool CalcCrossPoint(const TLineDouble& aMoveLine, TCoordinatePoint& aCrossPoint) const;
  // The foot of the perpendicular from aPoint; aPoint itself when the
  // guideline has no direction (two equal points).
  TCoordinatePoint NearestPointOnGuideline(const TCoordinatePoint& aPoint) const;
  // The guideline's point at x = XCor, and at y = YCor.
  bool HasNearestHorizontalOnGuideline(double XCor, TCoordinatePoint& TheCrossPoint) const;
  bool HasNearestVerticalOnGuideline(double YCor, TCoordinatePoint& TheCrossPoint) const;
  // Distance from aPoint to the infinite line (to the point, for a guideline
  // without direction).
  double DistanceTo(const TCoordinatePoint& aPoint) const;
  std::string TypeToStr() const;

protected:
  void NotifyParent();

  TGuideLineList* fParent;
  TGuideType fGuideType;
};

class TGuidelineHorizontal : public TGuideline {
public:
  explicit TGuidelineHorizontal(TGuideLineList* aParent) : TGuideline(aParent, TGuideType::gtHorizontal) {}
  int32_t YValue() const { return fYValue; }
  void SetYValue(int32_t aValue);
  TLineDouble GetLine() const override;
  std::string ToString() const override;
  std::string LocationToStr() const override;
  void Move(int32_t aDiffX, int32_t aDiffY) override;

private:
  int32_t fYValue = 0;
};

class TGuidelineVertical : public TGuideline {
public:
  explicit TGuidelineVertical(TGuideLineList* aParent) : TGuideline(aParent, TGuideType::gtVertical) {}
  int32_t XValue() const { return fXValue; }
  void SetXValue(int32_t aValue);
  TLineDouble GetLine() const override;
  std::string ToString() const override;
  std::string LocationToStr() const override;
  void Move(int32_t aDiffX, int32_t aDiffY) override;

private:
  int32_t fXValue = 0;
};

class TGuidelineDiagonal : public TGuideline {
public:
  explicit TGuidelineDiagonal(TGuideLineList* aParent) : TGuideline(aParent, TGuideType::gtDiagonalAngle) {}

  // The stored angle for gtDiagonalAngle; the direction of Point1 -> Point2
  // in degrees for gtDiagonalPoints (90 for equal points); 0 otherwise;
  // never negative.
  double Angle() const;
  // A new value also makes the guideline angle-defined.
  void SetAngle(double aValue);
  TIntPoint Point1() const { return fPoint1; }
  TIntPoint Point2() const { return fPoint2; }
  void SetPoint1(const TIntPoint& aValue);
  void SetPoint2(const TIntPoint& aValue);
  void SetGuideType(TGuideType aValue) { fGuideType = aValue; }
  double StoredAngle() const { return fAngle; }

  TLineDouble GetLine() const override;
  std::string ToString() const override;
  std::string LocationToStr() const override;
  void Move(int32_t aDiffX, int32_t aDiffY) override;

private:
  friend class TGuidelinesDiagonal;
  double fAngle = 0;
  TIntPoint fPoint1;
  TIntPoint fPoint2;
};

using TOnGuideLineChanged = std::function<void(TGuideLineList& aList)>;

class TGuideLineList {
public:
  virtual ~TGuideLineList() = default;
  const TOnGuideLineChanged& OnChange() const { return fOnChange; }
  void SetOnChange(TOnGuideLineChanged aHandler) { fOnChange = std::move(aHandler); }
  // A guideline of the list changed; notifies unless a bracket is open.
  void GuidelineChanged();

protected:
  void BeginUpdate() { ++fUpdateCount; }
  // Closes the bracket and notifies at depth 0.
  void EndUpdate();
  void Notify();

  TOnGuideLineChanged fOnChange;
  int fUpdateCount = 0;
};

// The owning list of one kind of guideline, in insertion order.
template <class TItem>
class TGuideLineListOf : public TGuideLineList {
public:
  int Count() const { return static_cast<int>(fGuideLineList.size()); }
  TItem* Get(int aIndex) const { return fGuideLineList.at(static_cast<size_t>(aIndex)).get(); }
  void Delete(int aIndex);
  // True when found; the guideline is freed.
  bool Remove(const TGuideline* aGuideline);
  void Clear();
  int IndexOf(const TGuideline* aGuideline) const;

protected:
  TItem& Append();
  // Empties the list without notification (before a read).
  void ClearSilently() { fGuideLineList.clear(); }
  std::vector<std::unique_ptr<TItem>> fGuideLineList;
};

class TGuidelinesHorizontal : public TGuideLineListOf<TGuidelineHorizontal> {
public:
  // Appends a guideline at the value rounded (halves to even).
  TGuidelineHorizontal* Add(double YValue);
  // The first guideline at the value within 1e-7, or none.
  TGuidelineHorizontal* Find(double YValue) const;
  TGuidelineHorizontal* Force(double YValue);
  // The index of the last guideline strictly between the values; -1 when none.
  int PositionAtGuideLine(double YLow, double YHigh) const;
  // By Y, descending.
  void SortByValue();
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);
};

class TGuidelinesVertical : public TGuideLineListOf<TGuidelineVertical> {
public:
  TGuidelineVertical* Add(double XValue);
  TGuidelineVertical* Find(double XValue) const;
  TGuidelineVertical* Force(double XValue);
  int PositionAtGuideLine(double XLow, double XHigh) const;
  // By X, ascending.
  void SortByValue();
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);
};

class TGuidelinesDiagonal : public TGuideLineListOf<TGuidelineDiagonal> {
public:
  TGuidelineDiagonal* Add(const TIntPoint& Point1, const TIntPoint& Point2, TGuideType GuideType, double Angle);
  // A copy of the guideline at aIndex (points, type, current angle).
  TGuidelineDiagonal* Duplicate(int Index);
  // The guideline whose line is nearest to the point, among those strictly
  // nearer than aMaxDistance; the earlier one on equal distances; -1 when none.
  int PositionAtGuideLine(const TCoordinatePoint& aPoint, double aMaxDistance) const;
  // The same choice, with the closest point on that guideline's line.
  bool GuidelineAtPos(const TCoordinatePoint& aPoint, double aMaxDistance, int& aIndex,
                      TCoordinatePoint& aCrossPoint) const;
  // Angle-defined before point-defined; by angle ascending; by Point1.X
  // ascending, Point1.Y descending, Point2.X ascending, Point2.Y descending.
  void SortByValue();
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);
};

class TGuideLineSettings;
using TGuideLineSettingChanged = std::function<void(TGuideLineSettings& aSettings)>;

class TGuideLineSettings : public TObjectEx {
public:
  static constexpr uint8_t cStreamVersion = 1;

  TGuideLineSettings();
  std::string ClassName() const override { return "TGuideLineSettings"; }

  TGuidelinesDiagonal& GuidelinesDiagonal() { return fGuidelinesDiagonal; }
  TGuidelinesHorizontal& GuidelinesHorizontal() { return fGuidelinesHorizontal; }
  TGuidelinesVertical& GuidelinesVertical() { return fGuidelinesVertical; }
  const TGuidelinesDiagonal& GuidelinesDiagonal() const { return fGuidelinesDiagonal; }
  const TGuidelinesHorizontal& GuidelinesHorizontal() const { return fGuidelinesHorizontal; }
  const TGuidelinesVertical& GuidelinesVertical() const { return fGuidelinesVertical; }

  bool ShowGuideLines() const { return fShowGuidelines; }
  bool SnapGuideLines() const { return fSnapGuideLines; }
  bool LockGuideLines() const { return fLockGuideLines; }
  TGuideLineStyle GuideLineStyle() const { return fGuideLineStyle; }
  TColor GuideColor() const { return fGuideColor; }
  void SetShowGuideLines(bool aValue);
  void SetSnapGuideLines(bool aValue);
  void SetLockGuideLines(bool aValue);
  void SetGuideLineStyle(TGuideLineStyle aValue);
  void SetGuideColor(TColor aValue);
  const TGuideLineSettingChanged& OnChange() const { return fOnChange; }
  void SetOnChange(TGuideLineSettingChanged aHandler) { fOnChange = std::move(aHandler); }

  virtual void Changed();
  virtual void BeginUpdate();
  virtual void EndUpdate();

  // Copies through the stream form inside one bracket: the guidelines are
  // new objects, and one change is reported.
  void Assign(const TGuideLineSettings& aSettings);
  // Empties the three lists (one notification).
  void Clear();
  // Removes and frees the guideline from the list of its kind; false when it
  // is not in that list.
  bool RemoveGuideline(const TGuideline* aGuideline);

  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);

private:
  void ListChanged();
  template <class T>
  void Set(T& aField, T aValue) {
    if (aField == aValue) return;
    aField = aValue;
    if (fUpdateCount == 0) Changed();
  }

  TGuidelinesDiagonal fGuidelinesDiagonal;
  TGuidelinesHorizontal fGuidelinesHorizontal;
  TGuidelinesVertical fGuidelinesVertical;
  bool fShowGuidelines = true;
  bool fSnapGuideLines = false;
  bool fLockGuideLines = false;
  TGuideLineStyle fGuideLineStyle = TGuideLineStyle::glsLine;
  TColor fGuideColor = 0;
  TGuideLineSettingChanged fOnChange;
  int fUpdateCount = 0;
};

}  // namespace vf
