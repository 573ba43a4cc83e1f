// The intermediate model of the GLIF reader: one outline record per glyph of
// a layer, holding its contours and components as read, so that the font's
// outlines are built in dependency order (a component only after the glyph it
// refers to is complete) and the curve kind of line-only contours follows the
// first glyph with curves.
//
// Work: reading costs one small record per point; building visits every
// record once in the order the passes of the format's description give
// (a record is built in the first pass that finds every glyph it refers to
// built), computed in one sweep over the dependency graph rather than by
// repeated passes, so a long chain of components costs no more than its
// length. Records in a cycle of components, or waiting on one, stay unbuilt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"

namespace vf {

class TFontContainer;
class TOutlineElements;
class TUFOGlyphOutline;
class TUFOGlyphOutlines;

enum class UFOPointType : uint8_t { ufo_pt_move, ufo_pt_line, ufo_pt_offcurve, ufo_pt_curve, ufo_pt_qcurve };

// Curve kinds as bits: quadratic, cubic.
using TUFOBezierCurves = uint8_t;
constexpr TUFOBezierCurves kUFOQuadratic = 1, kUFOCubic = 2;

struct TUFOPoint {
  double x = 0, y = 0;
  UFOPointType tp = UFOPointType::ufo_pt_offcurve;
  bool smooth = false;
  std::string name;
};

class TUFOPointList : public std::vector<TUFOPoint> {
public:
  // The off-curve points right before aIndex, walking backwards cyclically.
  int32_t OffCurveSequenceBefore(int32_t aIndex) const;
};

class TUFOGlyphPart : public TObjectEx {
public:
  explicit TUFOGlyphPart(TUFOGlyphOutlines& aRoot) : Root(aRoot) {}
  TUFOGlyphOutlines& Root;
  TUFOBezierCurves fBezierCurves = 0;

  // Adds the part to the glyph's default-master layer (its mask in the
  // background pass).
  virtual void AddToGlyph(int32_t aGlyphIndex) = 0;
  virtual void AddToElements(TOutlineElements& aElements) = 0;
  virtual void Prepare() = 0;
  virtual bool IsReady() const = 0;
};

class TUFOGlyphContour : public TUFOGlyphPart {
public:
  using TUFOGlyphPart::TUFOGlyphPart;
  std::string ClassName() const override { return "TUFOGlyphContour"; }
  TUFOPointList fPoints;
  TUFOPoint& AddPoint() { return fPoints.emplace_back(); }

  void AddToGlyph(int32_t aGlyphIndex) override;
  void AddToElements(TOutlineElements& aElements) override;
  void Prepare() override;
  bool IsReady() const override { return true; }
};

class TUFOGlyphComponent : public TUFOGlyphPart {
public:
  using TUFOGlyphPart::TUFOGlyphPart;
  std::string ClassName() const override { return "TUFOGlyphComponent"; }
  TUFOGlyphOutline* GlyphOutline = nullptr;  // the referenced glyph's record, not owned
  double xScale = 1, yScale = 1, xyScale = 0, yxScale = 0, xOffset = 0, yOffset = 0;

  void AddToGlyph(int32_t aGlyphIndex) override;
  void AddToElements(TOutlineElements& aElements) override;
  void Prepare() override {}
  bool IsReady() const override;
};

// One glyph's parts, in file order.
class TUFOGlyphOutline : public TObjectEx {
public:
  explicit TUFOGlyphOutline(TUFOGlyphOutlines& aParent) : Parent(aParent) {}
  std::string ClassName() const override { return "TUFOGlyphOutline"; }
  TUFOGlyphOutlines& Parent;
  std::vector<std::unique_ptr<TUFOGlyphPart>> fParts;
  int32_t fGlyphIndex = -1;
  int32_t fRecordIndex = 0;  // the record's position in its list
  TUFOBezierCurves fBezierCurves = 0;
  bool Processed = false;
  int32_t AdvanceWidth = 0, AdvanceHeight = 0;

  TUFOGlyphComponent& AddComponent();
  TUFOGlyphContour& AddContour();
  // Appends every part to aElements in file order.
  void AddToContours(TOutlineElements& aElements);
  void PreProcess();
  bool TryProcessing();
};

class TUFOGlyphOutlines : public TObjectEx {
public:
  explicit TUFOGlyphOutlines(TFontContainer& aFontContainer) : fFontContainer(aFontContainer) {}
  std::string ClassName() const override { return "TUFOGlyphOutlines"; }

  TFontContainer& fFontContainer;
  std::vector<std::unique_ptr<TUFOGlyphOutline>> fItems;
  bool fBezierCurveIsKnown = false;
  TBezierCurve fPreferredBezierCurve = TBezierCurve::bcCubicCFF;
  bool fIsBackground = false;

  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TUFOGlyphOutline& operator[](int32_t aIndex) const { return *fItems[static_cast<size_t>(aIndex)]; }
  void Clear();
  // Appends aCount new records.
  void Init(int32_t aCount);
  // The first record with a target glyph of that name; -1 when none.
  int32_t IndexByName(const std::string& aName);
  // The parts' curve kinds, then the preferred curve unless it was set.
  void PreProcess();
  // Builds every record whose components can be resolved, in pass order;
  // the number built. An error leaves Building() at the record it met.
  int32_t ProcessOutlines();
  int32_t Building() const { return fBuilding; }
  // The font anchor of a GLIF anchor or of a GLIF 1 one-point contour; the
  // names entry and exit stand for the cursive entry and exit anchors.
  void ImportAnchor(int32_t aGlyphIndex, const std::string& aName, double aX, double aY);
  void SetPreferredBezierCurve(TBezierCurve aValue) {
    fPreferredBezierCurve = aValue;
    fBezierCurveIsKnown = true;
  }

private:
  std::vector<std::pair<std::string, int32_t>> fNameIndex;  // sorted by name, first record per name
  bool fNameIndexValid = false;
  int32_t fBuilding = -1;
};

}  // namespace vf
