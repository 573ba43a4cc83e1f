// Small outlines drawn into a glyph's default-master layer, for the tests of
// font-wide measurements.
#pragma once

#include <initializer_list>
#include <utility>

#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf::test {

// A closed contour through the points, all on the curve.
inline void AddPolygon(TGlyphContainer& aGlyph, std::initializer_list<std::pair<double, double>> aPoints) {
  TOutlineBase& outline = aGlyph.Layers().DefaultMaster()->Outline();
  TContour& c = outline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (const auto& [x, y] : aPoints) c.AddNewPointDouble(x, y, true);
}

inline void AddBox(TGlyphContainer& aGlyph, double aLeft, double aBottom, double aRight, double aTop) {
  AddPolygon(aGlyph, {{aLeft, aBottom}, {aLeft, aTop}, {aRight, aTop}, {aRight, aBottom}});
}

}  // namespace vf::test
