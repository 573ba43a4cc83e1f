// A two-master glyph with a component and a mask, shared by the glyph layer
// tests.
#pragma once

#include "testlayers.h"

namespace vf::test {

inline void AddTriangle(TOutlineBase& aOutline, double aShift) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  c.AddNewPointDouble(0 + aShift, 0, true);
  c.AddNewPointDouble(300 + aShift, 0, true);
  c.AddNewPointDouble(150 + aShift, 500.5, false);
  c.AddNewPointDouble(150 + aShift, 600, true);
}

// A font with glyphs "base" and "acute"; "acute" has a regular and a bold
// layer, each a triangle and a component of "base"; bold also a mask.
struct TwoMasters {
  TLayerFont font;
  TLayerTestGlyph* base = font.Add("base");
  TLayerTestGlyph* acute = font.Add("acute");
  TFontMaster& bold = font.fDesign.AddBold();
  TwoMasters() {
    base->fLayers.AddMaster(font.fDesign.DefaultMaster());
    AddTriangle(base->fLayers[0].Outline(), 0);
    for (double shift : {0.0, 40.0}) {
      TGlyphLayerMaster& l = acute->fLayers.AddMaster(shift == 0 ? font.fDesign.DefaultMaster() : &bold);
      AddTriangle(l.Outline(), shift);
      l.Outline().AddGlyphMember(base);
      l.Metrics().InitAW(600 + shift);
    }
    AddTriangle(acute->fLayers[1].Mask().Outline(), 7);
    acute->fLayers[1].TagObject().SetTagColor(0xFF00FF00);
  }
};

}  // namespace vf::test
