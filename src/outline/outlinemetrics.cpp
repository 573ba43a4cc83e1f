/*
 * Derives the side bearings of a glyph layer from its outline box and the stored offsets and
 * advances, and turns a wanted bearing into an outline shift, a moved metric line or a new
 * advance. Bearings are not stored but computed on each read, so moving the outline changes them
 * at once. UpdateLinkedMetrics lets formulas drive the metrics: FormulaOf supplies the text, the
 * expression calls back into ExpressionCallback, and ResolveGlyphFunction updates the referenced
 * glyph before reading it. Results are applied one by one, so later formulas see what earlier ones
 * set. In the boxes used here Bottom holds the larger y, the upper edge.
 */
#include "outline/outlinemetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf {

namespace {

using enum TExpressionDestination;

// The order of evaluation. Both bearings of a direction come before its advance, because the
// advance is skipped or corrected depending on which bearings have formulas.
constexpr TExpressionDestination kOrder[TOutlineMetrics::kMetricCount] = {edLSB, edRSB, edAW, edTSB, edBSB, edAH};
// Indexed by the destination's numeric value, so the names must stay in the same order as the
// enumeration and the value tables below.
constexpr const char* kOwnFunction[TOutlineMetrics::kMetricCount] = {"lsb", "rsb", "aw", "tsb", "bsb", "ah"};

// Compares with a tolerance, so floating-point noise neither changes a metric nor reports a
// change.
bool Differs(double a, double b) { return !FuzzyEqualCoarse(a, b); }
int32_t RoundInt(double v) { return static_cast<int32_t>(Round(v)); }

// The member decomposed into aContours; false (as for a member without a
// box) when it is too large to decompose.
bool Decomposed(const TOutlineComponent& aMember, TOutlineContours& aContours) {
  try {
    // A named local, so that it lives until CopyDecomposed has returned or thrown.
    const TDecompositionBudget budget(nullptr, false, true);
    aMember.CopyDecomposed(aContours);
    return true;
  } catch (const EDecompositionTooLarge&) {
    return false;
  }
}

// The box of one component of an outline, slanted back by an italic angle.
bool MemberBox(const TOutlineComponent& aMember, double aItalicAngle, TDoubleRect& aBox) {
  // On failure aBox is left untouched, so callers must check the result before using it.
  TOutlineContours contours;
  if (!Decomposed(aMember, contours)) return false;
  TDoubleRect box;
  // Contours without a measurable box make the member unusable as a reference for a bearing.
  if (!contours.VisualBoundingBoxRange(box, 0, 0)) return false;
  // Upright, slanting back is the identity over the same contours: the box
  // just measured is the answer, without a second walk of every segment.
  aBox = aItalicAngle == 0 ? box : contours.CalculateContourRevSlantedBoundings(aItalicAngle * std::numbers::pi / 180);
  return true;
}

// Whether MemberBox finds a box at all: some contour of the member has more
// than two points. The advances ask no more of the member than that.
bool MemberHasBox(const TOutlineComponent& aMember) {
  // Spares the advances the measuring of segments and the slanting, since their value does not
  // depend on where the member lies.
  TOutlineContours contours;
  if (!Decomposed(aMember, contours)) return false;
  for (int32_t i = 0; i < contours.Count(); ++i)
    if (contours[i]->Count() > 2) return true;
  return false;
}

}  // namespace

// Resets the numbers only: formulas, targets and validity flags stay, and no change is reported.
void TOutlineMetrics::Clear() { fHorizontalOffset = fAdvanceWidth = fVerticalOffset = fAdvanceHeight = 0; }

// Copies the numbers and formulas without moving this layer's outline or reporting a change. The
// bearings are still measured on the outline of this layer, so they match the source's only if the
// outlines do. Validity flags, the legacy bearing and the hmtx shift are not copied.
void TOutlineMetrics::Assign(const TOutlineMetrics& aSource) {
  fHorizontalOffset = aSource.fHorizontalOffset;
  fAdvanceWidth = aSource.fAdvanceWidth;
  fVerticalOffset = aSource.fVerticalOffset;
  fAdvanceHeight = aSource.fAdvanceHeight;
  fTargets = aSource.fTargets;
  fExpressions = aSource.fExpressions;
}

// Targets are kept. A metric still aimed at the layer then has an empty formula, which
// UpdateLinkedMetrics treats as no formula at all.
void TOutlineMetrics::ClearExpressions() {
  fExpressions.Clear();
}

// The left metric line is at the horizontal offset and the right one an advance further on. With
// offset 0, advance 500 and ink from 40 to 470, the bearings are 40 and 30.
double TOutlineMetrics::ValueLSB() const { return Outline().BoundingBoxInk().Left - fHorizontalOffset; }
double TOutlineMetrics::ValueRSB() const {
  return fHorizontalOffset + fAdvanceWidth - Outline().BoundingBoxInk().Right;
}
// Measured on the box slanted back by the italic angle, the form in which formulas read and set
// horizontal bearings.
double TOutlineMetrics::ValueLSBSlanted() const { return Outline().BoundingBoxRevSlanted().Left - fHorizontalOffset; }
double TOutlineMetrics::ValueRSBSlanted() const {
  return fHorizontalOffset + fAdvanceWidth - Outline().BoundingBoxRevSlanted().Right;
}
// The vertical offset is the top line and y grows upwards. With offset 800, height 1000 and ink
// from -10 to 700, the top bearing is 100 and the bottom one 1000 - 800 - 10 = 190.
double TOutlineMetrics::ValueTSB() const { return fVerticalOffset - Outline().BoundingBoxInk().Bottom; }
double TOutlineMetrics::ValueBSB() const {
  return fAdvanceHeight - fVerticalOffset + Outline().BoundingBoxInk().Top;
}
// Rounding happens after the subtraction, so the result can differ by one from a difference of two
// rounded positions.
int32_t TOutlineMetrics::IntValueLSB() const { return RoundInt(ValueLSB()); }
int32_t TOutlineMetrics::IntValueRSB() const { return RoundInt(ValueRSB()); }
int32_t TOutlineMetrics::IntValueLSBSlanted() const { return RoundInt(ValueLSBSlanted()); }
int32_t TOutlineMetrics::IntValueRSBSlanted() const { return RoundInt(ValueRSBSlanted()); }
int32_t TOutlineMetrics::IntValueTSB() const { return RoundInt(ValueTSB()); }
int32_t TOutlineMetrics::IntValueBSB() const { return RoundInt(ValueBSB()); }
int32_t TOutlineMetrics::IntValueAW() const { return RoundInt(fAdvanceWidth); }
int32_t TOutlineMetrics::IntValueAH() const { return RoundInt(fAdvanceHeight); }

int32_t TOutlineMetrics::IntValueHmxtLSB() const { return RoundInt(Outline().BoundingBox().Left - fHorizontalOffset); }
int32_t TOutlineMetrics::IntValueHmxtRSB() const {
  return RoundInt(fHorizontalOffset + fAdvanceWidth - Outline().BoundingBox().Right);
}
int32_t TOutlineMetrics::IntValueHmxtTSB() const { return RoundInt(fVerticalOffset - Outline().BoundingBox().Bottom); }
int32_t TOutlineMetrics::IntValueHmxtBSB() const {
  return RoundInt(fAdvanceHeight - fVerticalOffset + Outline().BoundingBox().Top);
}
int32_t TOutlineMetrics::PosLSB() const { return RoundInt(fHorizontalOffset); }
int32_t TOutlineMetrics::PosRSB() const { return RoundInt(fHorizontalOffset + fAdvanceWidth); }
int32_t TOutlineMetrics::PosTSB() const { return RoundInt(fVerticalOffset); }
// The bottom line lies one advance height below the top line, for example 800 - 1000 = -200.
int32_t TOutlineMetrics::PosBSB() const { return RoundInt(fVerticalOffset - fAdvanceHeight); }

void TOutlineMetrics::SetTarget(TExpressionDestination aMetric, TExpressionTarget aValue) {
  // The replacement comes before the comparison, so resetting a metric that already has etValue
  // reports nothing.
  if (aValue == TExpressionTarget::etReset) aValue = TExpressionTarget::etValue;
  if (fTargets[Index(aMetric)] == aValue) return;
  fTargets[Index(aMetric)] = aValue;
  Changed();
}

void TOutlineMetrics::SetExpression(TExpressionDestination aMetric, const std::string& aText) {
  // Trimmed before comparing, so a text that differs only in outer blanks counts as unchanged. The
  // text is stored whatever the target is, but takes effect only with etLayer.
  const std::string text = Trim(aText);
  if (fExpressions[Index(aMetric)] == text) return;
  fExpressions.Set(Index(aMetric), text);
  Changed();
}

void TOutlineMetrics::InitAW(double aAW) {
  // Clamped before the comparison: a negative value on an advance that is already 0 is no change.
  if (aAW < 0) aAW = 0;
  if (!Differs(aAW, fAdvanceWidth)) return;
  fAdvanceWidth = aAW;
  Changed();
}

void TOutlineMetrics::InitAH(double aAH) {
  if (aAH < 0) aAH = 0;
  if (!Differs(aAH, fAdvanceHeight)) return;
  fAdvanceHeight = aAH;
  Changed();
}

void TOutlineMetrics::SetVerticalOffset(double aValue) {
  if (!Differs(aValue, fVerticalOffset)) return;
  fVerticalOffset = aValue;
  Changed();
}

void TOutlineMetrics::SetHorizontalOffset(double x) {
  if (!Differs(x, fHorizontalOffset)) return;
  // The outline moves by the distance from the stored offset to x while the offset itself is not
  // written here. To shift the outline by d, a caller therefore passes the current offset plus d.
  Outline().MoveOutline(x - fHorizontalOffset, 0);
  Changed();
}

void TOutlineMetrics::SetLSBValueVX14(double aLSB) {
  // Each of the two reports its own change; a bearing that is already
  // there moves nothing and reports none.
  const double d = aLSB - ValueLSBSlanted();
  SetHorizontalOffset(d);
  // The advance grows by the same distance as the outline moves, which keeps the right bearing.
  // With a zero offset, going from 50 to 60 moves the outline by 10 and widens an advance of 500
  // to 510.
  InitAW(fAdvanceWidth + d);
}

void TOutlineMetrics::SetRSBValueVX14(int32_t aRSB) {
  const TDoubleRect& rev = Outline().BoundingBoxRevSlanted();
  // The outline stays where it is and only the advance changes: left bearing 50, width 400 and a
  // wanted 30 give 480.
  InitAW(ValueLSBSlanted() + (rev.Right - rev.Left) + aRSB);
}

void TOutlineMetrics::SetTSBValueVX14(int32_t aTSB) {
  const double d = aTSB - ValueTSB();
  // Raises the top line rather than moving the outline. The height then grows by the same distance
  // from its rounded value, so the bottom line stays put apart from that rounding.
  SetVerticalOffset(fVerticalOffset + d);
  InitAH(IntValueAH() + d);
}

// The top line is fixed, so the whole difference goes into the advance height.
void TOutlineMetrics::SetBSBValueVX14(int32_t aBSB) { InitAH(IntValueAH() + (aBSB - ValueBSB())); }

void TOutlineMetrics::InitMetrics(int32_t aLSB, int32_t aAW, bool aPropagate) {
  // Measured on the ink box, not the slanted one.
  const double d = aLSB - Outline().BoundingBoxInk().Left;
  if (d != 0) {
    SetHorizontalOffset(d);
    // Components that use this glyph are moved back by the same distance, so composites look the
    // same although their base has shifted.
    if (aPropagate)
      if (TLinkedMetricsFont* font = fParent->LinkedFont()) font->MoveCompositeMembers(fParent->LinkedGlyph(), -d);
  }
  // Set outright, unlike in SetLSBValueVX14: here the right bearing gives way.
  InitAW(aAW);
}

void TOutlineMetrics::InitSB(int32_t aLSB, int32_t aRSB) {
  SetLSBValueVX14(aLSB);
  const TDoubleRect& ink = Outline().BoundingBoxInk();
  // Overrides the advance that SetLSBValueVX14 has just adjusted. Bearings 40 and 30 around ink
  // 400 wide give 470.
  InitAW(aLSB + (ink.Right - ink.Left) + aRSB);
}

void TOutlineMetrics::InitMetricsVX13(double aLSB, double aAW) {
  // Only remembered here; the outline is not touched until FixLSB compares it with the measured
  // ink.
  fLegacyVX13LSB = aLSB;
  InitAW(aAW);
}

void TOutlineMetrics::FixLSB() {
  const double d = fLegacyVX13LSB - Outline().BoundingBoxInk().Left;
  // Half a unit or less is taken as rounding: a stored 50 against ink at 50.4 moves nothing,
  // against 51 it moves the outline by -1.
  if (std::fabs(d) <= 0.5) return;
  Outline().MoveOutline(d, 0);
  if (TLinkedMetricsFont* font = fParent->LinkedFont()) font->MoveCompositeMembers(fParent->LinkedGlyph(), -d);
}

void TOutlineMetrics::InitHmtxMetrics(int32_t aLSB, int32_t aAW) {
  // Uses the point box, as the IntValueHmxt functions do, and records the shift without moving the
  // outline.
  fHorDiff = aLSB - Outline().BoundingBox().Left;
  InitAW(aAW);
}

void TOutlineMetrics::InitVerticalMetrics(int32_t aTSB, int32_t aAH) {
  // Comes to the ink's upper edge plus aTSB: ink up to 700 and a bearing of 100 put the top line
  // at 800.
  SetVerticalOffset(fVerticalOffset + (aTSB - ValueTSB()));
  InitAH(aAH);
}

void TOutlineMetrics::InitVerticalMetricsOffset(int32_t aOffset, int32_t aAH) {
  // aOffset is the bottom line, so the top line lies one height above it: -200 and 1000 give 800.
  SetVerticalOffset(aOffset + aAH);
  InitAH(aAH);
}

void TOutlineMetrics::VFInc(double aDeltaHorOffset, double aDeltaHorAdvWth, double aDeltaVerOffset,
                            double aDeltaVerAdvHgt) {
  // Adding the current offset makes the outline move by exactly the delta. The other three values
  // are added directly, without clamping at zero, tolerance or a change report.
  SetHorizontalOffset(fHorizontalOffset + aDeltaHorOffset);
  fAdvanceWidth += aDeltaHorAdvWth;
  fVerticalOffset += aDeltaVerOffset;
  fAdvanceHeight += aDeltaVerAdvHgt;
}

bool TOutlineMetrics::EqualHorizontal(const TOutlineMetrics& aOther) const {
  // Compares rounded values, so layers that differ by fractions can still be equal.
  return IntValueLSB() == aOther.IntValueLSB() && IntValueAW() == aOther.IntValueAW();
}

bool TOutlineMetrics::EqualHorizontalSlanted(const TOutlineMetrics& aOther) const {
  return IntValueLSBSlanted() == aOther.IntValueLSBSlanted() && IntValueAW() == aOther.IntValueAW();
}

// An empty result means that the metric keeps its plain value. That covers etValue as well as a
// glyph formula when there is no glyph to ask.
std::string TOutlineMetrics::FormulaOf(TExpressionDestination aMetric) const {
  switch (fTargets[Index(aMetric)]) {
    case TExpressionTarget::etGlyph: {
      const TLinkedMetricsGlyph* glyph = fParent->LinkedGlyph();
      return glyph ? glyph->GlyphExpression(aMetric) : std::string();
    }
    case TExpressionTarget::etLayer: return fExpressions[Index(aMetric)];
    default: return {};
  }
}

void TOutlineMetrics::UpdateLinkedMetrics() {
  // Flags start out true, so a metric without a formula counts as valid.
  fValid.fill(true);
  std::array<bool, kMetricCount> has{};
  std::array<double, kMetricCount> result{};
  auto callback = [this](TBasicExpression& s, TExpressionDestination d, const std::string& f,
                         const std::vector<std::string>& p, bool& valid, double& value) {
    ExpressionCallback(s, d, f, p, valid, value);
  };
  auto evaluate = [&](TExpressionDestination d) {
    const std::string formula = FormulaOf(d);
    if (formula.empty()) return;
    // Set before the formula is processed: a broken bearing formula still counts as present when
    // the advance is decided.
    has[Index(d)] = true;
    // The advance follows the two bearings when both have formulas.
    if ((d == edAW && has[Index(edLSB)] && has[Index(edRSB)]) ||
        (d == edAH && has[Index(edTSB)] && has[Index(edBSB)])) {
      // With both bearings given by formulas, an own advance formula would contradict them. It is
      // not run and is marked invalid, which also makes ClearInvalidExpressions drop it.
      fValid[Index(d)] = false;
      return;
    }
    TBasicExpression expression(callback, d);
    if (!expression.Process(formula))
      fValid[Index(d)] = false;
    else
      result[Index(d)] = expression.Value();
  };
  auto applies = [&](TExpressionDestination d) { return has[Index(d)] && fValid[Index(d)]; };
  // A formula's result is a whole number, and so is the metric it is
  // held against: a bearing is moved by the difference between the result
  // and the bearing rounded. Its fraction (a slanted bearing in an italic
  // font, a curve's extreme) stays, so a metric that already rounds to its
  // result leaves the outline where it is, and outlines on whole units stay
  // on whole units.
  for (TExpressionDestination d : kOrder) {
    // Evaluated only now, after the earlier metrics have been applied, so a formula can build on
    // their new values.
    evaluate(d);
    if (!applies(d)) continue;
    const double r = result[Index(d)];
    switch (d) {
      // A bearing of 50.3 with a result of 60 is rounded to 50 and moved by 10, giving 60.3; the
      // advance follows.
      case edLSB: SetLSBValueVX14(ValueLSBSlanted() + (r - IntValueLSBSlanted())); break;
      case edRSB: InitAW(fAdvanceWidth + (r - IntValueRSBSlanted())); break;
      case edAW:
        InitAW(r);
        // The right bearing was first met by changing the advance, which the advance formula has
        // now replaced. The outline moves instead: if the bearing is now 45 and its result was 30,
        // a shift of 15 to the right restores it.
        if (applies(edRSB) && !has[Index(edLSB)])
          SetHorizontalOffset(fHorizontalOffset + (IntValueRSBSlanted() - result[Index(edRSB)]));
        break;
      case edTSB: {
        // Taken before the top line moves, since IntValueTSB changes with it.
        const double shift = r - IntValueTSB();
        SetVerticalOffset(fVerticalOffset + shift);
        InitAH(IntValueAH() + shift);
        break;
      }
      case edBSB: InitAH(IntValueAH() + (r - IntValueBSB())); break;
      case edAH:
        InitAH(r);
        // The vertical counterpart, but the top line moves and not the outline: raising it by the
        // surplus lowers the bottom bearing by as much.
        if (applies(edBSB) && !has[Index(edTSB)])
          SetVerticalOffset(fVerticalOffset + (IntValueBSB() - result[Index(edBSB)]));
        break;
    }
  }
}

void TOutlineMetrics::ClearInvalidExpressions() {
  // Refreshes the flags first, and so may also change metrics. The targets are then written
  // directly, without a change report, and the formula texts are kept.
  UpdateLinkedMetrics();
  for (TExpressionDestination d : kOrder)
    if (!fValid[Index(d)]) fTargets[Index(d)] = TExpressionTarget::etValue;
}

// Only the exact text counts; a formula such as base()+10 does not.
bool TOutlineMetrics::UseBaseLeft() const { return FormulaOf(edLSB) == "base()"; }
bool TOutlineMetrics::UseBaseWidth() const { return FormulaOf(edAW) == "base()"; }
// A left bearing and a width both taken from the base also fix the right side.
bool TOutlineMetrics::UseBaseRight() const { return FormulaOf(edRSB) == "base()" || (UseBaseLeft() && UseBaseWidth()); }

void TOutlineMetrics::ExpressionCallback(TBasicExpression&, TExpressionDestination aDestination,
                                         const std::string& aFunction, const std::vector<std::string>& aParams,
                                         bool& aValid, double& aValue) {
  // Cleared first, so that each early return below rejects the formula.
  aValid = false;
  const std::string function = aFunction == "umm" ? "comp" : aFunction;
  if (function == "self" && aParams.empty()) {
    const TLinkedMetricsGlyph* glyph = fParent->LinkedGlyph();
    // The glyph's own current metrics are handed out only once this state is set; before that the
    // formula is invalid.
    if (!glyph || !glyph->LinkedStates().Contains(TGlyphContainerState::gsAutoAttachProcessed)) return;
    const double values[kMetricCount] = {static_cast<double>(IntValueLSBSlanted()),
                                         static_cast<double>(IntValueRSBSlanted()),
                                         fAdvanceWidth,
                                         static_cast<double>(IntValueTSB()),
                                         static_cast<double>(IntValueBSB()),
                                         static_cast<double>(IntValueAH())};
    // The table follows the index order of the metrics. The advance width is passed unrounded, the
    // other five as whole numbers.
    aValue = values[Index(aDestination)];
    aValid = true;
    return;
  }
  if (aParams.size() > 2) return;
  const TBaseLayer* baseLayer = fParent->LayerBase();
  if (aParams.size() == 2) {
    TLinkedMetricsFont* font = fParent->LinkedFont();
    // The second parameter names the master to measure at instead of this layer's own; an unknown
    // name makes the formula invalid.
    baseLayer = font ? font->FindMasterByName(aParams[1]) : nullptr;
    if (!baseLayer) return;
  }
  // Without a function name the metric reads its own kind from the referenced glyph: an edRSB
  // formula uses rsb.
  aValid = ResolveGlyphFunction(aDestination, function.empty() ? kOwnFunction[Index(aDestination)] : function,
                                aParams, baseLayer, aValue);
}

bool TOutlineMetrics::ResolveGlyphFunction(TExpressionDestination aDestination, const std::string& aFunction,
                                           const std::vector<std::string>& aParams, const TBaseLayer* aBaseLayer,
                                           double& aValue) {
  TLinkedMetricsFont* font = fParent->LinkedFont();
  TOutlineBase& outline = Outline();
  const TDoubleRect& ink = outline.BoundingBoxInk();
  if (aFunction == "snap") {
    // Snapping places a horizontal line, so it makes sense only for the top and bottom bearings.
    if (aParams.empty() || !font || (aDestination != edTSB && aDestination != edBSB)) return false;
    const std::string& name = aParams[0];
    double line = 0;
    if (name == "typoascender") line = font->MetricValue(aBaseLayer, TTag("hasc"));
    else if (name == "typodescender") line = font->MetricValue(aBaseLayer, TTag("hdsc"));
    else if (name == "xheight") line = font->MetricValue(aBaseLayer, TTag("xhgt"));
    else if (name == "capheight") line = font->MetricValue(aBaseLayer, TTag("cpht"));
    else if (name != "baseline" && name != "origin") return false;
    // Gives the bearing that puts the metric line on the chosen height. With a line at 700 and ink
    // up to 710, the top bearing is -10. For baseline and origin the height stays 0.
    aValue = aDestination == edTSB ? line - ink.Bottom : ink.Top - line;
    return true;
  }

  // The referenced glyph, and for base() and comp() the member measured.
  TLinkedMetricsGlyph* referenced = nullptr;
  const TOutlineComponent* member = nullptr;
  double scale = 1;
  TOutlineElements& elements = outline.Elements();
  if (aFunction == "base") {
    // The base is the first element and must be a component; parameters are not looked at.
    if (elements.Count() == 0 || elements[0]->ElementType() != TElementType::etComponent || !font) return false;
    member = static_cast<const TOutlineComponent*>(elements[0]);
    const TGlyphAccess* glyph = member->Component().GetGlyph();
    referenced = glyph ? font->LinkedGlyphAt(glyph->GetGlyphIndex()) : nullptr;
    scale = member->Component().xScale;
  } else if (!aParams.empty()) {
    referenced = font ? font->LinkedGlyphByName(aParams[0]) : nullptr;
  } else {
    referenced = fParent->LinkedGlyph();
  }
  if (!referenced) return false;
  if (aFunction == "comp") {
    if (aParams.empty()) return false;
    // Of several components with the same glyph, the right and bottom bearings use the last in
    // element order, the other metrics the first.
    const bool last = aDestination == edRSB || aDestination == edBSB;
    for (int32_t i = 0; i < elements.Count(); ++i) {
      if (elements[i]->ElementType() != TElementType::etComponent) continue;
      const auto* c = static_cast<const TOutlineComponent*>(elements[i]);
      const TGlyphAccess* glyph = c->Component().GetGlyph();
      if (!glyph || font->LinkedGlyphAt(glyph->GetGlyphIndex()) != referenced) continue;
      member = c;
      if (!last) break;
    }
    if (!member) return false;
  }

  // Must come before the metrics are read, so that the other glyph's own formulas are already
  // applied.
  referenced->UpdateLinkedMetrics();
  // Held to the end of the function, because the layer may exist only for this call and otherInk
  // refers into its outline.
  const std::shared_ptr<TOutlineMetrics> other = referenced->MetricsAtLayer(aBaseLayer);
  if (!other) return false;
  const TDoubleRect& otherInk = other->Outline().BoundingBoxInk();
  for (int i = 0; i < kMetricCount; ++i)
    if (aFunction == kOwnFunction[i]) {
      // A formula may not refer to the very metric it computes.
      if (referenced == fParent->LinkedGlyph() && aBaseLayer == fParent->LayerBase() && i == Index(aDestination))
        return false;
      const double values[kMetricCount] = {other->ValueLSBSlanted(), other->ValueRSBSlanted(), other->ValueAW(),
                                           other->ValueTSB(), other->ValueBSB(), other->ValueAH()};
      aValue = values[i];
      return true;
    }
  // The results are box coordinates and sizes, not bearings. bt reads Bottom and bb reads Top
  // because Bottom is the upper edge.
  if (aFunction == "bl") aValue = otherInk.Left;
  else if (aFunction == "br") aValue = otherInk.Right;
  else if (aFunction == "bw") aValue = otherInk.Right - otherInk.Left;
  else if (aFunction == "bt") aValue = otherInk.Bottom;
  else if (aFunction == "bb") aValue = otherInk.Top;
  else if (aFunction == "bh") aValue = otherInk.Bottom - otherInk.Top;
  else if (aFunction == "base" || aFunction == "comp") {
    // Stays unfilled for the two advances, whose cases below do not read it.
    TDoubleRect m;
    if (aDestination == edAW || aDestination == edAH ? !MemberHasBox(*member)
                                                      : !MemberBox(*member, font->ItalicAngle(aBaseLayer), m))
      return false;
    const TDoubleRect& rev = outline.BoundingBoxRevSlanted();
    switch (aDestination) {
      case edLSB:
        // Gives the whole outline the bearing at which the member keeps the one it has in its own
        // glyph. With a bearing of 50, the member at 80 and the outline starting at 60, the result
        // is 30, which brings the member to 50. A negative scale mirrors the member, so the other
        // glyph's right bearing takes the left one's place.
        aValue = (scale >= 0 ? other->ValueLSBSlanted() * scale : -other->ValueRSBSlanted() * scale) + rev.Left - m.Left;
        break;
      case edRSB:
        aValue = (scale >= 0 ? other->ValueRSBSlanted() * scale : -other->ValueLSBSlanted() * scale) - rev.Right + m.Right;
        break;
      case edAW: aValue = other->ValueAW(); break;
      case edAH: aValue = other->ValueAH(); break;
      // The same idea vertically: a bearing of 100 with ink up to 900 and the member up to 700
      // gives -100, a top line at 800, which is 100 above the member.
      case edTSB: aValue = other->ValueTSB() - ink.Bottom + m.Bottom; break;
      case edBSB: aValue = other->ValueBSB() + ink.Top - m.Top; break;
    }
  } else
    return false;
  return true;
}

void TOutlineMetrics::SaveExpressionsToStream(TStream& aStream) const {
  // All texts come first and then all targets, one byte each; ReadExpressionBlock relies on this
  // order.
  for (const std::string& e : fExpressions) WriteUnicodeString(aStream, e);
  for (TExpressionTarget t : fTargets) WriteByte(aStream, static_cast<uint8_t>(t));
}

void TOutlineMetrics::LoadExpressionsFromStream(TStream& aStream) {
  std::array<std::string, kMetricCount> expressions;
  std::array<TExpressionTarget, kMetricCount> targets{};
  // Read into locals, so an exception on a bad block leaves the present formulas intact.
  ReadExpressionBlock(aStream, expressions, targets);
  fExpressions = expressions;
  fTargets = targets;
}

void TOutlineMetrics::ReadExpressionBlock(TStream& aStream, std::array<std::string, kMetricCount>& aExpressions,
                                          std::array<TExpressionTarget, kMetricCount>& aTargets) {
  for (std::string& e : aExpressions) e = ReadUnicodeString(aStream);
  for (TExpressionTarget& t : aTargets) {
    const uint8_t v = ReadByte(aStream);
    // Checked before the cast, so that no value beyond the known targets gets into fTargets.
    if (v > static_cast<uint8_t>(TExpressionTarget::etReset))
      throw EReadError(Format("Unknown metric formula target %d", {v}));
    t = v == static_cast<uint8_t>(TExpressionTarget::etReset) ? TExpressionTarget::etValue
                                                                : static_cast<TExpressionTarget>(v);
  }
}

void TOutlineMetrics::SaveToStreamVX14(TStream& aStream) const {
  // Stored in single precision, so fractions may come back slightly changed.
  WriteSingle(aStream, static_cast<float>(fHorizontalOffset));
  WriteSingle(aStream, static_cast<float>(fAdvanceWidth));
  WriteSingle(aStream, static_cast<float>(fVerticalOffset));
  WriteSingle(aStream, static_cast<float>(fAdvanceHeight));
  SaveExpressionsToStream(aStream);
}

void TOutlineMetrics::LoadFromStreamVX14(TStream& aStream, int aVersion) {
  // Moves the outline by the difference to the current offset, so the outline should already be in
  // place. The other three are assigned directly, without clamping or a change report.
  SetHorizontalOffset(ReadSingle(aStream));
  fAdvanceWidth = ReadSingle(aStream);
  fVerticalOffset = ReadSingle(aStream);
  fAdvanceHeight = ReadSingle(aStream);
  // Streams of version 5 and below carry no formula block, and reading one would consume the data
  // that follows.
  if (aVersion > 5) LoadExpressionsFromStream(aStream);
}

void TOutlineMetrics::SaveToUniversalStream(TStream& aStream) const {
  // Stores measured bearings instead of offsets, so the loader can apply each metric on its own to
  // another outline.
  for (double v : {ValueLSB(), ValueRSB(), fAdvanceWidth, ValueTSB(), ValueBSB(), fAdvanceHeight}) WriteDouble(aStream, v);
  SaveExpressionsToStream(aStream);
}

void TOutlineMetrics::LoadFromUniversalStream(TStream& aStream, double aScale, TGlyphPropertyFlags aGlyphPropertyFlags,
                                              TMetricsPropertyFlags aMetricsPropertyFlags) {
  std::array<int32_t, kMetricCount> v{};
  // Scaled to the target's units and then rounded: 50 at a scale of 2.048 becomes 102.
  for (int32_t& x : v) x = RoundInt(ReadDouble(aStream) * aScale);
  std::array<std::string, kMetricCount> expressions;
  std::array<TExpressionTarget, kMetricCount> targets{};
  // Read whatever the flags say, so that the stream ends up behind the block.
  ReadExpressionBlock(aStream, expressions, targets);
  using enum TMetricsPropertyFlag;
  if (aGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpMetrics)) {
    // An imported number replaces a formula; otherwise the next update would overwrite it.
    auto take = [&](TExpressionDestination d) { fTargets[Index(d)] = TExpressionTarget::etValue; };
    if (aMetricsPropertyFlags.Contains(mpAW)) {
      if (aMetricsPropertyFlags.Contains(mpLSB)) {
        // With both given, the advance is set outright. With the left bearing alone,
        // SetLSBValueVX14 adjusts the advance to keep the right bearing. Composites are not moved
        // in either case.
        InitMetrics(v[0], v[2], false);
        take(edLSB);
      } else
        InitAW(v[2]);
      take(edAW);
    } else if (aMetricsPropertyFlags.Contains(mpLSB)) {
      SetLSBValueVX14(v[0]);
      take(edLSB);
    }
    // Comes after the left bearing and the advance, as it computes a new advance from the placed
    // outline. If both are requested, the right bearing wins over the advance.
    if (aMetricsPropertyFlags.Contains(mpRSB)) SetRSBValueVX14(v[1]), take(edRSB);
    if (aMetricsPropertyFlags.Contains(mpAH)) InitAH(v[5]), take(edAH);
    if (aMetricsPropertyFlags.Contains(mpTSB)) SetTSBValueVX14(v[3]), take(edTSB);
    // Last for the same reason: it settles the final height after the height and top bearing have
    // been applied.
    if (aMetricsPropertyFlags.Contains(mpBSB)) SetBSBValueVX14(v[4]), take(edBSB);
  }
  if (aGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpExpressions)) {
    // Replaces all targets, including those just set to etValue, so imported formulas take
    // precedence at the next update.
    fExpressions = expressions;
    fTargets = targets;
  }
}

}  // namespace vf
