/*
 * Changes the widths, bearings, slant, thickness and points of glyph layers, and holds the
 * property handling of the glyph-list, composite and comment steps. Steps take their settings from
 * script elements, write them back under the same names and describe themselves in a summary line.
 * ApplyToLayer works on fGlyphLayer and, for italic and inverse, on fMetricsInstance, which the
 * base class sets before the call. Steps that preserve bearings read them first, change the
 * outline and then set them again. Type numbers are not checked on reading; unknown ones reach the
 * default branches.
 */
#include "tools/transformmetrics.h"

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <string_view>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

int32_t RoundWhole(double x) { return static_cast<int32_t>(RoundDouble(x)); }

// The flag texts of the italic and bold summaries.
std::string UpdatePreserveText(bool aUpdate, bool aPreserve) {
  // The case of both flags must come first, as either single test would also accept it. The texts
  // begin with a space because they are appended straight to a summary.
  if (aUpdate && aPreserve) return " update and preserve";
  if (aUpdate) return " update";
  if (aPreserve) return " preserve bearings";
  return {};
}

// The first aCount characters (not bytes) of a UTF-8 text.
std::string FirstCharacters(const std::string& aText, size_t aCount) {
  // Steps over one leading byte and its continuation bytes per character, so the cut never falls
  // inside one. A text with fewer than aCount characters comes back whole.
  size_t pos = 0;
  for (size_t n = 0; pos < aText.size() && n < aCount; ++n) {
    ++pos;
    while (pos < aText.size() && (static_cast<unsigned char>(aText[pos]) & 0xC0) == 0x80) ++pos;
  }
  return aText.substr(0, pos);
}

// For a text of nothing but blanks, first runs up to last and the result is empty; the second loop
// stops at first, so the length cannot go negative.
std::string TrimText(const std::string& aText) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t first = 0, last = aText.size();
  while (first < last && blank(aText[first])) ++first;
  while (last > first && blank(aText[last - 1])) --last;
  return aText.substr(first, last - first);
}

}  // namespace

// --- width

void TTransformFeatureMetricsWidth::ReadXMLProperty(const pugi::xml_node& aNode) {
  // The numbers are stored as read. An unknown WidthType makes ApplyToLayer do nothing, yet it is
  // written back unchanged on saving.
  if (IsScriptProperty(aNode, "WidthType")) fWidthType = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "Width")) fWidth = ReadXMLFloat(aNode);
  else if (IsScriptProperty(aNode, "Adjust")) fAdjust = ReadXMLInteger(aNode);
  else RaiseUnknownProperty(aNode);
}

// Works out the new advance width, then how much of the change goes to the left. With width 600,
// left bearing 50 and 110 percent, the width becomes 660: both sides gives a bearing of 80, left
// side 110 and right side 50.
void TTransformFeatureMetricsWidth::ApplyToLayer() {
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  const int32_t aw = metrics.IntValueAW(), lsb = metrics.IntValueLSB();
  int64_t width;
  switch (fWidthType) {
    case 0: width = RoundDouble(fWidth); break;
    case 1: width = aw + RoundDouble(fWidth); break;
    case 2: width = aw - RoundDouble(fWidth); break;
    case 3: width = RoundDouble(aw * fWidth / 100); break;
    // An unknown type leaves both the width and the bearing untouched, whatever fAdjust says.
    default: return;
  }
  // The width is clamped while still in 64 bits, before it is narrowed. Decreasing 600 by 700
  // gives -100 and so a width of 0, and the shift below is worked out from the clamped value.
  const int32_t a = static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
  int32_t change = 0;
  // Half the difference goes to the left, and the right side gets what remains through the new
  // width. Dividing by 2.0 keeps the half unit of an odd difference for the rounding.
  if (fAdjust == 0) change = RoundWhole((a - aw) / 2.0);
  else if (fAdjust == 1) change = a - aw;
  metrics.InitMetrics(lsb + change, a, false);
}

// Types and sides are named as ApplyToLayer treats them, with one difference: an fAdjust outside 0
// to 2 acts like the right side there but adds no side text here.
std::string TTransformFeatureMetricsWidth::ToFullString() const {
  std::string text;
  switch (fWidthType) {
    case 0: text = Format("%s (fixed %.0f)", {Caption(), fWidth}); break;
    case 1: text = Format("%s (increase %.0f)", {Caption(), fWidth}); break;
    case 2: text = Format("%s (decrease %.0f)", {Caption(), fWidth}); break;
    case 3: text = Format("%s (perc. %.2f)", {Caption(), fWidth}); break;
    default: text = Caption();
  }
  switch (fAdjust) {
    case 0: return text + " Both Sides";
    case 1: return text + " Left Side";
    case 2: return text + " Right Side";
    default: return text;
  }
}

// Width keeps two decimals in the file, so 33.333 is saved as 33.33 and loads as that.
std::string TTransformFeatureMetricsWidth::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "WidthType", fWidthType);
  aXMLString = AddScriptFloatProperty(std::move(aXMLString), "Width", fWidth, 2);
  return AddScriptIntProperty(std::move(aXMLString), "Adjust", fAdjust);
}

// --- bearings

namespace {

// Type 0 sets the bearing, 1 adds, 2 subtracts and 4 takes a percentage: a bearing of 80 with the
// value 25 becomes 20. Other types, 3 among them, keep the bearing, which lets a step change one
// side alone.
int32_t ChangedBearing(int32_t aBearing, int32_t aType, int32_t aValue) {
  switch (aType) {
    case 0: return aValue;
    case 1: return aBearing + aValue;
    case 2: return aBearing - aValue;
    // The product is formed in double, so it cannot overflow 32 bits and its fraction survives
    // until the rounding: 50 percent of 33 is 16.5 before it.
    case 4: return RoundWhole(aBearing * static_cast<double>(aValue) / 100);
    default: return aBearing;
  }
}

// Uses the type numbers of ChangedBearing; a side that is kept gives an empty text and so drops
// out of the summary. aSide becomes part of the format string and must not contain '%'.
std::string BearingText(std::string_view aSide, int32_t aType, int32_t aValue) {
  const std::string side(aSide);
  switch (aType) {
    case 0: return ScriptFormat(" " + side + ":%d", {aValue});
    case 1: return ScriptFormat(" " + side + " incr:%d", {aValue});
    case 2: return ScriptFormat(" " + side + " decr:%d", {aValue});
    case 4: return ScriptFormat(" " + side + " perc:%d", {aValue});
    default: return {};
  }
}

}  // namespace

void TTransformFeatureMetricsBearings::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "LeftSideValue")) fLeftSideValue = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "LeftSideType")) fLeftSideType = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "RightSideValue")) fRightSideValue = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "RightSideType")) fRightSideType = ReadXMLInteger(aNode);
  else RaiseUnknownProperty(aNode);
}

void TTransformFeatureMetricsBearings::ApplyToLayer() {
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  // Both bearings are read before either is set, since InitSB takes the pair. With 50 and 40,
  // adding 10 on the left and keeping the right gives 60 and 40.
  const int32_t lsb = metrics.IntValueLSB(), rsb = metrics.IntValueRSB();
  const int32_t l = ChangedBearing(lsb, fLeftSideType, fLeftSideValue);
  const int32_t r = ChangedBearing(rsb, fRightSideType, fRightSideValue);
  // When neither side changes, the metrics are not written at all.
  if (l != lsb || r != rsb) metrics.InitSB(l, r);
}

std::string TTransformFeatureMetricsBearings::ToFullString() const {
  return Caption() + BearingText("LS", fLeftSideType, fLeftSideValue) +
         BearingText("RS", fRightSideType, fRightSideValue);
}

std::string TTransformFeatureMetricsBearings::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "LeftSideValue", fLeftSideValue);
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "LeftSideType", fLeftSideType);
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "RightSideValue", fRightSideValue);
  return AddScriptIntProperty(std::move(aXMLString), "RightSideType", fRightSideType);
}

// --- centre

void TTransformFeatureMetricsCenterGlyph::ApplyToLayer() {
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  const int32_t sum = metrics.IntValueLSB() + metrics.IntValueRSB();
  const int32_t l = sum / 2;  // toward zero
  // The right side takes the remainder, so the sum of the bearings stays exact: 50 and 81 become
  // 65 and 66, and a sum of -5 is split into -2 and -3.
  metrics.InitSB(l, sum - l);
}

// --- italic

void TTransformFeatureEffectsItalic::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "Angle")) fAngle = ReadXMLFloat(aNode);
  else if (IsScriptProperty(aNode, "UpdateMetrics")) fUpdateMetrics = ReadXMLBool(aNode);
  else if (IsScriptProperty(aNode, "PreserveBearings")) fPreserveBearings = ReadXMLBool(aNode);
  else RaiseUnknownProperty(aNode);
}

// Builds the slant from the angle in degrees, 12 becoming about 0.209 radians, around a point at
// half the cap height. That half is whole units, 350 for a height of 701. Without metrics the
// point lies on the baseline.
TCM TTransformFeatureEffectsItalic::Matrix() const {
  const int32_t capHeight = fMetricsInstance ? fMetricsInstance->Metrics().f_cpht : 0;
  TSkewRecord skew;
  skew.PerformPoint = {0, static_cast<double>(capHeight / 2)};
  skew.AngleX = fAngle * std::numbers::pi / 180;
  skew.AngleY = 0;
  return skew.Matrix();
}

void TTransformFeatureEffectsItalic::ApplyToLayer() {
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  // The bearings must be read before the slant, because they describe the outline as it was; read
  // afterwards, there would be nothing to restore.
  const int32_t lsb = metrics.IntValueLSB(), rsb = metrics.IntValueRSB();
  fGlyphLayer->Outline().TransMatrix(Matrix());
  if (fPreserveBearings) metrics.InitSB(lsb, rsb);
}

std::string TTransformFeatureEffectsItalic::ToFullString() const {
  return ScriptFormat("%s %.2f deg.", {Caption(), fAngle}) + UpdatePreserveText(fUpdateMetrics, fPreserveBearings);
}

std::string TTransformFeatureEffectsItalic::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptFloatProperty(std::move(aXMLString), "Angle", fAngle, 4);
  aXMLString = AddScriptBoolProperty(std::move(aXMLString), "UpdateMetrics", fUpdateMetrics);
  return AddScriptBoolProperty(std::move(aXMLString), "PreserveBearings", fPreserveBearings);
}

// --- thickness: bold, thin, hollow

bool TTransformFeatureEffectsThickness::ReadThicknessProperty(const pugi::xml_node& aNode) {
  // Returns false for an unknown name instead of raising, so that a derived step such as bold can
  // try its own properties before refusing the element.
  if (IsScriptProperty(aNode, "Horizontal")) fHorizontal = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "Vertical")) fVertical = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "PreserveBearings")) fPreserveBearings = ReadXMLBool(aNode);
  else return false;
  return true;
}

void TTransformFeatureEffectsThickness::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (!ReadThicknessProperty(aNode)) RaiseUnknownProperty(aNode);
}

// Runs aChange on the layer's outline between reading the bearings and setting them again, so
// bold, thin and hollow share one order of steps. The template is defined here and not in a
// header, so its users must be in this file too.
template <class F>
void TTransformFeatureEffectsThickness::KeepingBearings(F aChange) {
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  const int32_t lsb = metrics.IntValueLSB(), rsb = metrics.IntValueRSB();
  aChange(fGlyphLayer->Outline());
  if (fPreserveBearings) metrics.InitSB(lsb, rsb);
}

std::string TTransformFeatureEffectsThickness::ToFullString() const {
  return ScriptFormat("%s (%d, %d)", {Caption(), fHorizontal, fVertical}) +
         (fPreserveBearings ? " preserve bearings" : "");
}

std::string TTransformFeatureEffectsThickness::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "Horizontal", fHorizontal);
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "Vertical", fVertical);
  return AddScriptBoolProperty(std::move(aXMLString), "PreserveBearings", fPreserveBearings);
}

void TTransformFeatureEffectsBold::ReadXMLProperty(const pugi::xml_node& aNode) {
  // The shared properties are tried first; a name that neither they nor this step know is refused
  // below.
  if (ReadThicknessProperty(aNode)) return;
  if (IsScriptProperty(aNode, "UpdateMetrics")) fUpdateMetrics = ReadXMLBool(aNode);
  else RaiseUnknownProperty(aNode);
}

// The thickness values go in with their own sign, while thin passes them negated, so bold with -10
// does the same as thin with 10.
void TTransformFeatureEffectsBold::ApplyToLayer() {
  KeepingBearings([&](TOutlineBase& aOutline) { aOutline.ChangeThickness(fHorizontal, fVertical); });
}

std::string TTransformFeatureEffectsBold::ToFullString() const {
  return ScriptFormat("%s (%d, %d)", {Caption(), fHorizontal, fVertical}) +
         UpdatePreserveText(fUpdateMetrics, fPreserveBearings);
}

std::string TTransformFeatureEffectsBold::AddToXMLString(std::string aXMLString) const {
  // The qualified call runs the base version; an unqualified one would call this override again
  // without end.
  aXMLString = TTransformFeatureEffectsThickness::AddToXMLString(std::move(aXMLString));
  return AddScriptBoolProperty(std::move(aXMLString), "UpdateMetrics", fUpdateMetrics);
}

void TTransformFeatureEffectsThin::ApplyToLayer() {
  KeepingBearings([&](TOutlineBase& aOutline) { aOutline.ChangeThickness(-fHorizontal, -fVertical); });
}

void TTransformFeatureEffectsHollow::ApplyToLayer() {
  KeepingBearings([&](TOutlineBase& aOutline) {
    // MakeHollow works on the elements, below the outline itself, so the outline is told of the
    // change by hand. That happens inside the callback, before KeepingBearings sets the bearings
    // on the new shape.
    aOutline.Elements().MakeHollow(fHorizontal, fVertical);
    aOutline.Changed();
  });
}

// --- inverse

void TTransformFeatureEffectsInverse::ApplyToLayer() {
  TOutlineMetrics& metrics = fGlyphLayer->Metrics();
  // The offset and width are taken before the outline changes, because the box has to cover the
  // glyph's original advance width.
  const double x0 = static_cast<double>(RoundDouble(metrics.HorizontalOffset()));
  const double w = metrics.IntValueAW();
  // Without a metrics instance both heights stay 0 and the box has no height.
  double top = 0, bottom = 0;
  if (fMetricsInstance) {
    top = fMetricsInstance->Metrics().f_hcla;
    bottom = fMetricsInstance->Metrics().f_hcld;
  }
  TOutlineElements& elements = fGlyphLayer->Outline().Elements();
  // The glyph's contours are turned around before the box is added, so the box keeps its own
  // direction. Against it they then run the opposite way, which makes them holes in the filled
  // box.
  elements.ChangeContourDirections();
  TContour& box = elements.AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  // The box reaches 2 units past the advance width on both sides: an offset of 0 and a width of
  // 600 give -2 to 602. With top above bottom the points run clockwise, the direction of a filled
  // contour in TrueType.
  box.AddNewPointDouble(x0 - 2, top, true);
  box.AddNewPointDouble(x0 + w + 2, top, true);
  box.AddNewPointDouble(x0 + w + 2, bottom, true);
  box.AddNewPointDouble(x0 - 2, bottom, true);
  fGlyphLayer->Outline().Changed();
}

// --- random point movement

TTransformFeatureEffectsRandomMovePoints::TTransformFeatureEffectsRandomMovePoints()
    : TBaseTransformFeature(TFeature::fEffectsRandomPointMovement), fRandom(std::random_device{}()) {}

void TTransformFeatureEffectsRandomMovePoints::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "MoveType")) fMoveType = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "MaxHorizontal")) fMaxHorizontal = ReadXMLInteger(aNode);
  else if (IsScriptProperty(aNode, "MaxVertical")) fMaxVertical = ReadXMLInteger(aNode);
  else RaiseUnknownProperty(aNode);
}

// Gives 0 to aMaximum - 1. The test for 0 and less is required, as uniform_int_distribution must
// not be given an upper bound below its lower one. fRandom is seeded once per step object, so its
// sequence runs on across points and layers.
int32_t TTransformFeatureEffectsRandomMovePoints::RandomBelow(int32_t aMaximum) {
  if (aMaximum <= 0) return 0;
  return std::uniform_int_distribution<int32_t>(0, aMaximum - 1)(fRandom);
}

void TTransformFeatureEffectsRandomMovePoints::ApplyToLayer() {
  for (TContour* c : fGlyphLayer->Outline().Elements().OutlineContours())
    for (int32_t i = 0; i < c->Count(); ++i) {
      TTrueTypePoint& p = *(*c)[i];
      // Move type 1 leaves out the off-curve points and 2 the on-curve ones; other values move
      // them all, which matches the summary's "all".
      if ((fMoveType == 1 && !p.OnCurve) || (fMoveType == 2 && p.OnCurve)) continue;
      // Taking away half the maximum centres the movement around 0: a maximum of 5 gives -2 to 2,
      // and 10 gives -5 to 4. A maximum of 0 leaves the coordinate alone.
      p.Coordinate.X += RandomBelow(fMaxHorizontal) - fMaxHorizontal / 2;
      p.Coordinate.Y += RandomBelow(fMaxVertical) - fMaxVertical / 2;
    }
  // The outline is notified once, after the last point, rather than for each point moved.
  fGlyphLayer->Outline().Changed();
}

std::string TTransformFeatureEffectsRandomMovePoints::ToFullString() const {
  switch (fMoveType) {
    case 1: return ScriptFormat("%s on curve (%d, %d)", {Caption(), fMaxHorizontal, fMaxVertical});
    case 2: return ScriptFormat("%s off curve (%d, %d)", {Caption(), fMaxHorizontal, fMaxVertical});
    default: return ScriptFormat("%s all (%d, %d)", {Caption(), fMaxHorizontal, fMaxVertical});
  }
}

std::string TTransformFeatureEffectsRandomMovePoints::AddToXMLString(std::string aXMLString) const {
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "MoveType", fMoveType);
  aXMLString = AddScriptIntProperty(std::move(aXMLString), "MaxHorizontal", fMaxHorizontal);
  return AddScriptIntProperty(std::move(aXMLString), "MaxVertical", fMaxVertical);
}

// --- glyph steps

void TTransformFeatureGlyphText::ReadXMLProperty(const pugi::xml_node& aNode) {
  // The element names come from the step, so one class serves several kinds of step. A null
  // fFlagName means the step has no flag, and it must be tested before the comparison, which
  // cannot take a null name.
  if (IsScriptProperty(aNode, fTextName)) fText = ReadXMLScriptText(aNode);
  else if (fFlagName && IsScriptProperty(aNode, fFlagName)) fFlag = ReadXMLBool(aNode);
  else RaiseUnknownProperty(aNode);
}

std::string TTransformFeatureGlyphText::AddToXMLString(std::string aXMLString) const {
  // EncodeScriptText here is the counterpart of ReadXMLScriptText in ReadXMLProperty; changing one
  // without the other would break the round trip of code-point and glyph-name lists.
  aXMLString = AddScriptProperty(std::move(aXMLString), fTextName, EncodeScriptText(fText));
  if (!fFlagName) return aXMLString;
  return AddScriptBoolProperty(std::move(aXMLString), fFlagName, fFlag);
}

// Turns the stored number into the enumeration without changing the field. With 9 this gives
// ccCompositeData, while the summary shows the bare caption and the file keeps the 9.
TCompleteCompositesAction TTransformFeatureGlyphCompleteComposites::Mechanism() const {
  return fMechanism >= 0 && fMechanism <= static_cast<int32_t>(TCompleteCompositesAction::ccCompositeData)
             ? static_cast<TCompleteCompositesAction>(fMechanism)
             : TCompleteCompositesAction::ccCompositeData;
}

void TTransformFeatureGlyphCompleteComposites::ReadXMLProperty(const pugi::xml_node& aNode) {
  if (IsScriptProperty(aNode, "Mechanism")) fMechanism = ReadXMLInteger(aNode);
  else RaiseUnknownProperty(aNode);
}

std::string TTransformFeatureGlyphCompleteComposites::ToFullString() const {
  switch (fMechanism) {
    case 0: return Caption() + " - Auto";
    case 1: return Caption() + " - Anchor Based";
    case 2: return Caption() + " - Anchor Based Reposition";
    case 3: return Caption() + " - Composite Data";
    default: return Caption();
  }
}

std::string TTransformFeatureGlyphCompleteComposites::AddToXMLString(std::string aXMLString) const {
  return AddScriptIntProperty(std::move(aXMLString), "Mechanism", fMechanism);
}

// --- comments

void TTransformFeatureOtherComments::ReadXMLProperty(const pugi::xml_node& aNode) {
  // Read without DecodeScriptText, because the content is saved with XML entities, which the
  // parser has already resolved. A "%lt;" typed in a comment therefore stays as typed.
  if (IsScriptProperty(aNode, "Content")) fContent = ReadXMLNodeText(aNode);
  else RaiseUnknownProperty(aNode);
}

std::string TTransformFeatureOtherComments::ToFullString() const {
  std::string text = TrimText(fContent);
  // Line breaks become single spaces, so the summary stays on one line. This comes before the cut
  // to 40 characters, where a break then counts as one character and cannot be split.
  for (size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos + 1))
    text.replace(pos, 2, " ");
  return Caption() + " - " + FirstCharacters(text, 40);
}

std::string TTransformFeatureOtherComments::AddToXMLString(std::string aXMLString) const {
  return AddScriptProperty(std::move(aXMLString), "Content", EscapeXMLText(fContent));
}

}  // namespace vf
