// The script steps that change a layer's metrics (width, bearings,
// centring) or apply an effect (italic, bold, thin, hollow, inverse, random
// point movement), and the steps that only carry parameters for the
// transformation worker: the range overrides, inserting glyphs or
// characters, completing composites and comments.
//
// LSB, RSB and AW below are the layer's bearings and advance width rounded
// to whole units.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "tools/transformoutline.h"

namespace vf {

// WidthType: 0 fixed value, 1 increase by, 2 decrease by, 3 percentage.
// Adjust: where the change goes: 0 both sides, 1 the left side, 2 the
// right side. A negative width becomes 0; other types leave the layer.
class TTransformFeatureMetricsWidth : public TBaseTransformFeature {
public:
  TTransformFeatureMetricsWidth() : TBaseTransformFeature(TFeature::fMetricsWidth) {}
  double Width() const { return fWidth; }
  int32_t Adjust() const { return fAdjust; }
  int32_t WidthType() const { return fWidthType; }
  void SetWidth(double aValue) { fWidth = aValue; }
  void SetAdjust(int32_t aValue) { fAdjust = aValue; }
  void SetWidthType(int32_t aValue) { fWidthType = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "MetricsWidth"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  double fWidth = 1500.0;
  int32_t fAdjust = 0;
  int32_t fWidthType = 0;
};

// Per side, by its type: 0 set to the value, 1 increase by it, 2 decrease by
// it, 3 do nothing, 4 the value as a percentage; other types leave the side.
class TTransformFeatureMetricsBearings : public TBaseTransformFeature {
public:
  TTransformFeatureMetricsBearings() : TBaseTransformFeature(TFeature::fMetricsBearings) {}
  int32_t LeftSideValue() const { return fLeftSideValue; }
  int32_t RightSideType() const { return fRightSideType; }
  int32_t LeftSideType() const { return fLeftSideType; }
  int32_t RightSideValue() const { return fRightSideValue; }
  void SetLeftSideValue(int32_t aValue) { fLeftSideValue = aValue; }
  void SetRightSideType(int32_t aValue) { fRightSideType = aValue; }
  void SetLeftSideType(int32_t aValue) { fLeftSideType = aValue; }
  void SetRightSideValue(int32_t aValue) { fRightSideValue = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "MetricsBearings"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  int32_t fLeftSideValue = 0;
  int32_t fRightSideType = 0;
  int32_t fLeftSideType = 0;
  int32_t fRightSideValue = 0;
};

// Shares the two bearings out evenly, the left one rounded toward zero.
class TTransformFeatureMetricsCenterGlyph : public TTransformFeatureNoSettings {
public:
  TTransformFeatureMetricsCenterGlyph() : TTransformFeatureNoSettings(TFeature::fMetricsCenterGlyph) {}
  void ApplyToLayer() override;
};

// Read, kept and written, but changes nothing; the dialog does not offer it.
class TTransformFeatureMetricsLeftSideBearing : public TTransformFeatureNoSettings {
public:
  TTransformFeatureMetricsLeftSideBearing() : TTransformFeatureNoSettings(TFeature::fMetricsLeftSideBearing) {}
};

// Slants the layer (paths, components and anchors) about half the cap height
// of its master. Angle holds the negated angle the user typed: the default
// 12 leans to the right. UpdateMetrics is acted on by the worker, which
// sets the font's italic angle, caret slope and style names after the run.
class TTransformFeatureEffectsItalic : public TBaseTransformFeature {
public:
  TTransformFeatureEffectsItalic() : TBaseTransformFeature(TFeature::fEffectsItalic) {}
  bool PreserveBearings() const { return fPreserveBearings; }
  bool UpdateMetrics() const { return fUpdateMetrics; }
  double Angle() const { return fAngle; }
  void SetPreserveBearings(bool aValue) { fPreserveBearings = aValue; }
  void SetUpdateMetrics(bool aValue) { fUpdateMetrics = aValue; }
  void SetAngle(double aValue) { fAngle = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "EffectsItalic"; }
  std::string AddToXMLString(std::string aXMLString) const override;
  // The matrix of the layer being processed.
  TCM Matrix() const;

private:
  bool fPreserveBearings = false;
  bool fUpdateMetrics = false;
  double fAngle = 12.0;
};

// The base of bold, thin and hollow: sizes in font units.
class TTransformFeatureEffectsThickness : public TBaseTransformFeature {
public:
  int32_t Vertical() const { return fVertical; }
  int32_t Horizontal() const { return fHorizontal; }
  bool PreserveBearings() const { return fPreserveBearings; }
  void SetVertical(int32_t aValue) { fVertical = aValue; }
  void SetHorizontal(int32_t aValue) { fHorizontal = aValue; }
  void SetPreserveBearings(bool aValue) { fPreserveBearings = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  std::string ToFullString() const override;
  std::string GetName() const override { return std::string(GetFeatureElementName(fFeature)); }
  std::string AddToXMLString(std::string aXMLString) const override;

protected:
  TTransformFeatureEffectsThickness(TFeature aFeature, int32_t aHorizontal, int32_t aVertical)
      : TBaseTransformFeature(aFeature), fVertical(aVertical), fHorizontal(aHorizontal) {}
  // The property names of the thickness; false for other names.
  bool ReadThicknessProperty(const pugi::xml_node& aNode);
  // Runs aChange, then puts the bearings back when asked to.
  template <class F>
  void KeepingBearings(F aChange);

  int32_t fVertical;
  int32_t fHorizontal;
  bool fPreserveBearings = false;
};

// Grows the outline. Its UpdateMetrics is kept, saved and shown but changes
// nothing.
class TTransformFeatureEffectsBold : public TTransformFeatureEffectsThickness {
public:
  TTransformFeatureEffectsBold() : TTransformFeatureEffectsThickness(TFeature::fEffectsBold, 25, 20) {}
  bool UpdateMetrics() const { return fUpdateMetrics; }
  void SetUpdateMetrics(bool aValue) { fUpdateMetrics = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  bool fUpdateMetrics = false;
};

// Shrinks the outline.
class TTransformFeatureEffectsThin : public TTransformFeatureEffectsThickness {
public:
  TTransformFeatureEffectsThin() : TTransformFeatureEffectsThickness(TFeature::fEffectsThin, 10, 10) {}
  void ApplyToLayer() override;
};

// Every path becomes an outline of itself, the sizes wide.
class TTransformFeatureEffectsHollow : public TTransformFeatureEffectsThickness {
public:
  TTransformFeatureEffectsHollow() : TTransformFeatureEffectsThickness(TFeature::fEffectsHollow, 30, 30) {}
  void ApplyToLayer() override;
};

// Reverses every path and adds a box 2 units beyond the advance on either
// side, from the clipping descent to the clipping ascent.
class TTransformFeatureEffectsInverse : public TTransformFeatureNoSettings {
public:
  TTransformFeatureEffectsInverse() : TTransformFeatureNoSettings(TFeature::fEffectsInverse) {}
  void ApplyToLayer() override;
};

// Moves points of the paths by a random amount, less than half the maximum
// either way. MoveType: 0 all points, 1 on-curve points, 2 off-curve points.
// Each step has its own generator, seeded at random; SetRandomSeed makes
// runs repeatable.
class TTransformFeatureEffectsRandomMovePoints : public TBaseTransformFeature {
public:
  TTransformFeatureEffectsRandomMovePoints();
  int32_t MaxVertical() const { return fMaxVertical; }
  int32_t MoveType() const { return fMoveType; }
  int32_t MaxHorizontal() const { return fMaxHorizontal; }
  void SetMaxVertical(int32_t aValue) { fMaxVertical = aValue; }
  void SetMoveType(int32_t aValue) { fMoveType = aValue; }
  void SetMaxHorizontal(int32_t aValue) { fMaxHorizontal = aValue; }
  void SetRandomSeed(uint32_t aSeed) { fRandom.seed(aSeed); }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "EffectsRandomMovePoints"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  // A whole number from 0 to below aMaximum; 0 for a maximum of 0 or less.
  int32_t RandomBelow(int32_t aMaximum);

  int32_t fMaxVertical = 100;
  int32_t fMoveType = 0;
  int32_t fMaxHorizontal = 100;
  std::mt19937 fRandom;
};

// Read, kept and written, but changes nothing; the dialog does not offer it.
class TTransformFeatureEffectsRandomOnOffCurve : public TTransformFeatureNoSettings {
public:
  TTransformFeatureEffectsRandomOnOffCurve() : TTransformFeatureNoSettings(TFeature::fEffectsRandomOnOffCurve) {}
};

// The base of the steps holding a character or glyph-name text (the
// property aTextName, written in the script text encoding) and perhaps a
// flag (the property aFlagName).
class TTransformFeatureGlyphText : public TBaseTransformFeature {
public:
  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  std::string ToFullString() const override { return Caption() + " " + fText; }
  std::string GetName() const override { return std::string(GetFeatureElementName(fFeature)); }
  std::string AddToXMLString(std::string aXMLString) const override;

protected:
  TTransformFeatureGlyphText(TFeature aFeature, const char* aTextName, const char* aFlagName = nullptr,
                             bool aFlag = false)
      : TBaseTransformFeature(aFeature), fFlag(aFlag), fTextName(aTextName), fFlagName(aFlagName) {}

  std::string fText;
  bool fFlag;

private:
  const char* fTextName;
  const char* fFlagName;
};

// The glyphs mapped to the code points of Characters (a character selection
// text) become the range of the following steps.
class TTransformFeatureGlyphOverrideRangeByCodepoints : public TTransformFeatureGlyphText {
public:
  TTransformFeatureGlyphOverrideRangeByCodepoints()
      : TTransformFeatureGlyphText(TFeature::fGlyphOverrideRangeByCodepoints, "Characters") {}
  const std::string& Characters() const { return fText; }
  void SetCharacters(const std::string& aValue) { fText = aValue; }
};

// The glyphs named in GlyphNames (separated by blanks, commas or line
// breaks; ranges allowed) become the range of the following steps.
class TTransformFeatureGlyphOverrideRangeByGlyphNames : public TTransformFeatureGlyphText {
public:
  TTransformFeatureGlyphOverrideRangeByGlyphNames()
      : TTransformFeatureGlyphText(TFeature::fGlyphOverrideRangeByGlyphNames, "GlyphNames") {}
  const std::string& GlyphNames() const { return fText; }
  void SetGlyphNames(const std::string& aValue) { fText = aValue; }
};

// Appends a glyph per definition of GlyphNames (one or more per line) that
// names no glyph of the font; with Ranges, "first-last" is expanded. The new
// glyphs become the range of the following steps.
class TTransformFeatureGlyphInsertGlyphs : public TTransformFeatureGlyphText {
public:
  TTransformFeatureGlyphInsertGlyphs()
      : TTransformFeatureGlyphText(TFeature::fGlyphInsertGlyphs, "GlyphNames", "Ranges", true) {}
  const std::string& GlyphNames() const { return fText; }
  bool Ranges() const { return fFlag; }
  void SetGlyphNames(const std::string& aValue) { fText = aValue; }
  void SetRanges(bool aValue) { fFlag = aValue; }
};

// Appends a glyph for each code point of Characters that no glyph is mapped
// to; with OverrideRange the new glyphs become the range of the following
// steps.
class TTransformFeatureGlyphInsertCharacters : public TTransformFeatureGlyphText {
public:
  TTransformFeatureGlyphInsertCharacters()
      : TTransformFeatureGlyphText(TFeature::fGlyphInsertCharacters, "Characters", "OverrideRange", false) {}
  const std::string& Characters() const { return fText; }
  bool OverrideRange() const { return fFlag; }
  void SetCharacters(const std::string& aValue) { fText = aValue; }
  void SetOverrideRange(bool aValue) { fFlag = aValue; }
};

// Completes the composite glyphs of the range with the mechanism chosen.
class TTransformFeatureGlyphCompleteComposites : public TBaseTransformFeature {
public:
  TTransformFeatureGlyphCompleteComposites() : TBaseTransformFeature(TFeature::fGlyphCompleteComposites) {}
  // The stored number; Mechanism() maps numbers outside the enumeration to
  // ccCompositeData.
  int32_t MechanismValue() const { return fMechanism; }
  TCompleteCompositesAction Mechanism() const;
  void SetMechanism(TCompleteCompositesAction aValue) { fMechanism = static_cast<int32_t>(aValue); }
  void SetMechanismValue(int32_t aValue) { fMechanism = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "GlyphCompleteComposites"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  int32_t fMechanism = static_cast<int32_t>(TCompleteCompositesAction::ccCompositeData);
};

// A note in the script; changes nothing.
class TTransformFeatureOtherComments : public TBaseTransformFeature {
public:
  static constexpr const char* kDefaultContent =
      "Add comments here. You can use it to add a description, hints or other valuable information about the use "
      "of the script.";
  TTransformFeatureOtherComments() : TBaseTransformFeature(TFeature::fOtherComments) {}
  const std::string& Content() const { return fContent; }
  void SetContent(const std::string& aValue) { fContent = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OtherComments"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  std::string fContent = kDefaultContent;
};

}  // namespace vf
