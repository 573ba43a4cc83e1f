/*
 * Reads the judged glyphs from the text fixture in one pass: the first word of a line picks what
 * its other words fill. Contour and point lines go to the glyph begun last, so a glyph line must
 * come before them.
 */
#include "glyphfixture.h"

#include <fstream>
#include <sstream>

#include "support/fixtures.h"

namespace vf::test {

std::vector<TJudgedGlyph> LoadJudgedGlyphs() {
  std::vector<TJudgedGlyph> glyphs;
  std::ifstream f(FixturePath("geometry_pointinside.txt"));
  std::string line, word;
  while (std::getline(f, line)) {
    std::istringstream w(line);
    w >> word;
    if (word == "glyph") {
      glyphs.emplace_back();
      w >> glyphs.back().Name;
    } else if (word == "contour") {
      auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
      std::string x, y;
      while (w >> x >> y) {
        // A trailing 'o' marks an off-curve point and is cut off before parsing: "120o" gives 120,
        // off.
        const bool on = y.back() != 'o';
        c->AddNewPointDouble(std::stod(x), std::stod(on ? y : y.substr(0, y.size() - 1)), on);
      }
      glyphs.back().Contours.push_back(std::move(c));
    } else if (word == "point") {
      TJudgedPoint p;
      int evenOdd, nonZero;
      std::string bits;
      w >> p.Point.X >> p.Point.Y >> evenOdd >> nonZero >> bits;
      p.EvenOdd = evenOdd;
      p.NonZero = nonZero;
      for (char b : bits) p.InsideContour.push_back(b == '1');
      glyphs.back().Points.push_back(p);
    }
  }
  return glyphs;
}

}  // namespace vf::test
