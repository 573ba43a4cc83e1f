// Small fonts and outlines drawn into a glyph's default-master layer, for the
// tests of font-wide measurements.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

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

// A font at 1000 units per em with a default master and its named instance
// and no glyphs yet, held in an update bracket while it lives.
struct TBareFont {
  TBareFont() {
    Font.GlobalMetrics().fUnitsPerEm = 1000;
    TFontMaster& master = Font.FontMasters().AddDefault();
    Font.VarInstances().ForceInstance(master.Coordinates());
    Font.BeginUpdate();
  }
  ~TBareFont() { Font.EndUpdate(false); }
  TGlyphContainer& Glyph(const std::string& aName, int32_t aAdvanceWidth, int32_t aCodepoint = -1) {
    TGlyphContainer& g = *Font.AddGlyph();
    g.SetName(aName);
    g.DefaultMetrics()->InitAW(aAdvanceWidth);
    if (aCodepoint >= 0) Font.AddCharacter(aCodepoint, g.GetGlyphIndex());
    return g;
  }
  TFontContainer Font;
};

}  // namespace vf::test
