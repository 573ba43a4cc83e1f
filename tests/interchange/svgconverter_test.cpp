// The SVG reader of the outline import: path data (implicit repetition,
// number splitting, quadratics, arcs), shapes, transforms, placement by
// viewBox, height and the clipboard element, use from defs, the nesting
// limit, and the refusals of bad documents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "interchange/programinterchangeformats.h"
#include "interchange/svgconverter.h"
#include "support/fixtures.h"
#include "svgtesthelpers.h"

namespace vf {
namespace {

using test::ContoursText;

std::string Svg(const std::string& aBody, const std::string& aRootAttributes = {}) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + aRootAttributes + ">" + aBody + "</svg>";
}

std::string PathSvg(const std::string& aData) { return Svg("<path d=\"" + aData + "\"/>"); }

std::string Converted(const std::string& aDocument) {
  TSVGDocumentConverter converter;
  converter.LoadFromText(aDocument, "test.svg");
  return ContoursText(converter.fContours);
}

TEST(SVGConverter, PathDataReadsAsTheStandardDescribes) {
  const struct {
    const char* Data;
    const char* Contours;
  } cases[] = {
      // The closing point that repeats the start goes.
      {"M 0 0 L 10 0 L 10 10 L 0 0 Z", "[0,0 10,0 10,10]"},
      // Implicit line-to after a move, absolute and relative.
      {"M0,0 10,0 10,10z", "[0,0 10,0 10,10]"},
      {"m0 0 10 0 0 10z", "[0,0 10,0 10,10]"},
      // Numbers split at a minus and at a second point; an exponent is one number.
      {"M10-5L20-5", "[10,-5 20,-5]"},
      {"M1.5.5", "[1.5,0.5]"},
      {"M1e-5 0L1e1 2", "[0,0 10,2]"},
      // Upper-case E and a plus sign end the path data; what came before stays.
      {"M 0 0 L 10 1E5 L 20 20", "[0,0 10,1]"},
      {"M 0 0 L 10 10 +5 L 20 20", "[0,0 10,10]"},
      // H repeats over blank-separated numbers only.
      {"M 0 0 H 10 20", "[0,0 10,0 20,0]"},
      {"M 0 0 H 10,20", "[0,0 10,0]"},
      {"M 5 5 v 10 h -5", "[5,5 5,15 0,15]"},
      // Quadratics become the equal cubic; T reflects the previous control.
      {"M 0 0 Q 10 20 30 0", "[0,0 ~6.67,13.33 ~16.67,13.33 30,0]"},
      {"M 0 0 Q 10 20 30 0 T 60 0", "[0,0 ~6.67,13.33 ~16.67,13.33 30,0 ~43.33,-13.33 ~53.33,-13.33 60,0]"},
      {"M 0 0 T 30 0", "[0,0 ~0,0 ~10,0 30,0]"},
      // S reflects the second control of the curve before, also when repeated.
      {"M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "[0,0 ~0,10 ~10,10 10,0 ~10,-10 ~20,-10 20,0]"},
      {"M 0 0 C 0 10 10 10 10 0 10 -10 20 -10 20 0 S 30 10 30 0",
       "[0,0 ~0,10 ~10,10 10,0 ~10,-10 ~20,-10 20,0 ~20,10 ~30,10 30,0]"},
      {"M 0 0 c 0 10 10 10 10 0 s 10 -10 10 0 s 10 10 10 0",
       "[0,0 ~0,10 ~10,10 10,0 ~10,-10 ~20,-10 20,0 ~20,10 ~30,10 30,0]"},
      // A half circle is two quarter segments; the sign of a radius does not count.
      {"M 0 0 A 10 10 0 0 1 20 0", "[0,0 ~0,-5.52 ~4.48,-10 10,-10 ~15.52,-10 ~20,-5.52 20,0]"},
      {"M 0 0 A -10 10 0 0 1 20 0", "[0,0 ~0,-5.52 ~4.48,-10 10,-10 ~15.52,-10 ~20,-5.52 20,0]"},
      {"M 0 0 A 10 -10 0 0 0 20 0", "[0,0 ~0,5.52 ~4.48,10 10,10 ~15.52,10 ~20,5.52 20,0]"},
      // Each flag is one character, so optimizers leave out the blanks after them.
      {"M 0 0 A 10 10 0 0120 0", "[0,0 ~0,-5.52 ~4.48,-10 10,-10 ~15.52,-10 ~20,-5.52 20,0]"},
      {"M 0 0 a10 10 0 0020 0", "[0,0 ~0,5.52 ~4.48,10 10,10 ~15.52,10 ~20,5.52 20,0]"},
      // Radii too small for the end point grow until they reach it.
      {"M 0 0 A 1 1 0 0 1 20 0", "[0,0 ~0,-5.52 ~4.48,-10 10,-10 ~15.52,-10 ~20,-5.52 20,0]"},
      // An arc to the current point adds nothing; a zero radius draws a line.
      {"M 5 5 A 10 10 0 0 1 5 5", "[5,5]"},
      {"M 0 0 A 0 10 0 0 1 20 0", "[0,0 20,0]"},
      // Drawing after a close starts a new sub-path at its start.
      {"M 0 0 L 10 0 L 10 10 Z L 0 10 L 5 20", "[0,0 10,0 10,10] [0,0 0,10 5,20]"},
      {"M 0 0 L 10 0 L 10 10 Z m 5 5 l 1 0 l 0 1 z", "[0,0 10,0 10,10] [5,5 6,5 6,6]"},
      // An unexpected character ends the path data without an error.
      {"M 0 0 L 10 10 # L 20 20", "[0,0 10,10]"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Converted(PathSvg(c.Data)), c.Contours) << c.Data;
}

TEST(SVGConverter, ShapesTransformsAndPlacement) {
  const struct {
    std::string Document;
    const char* Contours;
  } cases[] = {
      {Svg("<rect x='1' y='2' width='10' height='5'/>"), "[1,2 11,2 11,7 1,7]"},
      {Svg("<rect x='1' y='2' height='5'/>"), ""},
      // Corner radii: a missing one takes the other's value, each at most half its side.
      {Svg("<rect width='10' height='6' rx='2'/>"),
       "[2,0 8,0 ~9.1,0 ~10,0.9 10,2 10,4 ~10,5.1 ~9.1,6 8,6 2,6 ~0.9,6 ~0,5.1 0,4 0,2 ~0,0.9 ~0.9,0]"},
      {Svg("<rect width='4' height='10' ry='5'/>"),
       "[2,0 ~3.1,0 ~4,2.24 4,5 ~4,7.76 ~3.1,10 2,10 ~0.9,10 ~0,7.76 0,5 ~0,2.24 ~0.9,0]"},
      {Svg("<rect width='4' height='2' rx='0' ry='1'/>"), "[0,0 4,0 4,2 0,2]"},
      {Svg("<polygon points='0,0 10,0 10,10 0,0'/>"), "[0,0 10,0 10,10]"},
      {Svg("<circle cx='50' cy='50' r='10'/>"),
       "[50,40 ~44.48,40 ~40,44.48 40,50 ~40,55.52 ~44.48,60 50,60 ~55.52,60 ~60,55.52 60,50 ~60,44.48 ~55.52,40]"},
      {Svg("<ellipse cx='0' cy='0' rx='20' ry='0'/>"), ""},
      // Transforms apply in order, each on the right of the ones before.
      {Svg("<g transform='translate(10 20)'><rect width='1' height='1' transform='scale(2)'/></g>"),
       "[10,20 12,20 12,22 10,22]"},
      {Svg("<path d='M 1 2 L 3 4' transform='matrix(1 0 0 1 5,6)'/>"), "[6,8 8,10]"},
      {Svg("<path d='M 10 0' transform='rotate(90, 50, 50)'/>"), "[100,10]"},
      {Svg("<path d='M 10 0' transform='rotate(90 50 50) translate(5)'/>"), "[100,15]"},
      {Svg("<path d='M 10 0' transform='rotate(90)'/>"), "[0,10]"},
      {Svg("<path d='M 0 10' transform='skewX(45)'/>"), "[10,10]"},
      {Svg("<path d='M 0 10' transform='skewX(90)'/>"), "[0,10]"},
      {Svg("<path d='M 3 4' transform='translate(10)scale(2 3)'/>"), "[16,12]"},
      // Placement: height turns y around its middle, viewBox around its height,
      // and viewBox wins whatever the order; the clipboard element wins over both.
      {Svg("<path d='M 0 0 L 5 10'/>", " height='100'"), "[0,50 5,40]"},
      {Svg("<path d='M 0 0 L 5 10'/>", " height='100mm'"), "[0,50 5,40]"},
      {Svg("<path d='M 0 0'/>", " viewBox='0 0 200 100' height='30'"), "[0,100]"},
      {Svg("<path d='M 0 0'/>", " height='30' viewBox='0,0,200,100'"), "[0,100]"},
      {Svg("<path d='M 0 0'/>", " viewBox='0 0 200' height='30'"), "[0,15]"},
      {Svg("<g><inkscape:clipboard min='5,6' max='50,60'/></g><path d='M 1 2'/>", " viewBox='0 0 200 100'"),
       "[6,58]"},
      // use draws an element placed directly inside defs, moved by x and y.
      {Svg("<defs><path id='p' d='M 0 0 L 1 0'/></defs><use xlink:href='#p' x='10' y='20'/>"),
       "[10,20 11,20]"},
      {Svg("<defs><g><path id='p' d='M 0 0'/></g></defs><use href='#p'/>"), ""},
      {Svg("<path id='p' d='M 0 0'/><use href='#p' x='5'/>"), "[0,0]"},
      {Svg("<defs><path id='p' d='M 0 0'/></defs><use href='other.svg#p'/><use href='#q'/>"), ""},
      // Styles, text, lines and nested documents draw nothing.
      {Svg("<line x1='0' y1='0' x2='1' y2='1'/><text>A</text><svg><path d='M 1 1'/></svg>"), ""},
      // Only an svg document element is read.
      {"<html><path d='M 1 1'/></html>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Converted(c.Document), c.Contours) << c.Document;
}

TEST(SVGConverter, ElementsBelowSixteenLevelsAreSkipped) {
  auto nested = [](int aLevels) {
    std::string open, close;
    for (int i = 0; i < aLevels; ++i) {
      open += "<g>";
      close += "</g>";
    }
    return Svg(open + "<path d='M 1 2'/>" + close);
  };
  EXPECT_EQ(Converted(nested(16)), "[1,2]");
  EXPECT_EQ(Converted(nested(17)), "");
  // A use that refers to itself ends at the limit too.
  EXPECT_EQ(Converted(Svg("<defs><g id='a'><path d='M 0 0'/><use href='#a' x='1'/></g></defs><use href='#a'/>")),
            "[0,0] [1,0] [2,0] [3,0] [4,0] [5,0] [6,0] [7,0]");
}

TEST(SVGConverter, TheDocumentTypeOfSvgOneOneIsSkippedAndNoEntityIsExpanded) {
  const std::string document =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
      "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [<!ENTITY d \"M 5 5\">]>\n"
      "<svg><path d='M 1 2'/><path d='&d;'/></svg>";
  EXPECT_EQ(Converted(document), "[1,2]");
}

TEST(SVGConverter, BadDocumentsFailWithTheirOwnErrors) {
  const struct {
    std::string Document;
    bool Conversion;  // a number error, else the reader's own
    const char* Message;
  } cases[] = {
      {"<svg><path d='M 0 0'/>", false, "test.svg is not well-formed XML"},
      {"<svg><path d='M 0 0'", false, "test.svg is not well-formed XML"},
      {"", false, "test.svg is not well-formed XML"},
      {Svg("<rect width='10px' height='5'/>"), true, "test.svg: '10px' is not a valid floating point value"},
      {Svg("<rect width='inf' height='5'/>"), true, "'inf' is not a valid floating point value"},
      {Svg("<circle r='50%'/>"), true, "'50%' is not a valid floating point value"},
      {Svg("<use x='' href='#a'/>"), true, "'' is not a valid floating point value"},
      {Svg("<path d='M 0 0 L 10'/>"), true, "'' is not a valid floating point value"},
      {Svg("<path d='M 1e 0'/>"), true, "'1e' is not a valid floating point value"},
      {Svg("<path d='M 0 0' transform='translate()'/>"), true, "'' is not a valid floating point value"},
      {Svg("", " height='px'"), true, "'' is not a valid floating point value"},
      {Svg("<path d='M 1e300 0' transform='scale(1e300)'/>"), false, "the drawing's coordinates are out of range"},
  };
  for (const auto& c : cases) {
    TSVGDocumentConverter converter;
    try {
      converter.LoadFromText(c.Document, "test.svg");
      ADD_FAILURE() << "no error: " << c.Document;
    } catch (const EConvertError& e) {
      EXPECT_TRUE(c.Conversion) << c.Document;
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    } catch (const ESVGConverterError& e) {
      EXPECT_FALSE(c.Conversion) << c.Document;
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

TEST(SVGConverter, UseFanOutIsRefusedWithinABudget) {
  // Ten levels of ten uses each would walk ten billion paths.
  std::string defs = "<path id='l0' d='M 0 0 L 1 1'/>";
  for (int level = 1; level <= 10; ++level) {
    defs += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) defs += "<use href='#l" + std::to_string(level - 1) + "'/>";
    defs += "</g>";
  }
  TSVGDocumentConverter converter;
  try {
    converter.LoadFromText(Svg("<defs>" + defs + "</defs><use href='#l10'/>"), "fan.svg");
    ADD_FAILURE() << "no error";
  } catch (const ESVGConverterError& e) {
    EXPECT_NE(std::string(e.what()).find("fan.svg: the drawing is too complex to import"), std::string::npos);
  }
  // A document nested far deeper than the walk goes is read without harm.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<g>";
  deep += "<use href='#x'/>";
  for (int i = 0; i < 100000; ++i) deep += "</g>";
  EXPECT_EQ(Converted(Svg(deep)), "");
}

TEST(SVGConverter, TheProgramsMakerReadsFilesAndStreams) {
  TProgramInterchangeFormats formats;
  const test::TScratch scratch("svgconverter");
  const std::string file = scratch.fPath + "/a.svg";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::string text = "\xEF\xBB\xBF  " + PathSvg("M 1 2 L 3 4") + "\n";
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::unique_ptr<TSVGConverter> fromFile = formats.NewSVGConverter();
  fromFile->LoadFromFile(file);
  EXPECT_EQ(ContoursText(fromFile->fContours), "[1,2 3,4]");
  TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
  std::unique_ptr<TSVGConverter> fromStream = formats.NewSVGConverter();
  fromStream->LoadFromStream(stream);
  EXPECT_EQ(ContoursText(fromStream->fContours), "[1,2 3,4]");
  EXPECT_TRUE(fromStream->fContours[0]->BezierCurve() == TBezierCurve::bcCubicCFF);
  std::unique_ptr<TSVGConverter> missing = formats.NewSVGConverter();
  EXPECT_THROW(missing->LoadFromFile(scratch.fPath + "/none.svg"), ESVGConverterError);
}

}  // namespace
}  // namespace vf
