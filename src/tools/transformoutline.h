// The script steps that change outline geometry: position, move, rotate,
// scale, mirror, skew, on/off curve, optimize, contour direction, rounding,
// joining overlapping contours and decomposing components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "tools/transformfeatures.h"

namespace vf {

// The base of the steps that turn about a pivot (rotate, scale, skew).
// AroundType: 0 the centre of the bearings (the middle of the advance, and
// halfway between the clipping ascent and descent), 1 the AroundCorner point
// of the ink box, 2 the fixed point (AroundXPos, AroundYPos), 3 (scale only)
// each contour about the AroundCorner point of its own box.
class TTransformFeatureAround : public TBaseTransformFeature {
public:
  int32_t AroundType() const { return fAroundType; }
  TCornerKind AroundCorner() const { return fAroundCorner; }
  int32_t AroundXPos() const { return fAroundXPos; }
  int32_t AroundYPos() const { return fAroundYPos; }
  void SetAroundType(int32_t aValue) { fAroundType = aValue; }
  void SetAroundCorner(TCornerKind aValue) { fAroundCorner = aValue; }
  void SetAroundXPos(int32_t aValue) { fAroundXPos = aValue; }
  void SetAroundYPos(int32_t aValue) { fAroundYPos = aValue; }
  // The fixed point, rounded to whole units.
  void SetAroundPoint(const TCoordinatePoint& aPoint);
  std::string AroundString() const;

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  std::string AddToXMLString(std::string aXMLString) const override;

protected:
  using TBaseTransformFeature::TBaseTransformFeature;
  // Reads the four around properties; false for other names.
  bool ReadAroundProperty(const pugi::xml_node& aNode);
  // The pivot of the layer being processed for types 0 to 2; for other
  // types the middle of the ink box.
  TCoordinatePoint Pivot() const;

  int32_t fAroundYPos = 0;
  int32_t fAroundXPos = 0;
  TCornerKind fAroundCorner = TCornerKind::ckLeftTop;
  int32_t fAroundType = 0;
};

// The base of the steps without parameters.
class TTransformFeatureNoSettings : public TBaseTransformFeature {
public:
  void ReadXMLProperty(const pugi::xml_node& aNode) override { RaiseUnknownProperty(aNode); }
  std::string AddToXMLString(std::string aXMLString) const override { return aXMLString; }
  std::string ToFullString() const override { return Caption(); }
  std::string GetName() const override { return std::string(GetFeatureElementName(fFeature)); }

protected:
  using TBaseTransformFeature::TBaseTransformFeature;
};

class TTransformFeatureOutlinePosition : public TBaseTransformFeature {
public:
  TTransformFeatureOutlinePosition() : TBaseTransformFeature(TFeature::fOutlinePosition) {}
  int32_t Vertical() const { return fVertical; }
  int32_t Horizontal() const { return fHorizontal; }
  TCornerKind AroundCorner() const { return fAroundCorner; }
  int32_t Coverage() const { return fCoverage; }
  void SetVertical(int32_t aValue) { fVertical = aValue; }
  void SetHorizontal(int32_t aValue) { fHorizontal = aValue; }
  void SetAroundCorner(TCornerKind aValue) { fAroundCorner = aValue; }
  void SetCoverage(int32_t aValue) { fCoverage = aValue; }
  TCoverageKind CoverageKind() const;
  std::string AroundString() const;

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OutlinePosition"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  int32_t fVertical = 0;
  int32_t fHorizontal = 0;
  TCornerKind fAroundCorner = TCornerKind::ckLeftTop;
  int32_t fCoverage = 0;
};

class TTransformFeatureOutlineMove : public TBaseTransformFeature {
public:
  TTransformFeatureOutlineMove() : TBaseTransformFeature(TFeature::fOutlineMove) {}
  int32_t Vertical() const { return fVertical; }
  int32_t Horizontal() const { return fHorizontal; }
  void SetVertical(int32_t aValue) { fVertical = aValue; }
  void SetHorizontal(int32_t aValue) { fHorizontal = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OutlineMove"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  int32_t fVertical = 0;
  int32_t fHorizontal = 0;
};

// Angle holds the negated angle the user typed: a positive typed angle turns
// counter-clockwise. Components and anchors stay where they are.
class TTransformFeatureOutlineRotate : public TTransformFeatureAround {
public:
  TTransformFeatureOutlineRotate() : TTransformFeatureAround(TFeature::fOutlineRotate) {}
  double Angle() const { return fAngle; }
  void SetAngle(double aValue) { fAngle = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OutlineRotate"; }
  std::string AddToXMLString(std::string aXMLString) const override;
  // The matrix of the layer being processed.
  TCM Matrix() const;

private:
  double fAngle = 10.0;
};

// Scales by percentages; the bearings are kept, or scaled with the outline.
// The font controller's font conversion uses it directly, through the
// all-layers Perform.
class TTransformFeatureOutlineScale : public TTransformFeatureAround {
public:
  TTransformFeatureOutlineScale() : TTransformFeatureAround(TFeature::fOutlineScale) {}
  double Vertical() const { return fVertical; }
  double Horizontal() const { return fHorizontal; }
  bool PreserveBearings() const { return fPreserveBearings; }
  void SetVertical(double aPercent) { fVertical = aPercent; }
  void SetHorizontal(double aPercent) { fHorizontal = aPercent; }
  void SetPreserveBearings(bool aValue) { fPreserveBearings = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OutlineScale"; }
  std::string AddToXMLString(std::string aXMLString) const override;

protected:
  double fVertical = 100.0;
  double fHorizontal = 100.0;
  bool fPreserveBearings = false;
};

class TTransformFeatureOutlineMirror : public TBaseTransformFeature {
public:
  TTransformFeatureOutlineMirror() : TBaseTransformFeature(TFeature::fOutlineMirror) {}
  bool Vertical() const { return fVertical; }
  bool Horizontal() const { return fHorizontal; }
  bool PreserveBearings() const { return fPreserveBearings; }
  void SetVertical(bool aValue) { fVertical = aValue; }
  void SetHorizontal(bool aValue) { fHorizontal = aValue; }
  void SetPreserveBearings(bool aValue) { fPreserveBearings = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OutlineMirror"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  bool fVertical = false;
  bool fHorizontal = true;
  bool fPreserveBearings = false;
};

// Angles in degrees. The setters bring an angle above 180 down by 360 and
// limit it to -75..75; applying limits to -80..80; the reader stores values
// as they are.
class TTransformFeatureOutlineSkew : public TTransformFeatureAround {
public:
  TTransformFeatureOutlineSkew() : TTransformFeatureAround(TFeature::fOutlineSkew) {}
  double Vertical() const { return fVertical; }
  double Horizontal() const { return fHorizontal; }
  void SetVertical(double aValue);
  void SetHorizontal(double aValue);

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OutlineSkew"; }
  std::string AddToXMLString(std::string aXMLString) const override;
  // The matrix of the layer being processed.
  TCM Matrix() const;

private:
  double fVertical = 0.0;
  double fHorizontal = 20.0;
};

class TTransformFeatureOutlineOnOffCurve : public TBaseTransformFeature {
public:
  TTransformFeatureOutlineOnOffCurve() : TBaseTransformFeature(TFeature::fOutlineOnOffCurve) {}
  bool OnCurve() const { return fOnCurve; }
  void SetOnCurve(bool aValue) { fOnCurve = aValue; }

  void ReadXMLProperty(const pugi::xml_node& aNode) override;
  void ApplyToLayer() override;
  std::string ToFullString() const override;
  std::string GetName() const override { return "OutlineOnOffCurve"; }
  std::string AddToXMLString(std::string aXMLString) const override;

private:
  bool fOnCurve = false;
};

class TTransformFeatureOutlineOptimize : public TTransformFeatureNoSettings {
public:
  TTransformFeatureOutlineOptimize() : TTransformFeatureNoSettings(TFeature::fOutlineOptimize) {}
  void ApplyToLayer() override;
};

class TTransformFeatureOutlineFixContourDirection : public TTransformFeatureNoSettings {
public:
  TTransformFeatureOutlineFixContourDirection() : TTransformFeatureNoSettings(TFeature::fOutlineFixContourDirection) {}
  void ApplyToLayer() override;
};

class TTransformFeatureOutlineRound : public TTransformFeatureNoSettings {
public:
  TTransformFeatureOutlineRound() : TTransformFeatureNoSettings(TFeature::fOutlineRound) {}
  void ApplyToLayer() override;
};

// Unites the layer's contours; a union that fails or times out leaves the
// layer as it was, without a message.
class TTransformFeatureOutlineJoinContours : public TTransformFeatureNoSettings {
public:
  TTransformFeatureOutlineJoinContours() : TTransformFeatureNoSettings(TFeature::fOutlineJoinContours) {}
  void ApplyToLayer() override;
};

class TTransformFeatureGlyphDecomposeComposites : public TTransformFeatureNoSettings {
public:
  TTransformFeatureGlyphDecomposeComposites() : TTransformFeatureNoSettings(TFeature::fGlyphDecomposeComposites) {}
  void ApplyToLayer() override;
};

}  // namespace vf
