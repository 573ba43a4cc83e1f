/*
 * Builds, loads, runs, describes and saves the script steps that reshape a glyph's outline.
 * NewTransformFeature makes a step with its default settings, ReadXMLProperty then fills it one
 * property at a time, and AddToXMLString writes the settings back under names that ReadXMLProperty
 * accepts. ApplyToLayer works on fGlyphLayer, which has to be set before it, Pivot or Matrix is
 * called; fMetricsInstance may be null. Rotate, scale and skew share the around settings and take
 * their fixed point from Pivot. Rotate, skew, on/off curve, round and join edit the outline's
 * elements directly and call Changed on the outline afterwards.
 */
#include "tools/transformoutline.h"

#include "tools/transformmetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "foundation/format.h"
#include "geometry/contourmsi.h"
#include "geometry/outlinecontours.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

// Indexed by the number of a TCornerKind, row by row from the top left to the bottom right, so the
// order must follow the enumeration.
constexpr const char* kCornerLetters[9] = {"LT", "T", "RT", "L", "M", "R", "LB", "B", "RB"};

// Corner numbers come from script files, so one outside 0 to 8 falls back to ckLeftTop: 12 gives
// ckLeftTop, 8 is kept.
TCornerKind CornerOf(int32_t aValue) {
  return aValue >= 0 && aValue <= 8 ? static_cast<TCornerKind>(aValue) : TCornerKind::ckLeftTop;
}

// The remainder keeps a kind numbered 9 or more inside the table; 9 would give "LT".
std::string CornerLetters(TCornerKind aCorner) { return kCornerLetters[static_cast<int>(aCorner) % 9]; }

double SkewAngleOfSlope(double aSlope) { return 180 / std::numbers::pi * std::atan(aSlope); }

// An angle above 180 brought down by 360, then limited to +-aLimit.
double NormalizedSkewAngle(double aAngle, double aLimit) {
  // With a limit of 75, 350 becomes -10 and stays, 270 becomes -90 and ends at -75, and 180 itself
  // is not brought down but limited to 75.
  if (aAngle > 180) aAngle -= 360;
  return std::clamp(aAngle, -aLimit, aLimit);
}

// Applies aMatrix to the contours of the layer's paths; components and
// anchors stay.
void TransformPaths(TGlyphLayerMaster& aLayer, const TCM& aMatrix) {
  for (TContour* c : aLayer.Outline().Elements().OutlineContours()) c->TransMatrix(aMatrix);
  // The contours were changed behind the outline's back, so it is told once, after the last of
  // them.
  aLayer.Outline().Changed();
}

}  // namespace

// --- around base

void TTransformFeatureAround::SetAroundPoint(const TCoordinatePoint& aPoint) {
  // The position is kept and saved in whole units, so a fraction in the point is lost: 10.4
  // becomes 10.
  fAroundXPos = static_cast<int32_t>(RoundDouble(aPoint.X));
  fAroundYPos = static_cast<int32_t>(RoundDouble(aPoint.Y));
}

// Only the settings that the type uses are shown. Other types, among them the 3 that the scale
// step uses for scaling per contour, give an empty text.
std::string TTransformFeatureAround::AroundString() const {
  switch (fAroundType) {
    case 0: return "Center";
    case 1: return CornerLetters(fAroundCorner);
    case 2: return ScriptFormat("(%d, %d)", {fAroundXPos, fAroundYPos});
    default: return {};
  }
}

// Returns false instead of raising, so that a derived step can offer a property here first and
// then try its own names. The type is stored unchecked, as Pivot and AroundString have a default
// for unknown numbers; the corner is limited by CornerOf.
bool TTransformFeatureAround::ReadAroundProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "AroundType")) fAroundType = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "AroundCorner")) fAroundCorner = CornerOf(ReadXMLInteger(aNode));
  else if (IsScriptProperty(aNode, "AroundXPos")) fAroundXPos = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "AroundYPos")) fAroundYPos = ReadXMLInteger(aNode);
  else return false;
  return true;
}

void TTransformFeatureAround::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (!ReadAroundProperty(aNode)) RaiseUnknownProperty(aNode);
}

// All four settings are written whatever the type, so a corner or position that is not in use at
// the moment survives saving and loading. Derived steps call this first and append their own
// properties.
std::string TTransformFeatureAround::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "AroundType", fAroundType);
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "AroundCorner", static_cast<int>(fAroundCorner));
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "AroundXPos", fAroundXPos);
  return AddScriptIntProperty(std::move(aXMLString), "AroundYPos", fAroundYPos);
}

// The point that stays fixed, worked out anew from the layer at hand, so the same step can have
// another pivot for each glyph. It must be taken before the outline changes, because types 1 and
// above 2 depend on the ink box.
TCoordinatePoint TTransformFeatureAround::Pivot() const {
  TOutlineBase& outline = fGlyphLayer->Outline();
  const TDoubleRect ink = outline.BoundingBoxInk();
  switch (fAroundType) {
    case 0: {
      const TOutlineMetrics& m = fGlyphLayer->Metrics();
      double y = 0;
      // Without a metrics instance the centre lies on the baseline, y = 0.
      if (fMetricsInstance) {
        const TVariationMetrics& v = fMetricsInstance->Metrics();
        // Dividing by 2.0 keeps a half unit: 901 and -200 give 350.5.
        y = (v.f_hcla + v.f_hcld) / 2.0;
      }
      // The middle of the advance width, not of the ink: an offset of 0 and a width of 600 give x
      // = 300 however the ink lies.
      return {m.HorizontalOffset() + m.ValueAW() / 2, y};
    }
    case 1: return CornerOfDoubleRect(ink, fAroundCorner);
    case 2: return {static_cast<double>(fAroundXPos), static_cast<double>(fAroundYPos)};
    default: return CornerOfDoubleRect(ink, TCornerKind::ckMiddle);
  }
}

// --- position

TCoverageKind TTransformFeatureOutlinePosition::CoverageKind() const {
  // An unknown number becomes ckNone, for which ApplyToLayer moves the outline by (0, 0) and
  // ToFullString returns an empty text.
  switch (fCoverage) {
    case 0: return TCoverageKind::ckBoth;
    case 1: return TCoverageKind::ckHorizontal;
    case 2: return TCoverageKind::ckVertical;
    default: return TCoverageKind::ckNone;
  }
}

std::string TTransformFeatureOutlinePosition::AroundString() const { return CornerLetters(fAroundCorner); }

void TTransformFeatureOutlinePosition::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "Coverage")) fCoverage = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "Horizontal")) fHorizontal = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "Vertical")) fVertical = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "AroundCorner")) fAroundCorner = CornerOf(ReadXMLInteger(aNode));
  else RaiseUnknownProperty(aNode);
}

void TTransformFeatureOutlinePosition::ApplyToLayer() {
  TOutlineBase& outline = fGlyphLayer->Outline();
  // The chosen corner of the ink box is the point that is brought to (Horizontal, Vertical).
  const TCoordinatePoint ref = CornerOfDoubleRect(outline.BoundingBoxInk(), fAroundCorner);
  const TCoverageKind kind = CoverageKind();
  const bool h = kind == TCoverageKind::ckBoth || kind == TCoverageKind::ckHorizontal;
  const bool v = kind == TCoverageKind::ckBoth || kind == TCoverageKind::ckVertical;
  // The corner is rounded before the subtraction, so the shift is a whole number and points keep
  // their fractions. With a corner at 49.6 and a target of 100 the shift is 100 - 50 = 50, and the
  // corner ends at 99.6.
  const double dx = h ? fHorizontal - static_cast<double>(RoundDouble(ref.X)) : 0;
  const double dy = v ? fVertical - static_cast<double>(RoundDouble(ref.Y)) : 0;
  outline.MoveOutline(dx, dy);
}

std::string TTransformFeatureOutlinePosition::ToFullString() const {
  // A dash stands for the axis that the coverage leaves alone.
  switch (fCoverage) {
    case 0: return ScriptFormat("%s (%d, %d) %s", {Caption(), fHorizontal, fVertical, AroundString()});
    case 1: return ScriptFormat("%s (%d, -) %s", {Caption(), fHorizontal, AroundString()});
    case 2: return ScriptFormat("%s (-, %d) %s", {Caption(), fVertical, AroundString()});
    default: return {};
  }
}

std::string TTransformFeatureOutlinePosition::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "Coverage", fCoverage);
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "Horizontal", fHorizontal);
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "Vertical", fVertical);
  return AddScriptIntProperty(std::move(aXMLString), "AroundCorner", static_cast<int>(fAroundCorner));
}


// --- move

void TTransformFeatureOutlineMove::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "Horizontal")) fHorizontal = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "Vertical")) fVertical = ReadXMLInteger(aNode);
  else RaiseUnknownProperty(aNode);
}

void TTransformFeatureOutlineMove::ApplyToLayer() { fGlyphLayer->Outline().MoveOutline(fHorizontal, fVertical); }

std::string TTransformFeatureOutlineMove::ToFullString() const {
  return ScriptFormat("%s (%d, %d)", {Caption(), fHorizontal, fVertical});
}

std::string TTransformFeatureOutlineMove::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "Horizontal", fHorizontal);
  return AddScriptIntProperty(std::move(aXMLString), "Vertical", fVertical);
}


// --- rotate

void TTransformFeatureOutlineRotate::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (ReadAroundProperty(aNode)) return;
  // An older value of 1250 becomes 12.5. Saving writes only Angle2, so an old script is converted
  // once it is loaded and saved.
  if (IsScriptProperty(aNode, "Angle2")) fAngle = ReadXMLFloat(aNode);
  else if (IsScriptProperty(aNode, "Angle")) fAngle = ReadXMLInteger(aNode) / 100.0;  // older files: hundredths of a degree
  else RaiseUnknownProperty(aNode);
}

TCM TTransformFeatureOutlineRotate::Matrix() const {
  TRotateRecord r;
  r.PerformPoint = Pivot();
  // The stored angle has the opposite sign to both the record's angle and the text of
  // ToFullString: a stored -30 is shown as 30.00 and passed on as about 0.52 radians. Change the
  // sign in both places or in neither.
  r.TheAngle = -fAngle * std::numbers::pi / 180;
  return r.Matrix();
}

// Matrix is complete before the first contour moves, so the pivot comes from the outline as it
// was.
void TTransformFeatureOutlineRotate::ApplyToLayer() { TransformPaths(*fGlyphLayer, Matrix()); }

std::string TTransformFeatureOutlineRotate::ToFullString() const {
  return ScriptFormat("%s %.2f deg. ", {Caption(), -fAngle}) + AroundString();
}

std::string TTransformFeatureOutlineRotate::AddToXMLString(std::string aXMLString) const {
  aXMLString = TTransformFeatureAround::AddToXMLString(std::move(aXMLString));
  return AddScriptFloatProperty(std::move(aXMLString), "Angle2", fAngle);
}


// --- scale

void TTransformFeatureOutlineScale::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (ReadAroundProperty(aNode)) return;
  if (IsScriptProperty(aNode, "Horizontal")) fHorizontal = ReadXMLFloat(aNode);
  else if (IsScriptProperty(aNode, "Vertical")) fVertical = ReadXMLFloat(aNode);
  else if (IsScriptProperty(aNode, "PreserveBearings")) fPreserveBearings = ReadXMLBool(aNode);
  else RaiseUnknownProperty(aNode);
}

void TTransformFeatureOutlineScale::ApplyToLayer() {
  // The settings are percentages: 150 gives a factor of 1.5, and 100 leaves the axis as it is.
  const double sx = fHorizontal / 100, sy = fVertical / 100;
  TOutlineBase& outline = fGlyphLayer->Outline();
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  // Read before the outline is scaled, because both branches at the end start from the old
  // bearings.
  const int32_t lsb = metrics.IntValueLSB(), rsb = metrics.IntValueRSB();
  // Types 0 to 2 scale the whole outline about one pivot, while type 3 hands over the corner for
  // scaling contour by contour. Other types skip the outline, but the bearings below are still
  // set.
  if (fAroundType >= 0 && fAroundType <= 2) outline.DoTransformScale(sx, sy, Pivot());
  else if (fAroundType == 3) outline.DoTransformScalePerContour(sx, sy, fAroundCorner);
  // Only the horizontal factor matters for the bearings. With a factor of 1.5 a left bearing of 50
  // becomes 75, or stays 50 when bearings are preserved.
  if (fPreserveBearings) metrics.InitSB(lsb, rsb);
  else
    metrics.InitSB(static_cast<int32_t>(RoundDouble(lsb * sx)), static_cast<int32_t>(RoundDouble(rsb * sx)));
}

std::string TTransformFeatureOutlineScale::ToFullString() const {
  return ScriptFormat("%s (%.2f, %.2f) ", {Caption(), fHorizontal, fVertical}) + AroundString() +
         (fPreserveBearings ? " preserve bearings" : "");
}

std::string TTransformFeatureOutlineScale::AddToXMLString(std::string aXMLString) const {
  aXMLString = TTransformFeatureAround::AddToXMLString(std::move(aXMLString));
  aXMLString = AddScriptFloatProperty(std::move(aXMLString), "Horizontal", fHorizontal);
  aXMLString = AddScriptFloatProperty(std::move(aXMLString), "Vertical", fVertical);
  return AddScriptBoolProperty(std::move(aXMLString), "PreserveBearings", fPreserveBearings);
}


// --- mirror

void TTransformFeatureOutlineMirror::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "Horizontal")) fHorizontal = ReadXMLBool(aNode);
  else if (IsScriptProperty(aNode, "Vertical")) fVertical = ReadXMLBool(aNode);
  else if (IsScriptProperty(aNode, "PreserveBearings")) fPreserveBearings = ReadXMLBool(aNode);
  else RaiseUnknownProperty(aNode);
}

void TTransformFeatureOutlineMirror::ApplyToLayer() {
  TOutlineBase& outline = fGlyphLayer->Outline();
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  const int32_t lsb = metrics.IntValueLSB(), rsb = metrics.IntValueRSB();
  // Mirroring about the middle of the ink keeps the ink box in place: with ink from 50 to 450 the
  // middle is 250, and a point at x = 100 goes to 400.
  const TCoordinatePoint middle = CornerOfDoubleRect(outline.BoundingBoxInk(), TCornerKind::ckMiddle);
  if (fHorizontal || fVertical) outline.DoTransformScale(fHorizontal ? -1 : 1, fVertical ? -1 : 1, middle);
  // A horizontal mirror swaps the bearings, so 50 and 80 become 80 and 50 and their sum is
  // unchanged. Preserving takes precedence over the swap, and a vertical mirror alone does not set
  // them.
  if (fPreserveBearings) metrics.InitSB(lsb, rsb);
  else if (fHorizontal) metrics.InitSB(rsb, lsb);
}

std::string TTransformFeatureOutlineMirror::ToFullString() const {
  return Caption() + (fHorizontal ? " Horizontal" : "") + (fVertical ? " Vertical" : "") +
         (fPreserveBearings ? " preserve bearings" : "");
}

std::string TTransformFeatureOutlineMirror::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptBoolProperty(std::move(aXMLString), "Horizontal", fHorizontal);
  aXMLString = AddScriptBoolProperty(std::move(aXMLString), "Vertical", fVertical);
  return AddScriptBoolProperty(std::move(aXMLString), "PreserveBearings", fPreserveBearings);
}


// --- skew

void TTransformFeatureOutlineSkew::SetVertical(double aValue) { fVertical = NormalizedSkewAngle(aValue, 75); }
// The setters store at most 75 degrees either way. Values read from a script are stored as they
// are and are limited only in Matrix, to 80.
void TTransformFeatureOutlineSkew::SetHorizontal(double aValue) { fHorizontal = NormalizedSkewAngle(aValue, 75); }

void TTransformFeatureOutlineSkew::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (ReadAroundProperty(aNode)) return;
  // Older files held slopes: times 100 as whole numbers, or as real numbers.
  if (IsScriptProperty(aNode, "Horizontal3")) fHorizontal = ReadXMLFloat(aNode);
  else if (IsScriptProperty(aNode, "Vertical3")) fVertical = ReadXMLFloat(aNode);
  else if (IsScriptProperty(aNode, "Horizontal2")) fHorizontal = SkewAngleOfSlope(ReadXMLFloat(aNode));
  else if (IsScriptProperty(aNode, "Vertical2")) fVertical = SkewAngleOfSlope(ReadXMLFloat(aNode));
  else if (IsScriptProperty(aNode, "Horizontal")) fHorizontal = SkewAngleOfSlope(ReadXMLInteger(aNode) / 100.0);
  else if (IsScriptProperty(aNode, "Vertical")) fVertical = SkewAngleOfSlope(ReadXMLInteger(aNode) / 100.0);
  else RaiseUnknownProperty(aNode);
}

TCM TTransformFeatureOutlineSkew::Matrix() const {
  TSkewRecord r;
  r.PerformPoint = Pivot();
  // A skew of 90 degrees has no finite slope; the limit of 80 keeps values read from a script
  // short of it.
  r.AngleX = NormalizedSkewAngle(fHorizontal, 80) * std::numbers::pi / 180;
  // The vertical angle is negated and the horizontal one is not: 10 and 10 become about 0.17 and
  // -0.17 radians.
  r.AngleY = -NormalizedSkewAngle(fVertical, 80) * std::numbers::pi / 180;
  return r.Matrix();
}

void TTransformFeatureOutlineSkew::ApplyToLayer() { TransformPaths(*fGlyphLayer, Matrix()); }

std::string TTransformFeatureOutlineSkew::ToFullString() const {
  return ScriptFormat("%s (%.2f, %.2f) ", {Caption(), fHorizontal, fVertical}) + AroundString();
}

std::string TTransformFeatureOutlineSkew::AddToXMLString(std::string aXMLString) const {
  aXMLString = TTransformFeatureAround::AddToXMLString(std::move(aXMLString));
  // Saved as angles under the newest names only; the older names hold slopes, so writing an angle
  // under one of them would be misread on loading.
  aXMLString = AddScriptFloatProperty(std::move(aXMLString), "Horizontal3", fHorizontal);
  return AddScriptFloatProperty(std::move(aXMLString), "Vertical3", fVertical);
}


// --- on/off curve

void TTransformFeatureOutlineOnOffCurve::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "OnCurve")) fOnCurve = ReadXMLBool(aNode);
  else RaiseUnknownProperty(aNode);
}

void TTransformFeatureOutlineOnOffCurve::ApplyToLayer() {
  for (TContour* c : fGlyphLayer->Outline().Elements().OutlineContours()) {
    // Cubic contours are left out when switching points off, since their curves need on-curve end
    // points. Quadratic contours can do without, as an on-curve point is implied midway between
    // two off-curve ones. Switching on applies to both kinds and turns control points into
    // corners.
    if (c->BezierCurve() == TBezierCurve::bcCubicCFF && !fOnCurve) continue;
    for (int32_t i = 0; i < c->Count(); ++i) (*c)[i]->OnCurve = fOnCurve;
  }
  fGlyphLayer->Outline().Changed();
}

std::string TTransformFeatureOutlineOnOffCurve::ToFullString() const {
  return Caption() + (fOnCurve ? " (On)" : " (Off)");
}

std::string TTransformFeatureOutlineOnOffCurve::AddToXMLString(std::string aXMLString) const {
  return AddScriptBoolProperty(std::move(aXMLString), "OnCurve", fOnCurve);
}


// --- steps without settings

void TTransformFeatureOutlineOptimize::ApplyToLayer() { fGlyphLayer->Outline().OptimizeContours(1.0); }

void TTransformFeatureOutlineFixContourDirection::ApplyToLayer() {
  fGlyphLayer->Outline().Elements().CorrectContourDirections(0);
}

void TTransformFeatureOutlineRound::ApplyToLayer() {
  fGlyphLayer->Outline().Elements().RoundCoordinates();
  fGlyphLayer->Outline().Changed();
}

void TTransformFeatureOutlineJoinContours::ApplyToLayer() {
  try {
    TOutlineElements& elements = fGlyphLayer->Outline().Elements();
    const TElementContours& contours = elements.OutlineContours();
    // A layer without paths, for example one made of components only, is left alone.
    if (contours.empty()) return;
    // These are pointers to the layer's own contours, not copies, so the union has to be finished
    // before ClearPaths, and the list must not be used after it.
    const std::vector<const TContour*> source(contours.begin(), contours.end());
    TBooleanResult result = RunBooleanOperation(source, TMSIOperation::opUnion, 5000);
    // An unsuccessful result returns here, while the layer still has its old paths.
    if (!result.Succeeded()) return;
    TOutlineContours united;
    result.MoveTo(united);
    // The first change to the layer. The united contours are already held separately in united, so
    // the old paths can go and the new ones take their place.
    elements.ClearPaths();
    elements.AddContours(united);
    fGlyphLayer->Outline().Changed();
  } catch (...) {
    // A union that cannot be made leaves the layer as it was.
  }
}

void TTransformFeatureGlyphDecomposeComposites::ApplyToLayer() { fGlyphLayer->Decompose(); }

// --- the steps this build runs

std::unique_ptr<TBaseTransformFeature> NewTransformFeature(TFeature aFeature) {
  // The caller owns the new step, which has default settings until its properties are read. A
  // feature without a case gives null, so a new step class needs a case here and callers must be
  // ready for null.
  switch (aFeature) {
    case TFeature::fGlyphDecomposeComposites: return std::make_unique<TTransformFeatureGlyphDecomposeComposites>();
    case TFeature::fOutlinePosition: return std::make_unique<TTransformFeatureOutlinePosition>();
    case TFeature::fOutlineMove: return std::make_unique<TTransformFeatureOutlineMove>();
    case TFeature::fOutlineRotate: return std::make_unique<TTransformFeatureOutlineRotate>();
    case TFeature::fOutlineScale: return std::make_unique<TTransformFeatureOutlineScale>();
    case TFeature::fOutlineMirror: return std::make_unique<TTransformFeatureOutlineMirror>();
    case TFeature::fOutlineSkew: return std::make_unique<TTransformFeatureOutlineSkew>();
    case TFeature::fOutlineOnOffCurve: return std::make_unique<TTransformFeatureOutlineOnOffCurve>();
    case TFeature::fOutlineOptimize: return std::make_unique<TTransformFeatureOutlineOptimize>();
    case TFeature::fOutlineFixContourDirection: return std::make_unique<TTransformFeatureOutlineFixContourDirection>();
    case TFeature::fOutlineRound: return std::make_unique<TTransformFeatureOutlineRound>();
    case TFeature::fOutlineJoinContours: return std::make_unique<TTransformFeatureOutlineJoinContours>();
    // The classes from here to fGlyphCompleteComposites only hold parameters and do not override
    // ApplyToLayer, so running them on a layer is not what gives them their effect.
    case TFeature::fGlyphOverrideRangeByCodepoints:
      return std::make_unique<TTransformFeatureGlyphOverrideRangeByCodepoints>();
    case TFeature::fGlyphOverrideRangeByGlyphNames:
      return std::make_unique<TTransformFeatureGlyphOverrideRangeByGlyphNames>();
    case TFeature::fGlyphInsertGlyphs: return std::make_unique<TTransformFeatureGlyphInsertGlyphs>();
    case TFeature::fGlyphInsertCharacters: return std::make_unique<TTransformFeatureGlyphInsertCharacters>();
    case TFeature::fGlyphCompleteComposites: return std::make_unique<TTransformFeatureGlyphCompleteComposites>();
    case TFeature::fMetricsLeftSideBearing: return std::make_unique<TTransformFeatureMetricsLeftSideBearing>();
    case TFeature::fMetricsWidth: return std::make_unique<TTransformFeatureMetricsWidth>();
    case TFeature::fMetricsBearings: return std::make_unique<TTransformFeatureMetricsBearings>();
    case TFeature::fMetricsCenterGlyph: return std::make_unique<TTransformFeatureMetricsCenterGlyph>();
    case TFeature::fEffectsItalic: return std::make_unique<TTransformFeatureEffectsItalic>();
    case TFeature::fEffectsBold: return std::make_unique<TTransformFeatureEffectsBold>();
    case TFeature::fEffectsThin: return std::make_unique<TTransformFeatureEffectsThin>();
    case TFeature::fEffectsHollow: return std::make_unique<TTransformFeatureEffectsHollow>();
    case TFeature::fEffectsInverse: return std::make_unique<TTransformFeatureEffectsInverse>();
    // The feature and its class put the words in a different order, so a search for one name does
    // not find the other.
    case TFeature::fEffectsRandomPointMovement: return std::make_unique<TTransformFeatureEffectsRandomMovePoints>();
    case TFeature::fEffectsRandomOnOffCurve: return std::make_unique<TTransformFeatureEffectsRandomOnOffCurve>();
    case TFeature::fOtherComments: return std::make_unique<TTransformFeatureOtherComments>();
    default: return nullptr;
  }
}

}  // namespace vf
