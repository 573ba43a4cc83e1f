/*
 * Turns the raw mouse positions of one drag into a snapped end point and a whole-unit offset.
 * MoveTo sets the unsnapped end and drops the old candidates, SnapPoint and SnapLine then offer
 * new ones measured against that end, and CalculateBestEndPoint picks among them; it overwrites
 * the end, so offers have to come between the two calls. Point candidates outrank line candidates
 * throughout. The chosen sources are pointers into the candidates the drag owns, so they are good
 * only until those are next cleared or refilled.
 */
#include "ui/glyphedit/glypheditcommon.h"

#include <cmath>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"
#include "geometry/truetypepoint.h"

namespace vf {

namespace {

// Serves as pixels when IsBetter compares distances and as font units when SnapLine compares
// coordinates.
constexpr double kDragSnapTie = 1e-4;

double UnitDistanceOfDrag(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return std::hypot(a.X - b.X, a.Y - b.Y);
}

// The bearing of the vector from a to b, clockwise from the positive Y axis,
// in degrees.
double BearingDegreesOfDrag(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return CoordinateAngle(a, b) * 180 / std::numbers::pi;
}

}  // namespace

// Within the tie width the secondary distance decides, even against a slightly nearer candidate:
// held 3.0 with secondary 10 loses to 3.00005 with secondary 4. Full equality keeps the one held
// first.
bool TSnapDataBase::IsBetter(double aDist, double aDistSecondary) const {
  if (!fAvailable) return true;
  if (std::fabs(aDist - fDist) <= kDragSnapTie) return aDistSecondary < fDistSecondary;
  return aDist < fDist;
}

// Leaves the source alone; the caller fills it through EditSource straight afterwards. Clear drops
// only the flag, so each source field has to be written again or an old one shows through.
void TSnapDataBase::Take(const TCoordinatePoint& aPointUnits, double aDist, double aDistSecondary) {
  fAvailable = true;
  fPointUnits = aPointUnits;
  fDist = aDist;
  fDistSecondary = aDistSecondary;
}

TDragData::TDragData()
    : fSnapDataPoint(std::make_unique<TSnapDataPoint>()),
      fSnapHorizontal(std::make_unique<TSnapData>()),
      fSnapVertical(std::make_unique<TSnapData>()),
      fSnapDiagonal(std::make_unique<TSnapData>()) {}

TDragData::~TDragData() = default;

void TDragData::ClearCandidates() {
  fSnapDataPoint->Clear();
  fSnapHorizontal->Clear();
  fSnapVertical->Clear();
  fSnapDiagonal->Clear();
  fSnapSources.clear();
}

// ResetAll forgets the selected point, the guideline and the shift state, so those are set after
// this call, not before.
void TDragData::StartFrom(const TCoordinatePoint& aPointUnits) {
  fPointStartUnits = aPointUnits;
  fPointEndUnits = aPointUnits;
  ResetAll();
}

void TDragData::SnapStart(const TCoordinatePoint& aPointUnits) { fPointStartUnits = aPointUnits; }

void TDragData::SnapSelectedPoint(const TTrueTypePoint* aSelectedPoint) {
  fSelectedPoint = aSelectedPoint;
  if (aSelectedPoint) fPointStartUnits = aSelectedPoint->Coordinate;
}

void TDragData::InitSnapDistance(double aSnapDistance) {
  fSnapDistance = aSnapDistance;
  ClearCandidates();
}

void TDragData::ResetAll() {
  ClearCandidates();
  fShift = {};
  fSlantActive = false;
  fSlantWidth = 0;
  fSelectedPoint = nullptr;
  fGuideline = nullptr;
}

// The slant is fixed by the first move with Ctrl, stays put while Ctrl is down and follows the
// mouse after its release. Start X 100, Ctrl move to 130: 30; Ctrl move to 180: still 30; free
// move to 190: 30 + 10 = 40. The old end is read here, so it is replaced only afterwards.
void TDragData::MoveTo(const TCoordinatePoint& aPointUnits) {
  if (TSystemUtils::IncludesCtrlCommand(fShift)) {
    if (!fSlantActive) {
      fSlantActive = true;
      fSlantWidth = aPointUnits.X - fPointStartUnits.X;
    }
  } else if (fSlantActive) {
    fSlantWidth += aPointUnits.X - fPointEndUnits.X;
  }
  fPointEndUnits = aPointUnits;
  ClearCandidates();
}

void TDragData::SnapPoint(const TCoordinatePoint& aSnapPoint, double aSnapDistance,
                          const TCoordinatePoint& aElementPoint) {
  if (aSnapDistance > fSnapDistance) return;
  const double secondary = UnitDistanceOfDrag(fPointEndUnits, aSnapPoint);
  if (!fSnapDataPoint->IsBetter(aSnapDistance, secondary)) return;
  fSnapDataPoint->Take(aSnapPoint, aSnapDistance, secondary);
  TSnapSource& source = fSnapDataPoint->EditSource();
  source.fSnapElement = TSnapElement::sePoint;
  source.fPoint1 = aElementPoint;
  source.fPoint2 = {};
  source.fTTPoint = nullptr;
}

void TDragData::SnapLine(const TCoordinatePoint& aSnapPoint, double aSnapDistance, const TLineDouble& aLine,
                         const TTrueTypePoint* aSourcePoint) {
  // Lines offered before a point stay held, but CalculateBestEndPoint looks at the point first.
  if (fSnapDataPoint->Available() || aSnapDistance > fSnapDistance) return;
  const double secondary = aSourcePoint ? UnitDistanceOfDrag(fPointEndUnits, aSourcePoint->Coordinate) : 0;
  TSnapData* candidate = fSnapDiagonal.get();
  // The kind names the direction in which the snap moves the end, not that of the line: an
  // unchanged X is a vertical move. A snap point equal to the end counts as vertical, being tested
  // first.
  if (std::fabs(aSnapPoint.X - fPointEndUnits.X) <= kDragSnapTie)
    candidate = fSnapVertical.get();
  else if (std::fabs(aSnapPoint.Y - fPointEndUnits.Y) <= kDragSnapTie)
    candidate = fSnapHorizontal.get();
  if (!candidate->IsBetter(aSnapDistance, secondary)) return;
  candidate->Take(aSnapPoint, aSnapDistance, secondary);
  TSnapSource& source = candidate->EditSource();
  source.fSnapElement = TSnapElement::seLine;
  source.fPoint1 = aLine[0];
  source.fPoint2 = aLine[1];
  source.fTTPoint = aSourcePoint;
}

void TDragData::Record(const TSnapDataBase& aCandidate) {
  fPointEndUnits = aCandidate.PointUnits();
  fSnapSources.push_back(&aCandidate.SnapSource());
}

void TDragData::CalculateBestEndPoint(bool aOneDirection) {
  fSnapSources.clear();
  if (fSnapDataPoint->Available()) {
    Record(*fSnapDataPoint);
  } else if (fSnapHorizontal->Available() && fSnapVertical->Available()) {
    // The horizontal snap supplies X and the vertical one Y: (120, 53) and (117.5, 50) give (120,
    // 50). A held diagonal is ignored here.
    fPointEndUnits = {fSnapHorizontal->PointUnits().X, fSnapVertical->PointUnits().Y};
    fSnapSources.push_back(&fSnapHorizontal->SnapSource());
    fSnapSources.push_back(&fSnapVertical->SnapSource());
  } else {
    // Of two held candidates the nearer wins, the later one on a tie.
    auto pick = [](const TSnapDataBase* aFirst, const TSnapDataBase* aLater) -> const TSnapDataBase* {
      if (!aFirst->Available()) return aLater;
      if (!aLater->Available()) return aFirst;
      return aLater->Dist() <= aFirst->Dist() ? aLater : aFirst;
    };
    const TSnapDataBase* best = pick(pick(fSnapVertical.get(), fSnapHorizontal.get()), fSnapDiagonal.get());
    if (best->Available()) Record(*best);
  }
  // Comes after snapping, so it may take the end off the snap point again. A move of (30, 12)
  // keeps X and returns Y to the start; equal moves keep X too.
  if (aOneDirection) {
    if (std::fabs(fPointEndUnits.Y - fPointStartUnits.Y) > std::fabs(fPointEndUnits.X - fPointStartUnits.X))
      fPointEndUnits.X = fPointStartUnits.X;
    else
      fPointEndUnits.Y = fPointStartUnits.Y;
  }
  // Both ends are rounded before subtracting, so the offset joins whole positions: from 0.4 to 1.6
  // gives 2 - 0 = 2, not the rounded 1.2.
  fDiffUnits = {Round32(fPointEndUnits.X) - Round32(fPointStartUnits.X),
                Round32(fPointEndUnits.Y) - Round32(fPointStartUnits.Y)};
}

double TDragData::WidthUnits() const { return std::fabs(fPointEndUnits.X - fPointStartUnits.X); }
double TDragData::HeightUnits() const { return std::fabs(fPointEndUnits.Y - fPointStartUnits.Y); }
double TDragData::LenghtUnits() const { return std::hypot(WidthUnits(), HeightUnits()); }

// The bearing is taken from the end back to the start, hence 270: for a drag to the right it is
// 270 and the result 0; for one upwards it is 180 and the result 90.
double TDragData::AngleDegrees() const {
  if (LenghtUnits() == 0) return 0;
  double angle = 270 - BearingDegreesOfDrag(fPointEndUnits.Round(), fPointStartUnits.Round());
  angle = std::fmod(angle, 360.0);
  if (angle < 0) angle += 360;
  return angle;
}

// Adding 180 before the wrap and taking it off after puts the result in [-180, 180): a bearing of
// 270, straight left, gives -180 and not 180.
double TDragData::GuidelineAngle() const {
  double angle = 90 - BearingDegreesOfDrag(fGuidelinePos.Round(), fPointEndUnits.Round());
  angle = std::fmod(angle + 180, 360.0);
  if (angle < 0) angle += 360;
  return angle - 180;
}

}  // namespace vf
