// The state of one mouse drag in the glyph editor: where it started and where
// it is (font units), the keyboard state, the slant of a zoom parallelogram,
// the guideline or outline point being dragged, and the best snap candidate
// of each kind. The controller offers candidates while the mouse moves; the
// drag keeps the best one per kind and turns them into its end point and
// whole-unit offset. The painter shows the sources of the last snap.
#pragma once

#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"
#include "foundation/systemutils.h"

namespace vf {

class TGuideline;
class TTrueTypePoint;

// The first member is spelled so.
enum class TSnapElement : uint8_t { seUnkown, seLine, seLineSegment, sePoint };

// What a snap came from.
class TSnapSource : public TObjectEx {
public:
  std::string ClassName() const override { return "TSnapSource"; }
  TSnapElement fSnapElement = TSnapElement::seUnkown;
  // For a line the two points that define it; for a point fPoint1 is the
  // element point that snapped.
  TCoordinatePoint fPoint1;
  TCoordinatePoint fPoint2;
  // The outline point a line source belongs to, or null; not owned.
  const TTrueTypePoint* fTTPoint = nullptr;
};

// The sources of the chosen snap; the items are not owned.
using TSnapSources = std::vector<const TSnapSource*>;

// The best candidate of one kind.
class TSnapDataBase : public TObjectEx {
public:
  TSnapDataBase() : fSnapSource(std::make_unique<TSnapSource>()) {}
  std::string ClassName() const override { return "TSnapDataBase"; }
  bool Available() const { return fAvailable; }
  const TCoordinatePoint& PointUnits() const { return fPointUnits; }
  double Dist() const { return fDist; }
  double DistSecondary() const { return fDistSecondary; }
  const TSnapSource& SnapSource() const { return *fSnapSource; }
  // True when a candidate at distance aDist (pixels) with tie-breaking
  // distance aDistSecondary (units) beats the one held.
  bool IsBetter(double aDist, double aDistSecondary) const;
  void Take(const TCoordinatePoint& aPointUnits, double aDist, double aDistSecondary);
  void Clear() { fAvailable = false; }
  TSnapSource& EditSource() { return *fSnapSource; }

private:
  bool fAvailable = false;
  TCoordinatePoint fPointUnits;
  double fDist = 0;
  double fDistSecondary = 0;
  std::unique_ptr<TSnapSource> fSnapSource;
};

// Line candidates.
class TSnapData : public TSnapDataBase {
public:
  std::string ClassName() const override { return "TSnapData"; }
};

// Point candidates.
class TSnapDataPoint : public TSnapDataBase {
public:
  std::string ClassName() const override { return "TSnapDataPoint"; }
};

class TDragData : public TObjectEx {
public:
  TDragData();
  ~TDragData() override;
  TDragData(const TDragData&) = delete;
  TDragData& operator=(const TDragData&) = delete;
  std::string ClassName() const override { return "TDragData"; }

  // Start and end at aPointUnits, then ResetAll.
  void StartFrom(const TCoordinatePoint& aPointUnits);
  // Moves the start only.
  void SnapStart(const TCoordinatePoint& aPointUnits);
  // The drag moves aSelectedPoint; the start is its coordinate.
  void SnapSelectedPoint(const TTrueTypePoint* aSelectedPoint);
  void UpdateShift(TShiftState aShift) { fShift = aShift; }
  // Stores the threshold (pixels) and clears the candidates.
  void InitSnapDistance(double aSnapDistance);
  // Follows the slant, sets the end and clears the candidates.
  void MoveTo(const TCoordinatePoint& aPointUnits);
  // Offers aSnapPoint, at aSnapDistance pixels, that came from aElementPoint.
  void SnapPoint(const TCoordinatePoint& aSnapPoint, double aSnapDistance, const TCoordinatePoint& aElementPoint);
  // Offers aSnapPoint on aLine, at aSnapDistance pixels; aSourcePoint is the
  // outline point the line belongs to, or null.
  void SnapLine(const TCoordinatePoint& aSnapPoint, double aSnapDistance, const TLineDouble& aLine,
                const TTrueTypePoint* aSourcePoint);
  // Moves the end to the best candidate (with aOneDirection onto the axis of
  // the larger move) and computes DiffUnits.
  void CalculateBestEndPoint(bool aOneDirection);
  // Clears the candidates and the shift state, ends the slant and forgets
  // the selected point and guideline.
  void ResetAll();
  void SetMovingGuideline(const TGuideline* aGuideline) { fGuideline = aGuideline; }
  void SetGuidelinePos(const TCoordinatePoint& aPointUnits) { fGuidelinePos = aPointUnits; }

  const TTrueTypePoint* SelectedPoint() const { return fSelectedPoint; }
  const TGuideline* SelectedGuideline() const { return fGuideline; }
  const TCoordinatePoint& GuidelinePos() const { return fGuidelinePos; }
  double SnapDistance() const { return fSnapDistance; }
  const TCoordinatePoint& PointStartUnits() const { return fPointStartUnits; }
  const TCoordinatePoint& PointEndUnits() const { return fPointEndUnits; }
  TShiftState Shift() const { return fShift; }
  bool SlantActive() const { return fSlantActive; }
  double SlantWidth() const { return fSlantWidth; }
  const TIntPoint& DiffUnits() const { return fDiffUnits; }
  const TSnapSources& SnapSources() const { return fSnapSources; }
  const TSnapDataPoint& SnapDataPoint() const { return *fSnapDataPoint; }
  const TSnapData& SnapHorizontal() const { return *fSnapHorizontal; }
  const TSnapData& SnapVertical() const { return *fSnapVertical; }
  const TSnapData& SnapDiagonal() const { return *fSnapDiagonal; }

  double WidthUnits() const;
  double HeightUnits() const;
  double LenghtUnits() const;
  // The drag's direction, counter-clockwise from the positive X axis, in
  // [0, 360); 0 for a drag of zero length.
  double AngleDegrees() const;
  // The direction from the guideline's reference point to the end,
  // counter-clockwise from the positive X axis, in [-180, 180).
  double GuidelineAngle() const;

private:
  void ClearCandidates();
  void Record(const TSnapDataBase& aCandidate);

  TCoordinatePoint fPointStartUnits;
  TCoordinatePoint fPointEndUnits;
  TShiftState fShift;
  bool fSlantActive = false;
  double fSlantWidth = 0;
  TIntPoint fDiffUnits;
  std::unique_ptr<TSnapDataPoint> fSnapDataPoint;
  std::unique_ptr<TSnapData> fSnapHorizontal;
  std::unique_ptr<TSnapData> fSnapVertical;
  std::unique_ptr<TSnapData> fSnapDiagonal;
  TSnapSources fSnapSources;
  double fSnapDistance = 0;
  const TTrueTypePoint* fSelectedPoint = nullptr;
  TCoordinatePoint fGuidelinePos;
  const TGuideline* fGuideline = nullptr;
};

}  // namespace vf
