// The SVG import judged by others: the path data of every DejaVu Sans glyph
// (written by fontTools' SVGPathPen) and further path data read point for
// point as fontTools' svgLib parse_path reads it, and those glyphs and the
// hand-made drawings of fixtures/svgimport rasterized as librsvg renders the
// same files. Our contours are drawn back into the file's own coordinates
// and rendered by librsvg too, so that only the geometry is compared.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "interchange/svgconverter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/svgpathdata.h"
#include "svgtesthelpers.h"

namespace vf {
namespace {

struct TExpectedPoint {
  double X = 0, Y = 0;
  bool OnCurve = true;
};
struct TExpectedGlyph {
  std::string Name;
  double Height = 0;
  std::vector<std::vector<TExpectedPoint>> Contours;
};

// The judge's output (see svgimport_glyphs.py).
std::vector<TExpectedGlyph> ParseExpected(const std::string& aText) {
  std::vector<TExpectedGlyph> glyphs;
  std::istringstream in(aText);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "glyph") {
      glyphs.emplace_back();
      words >> glyphs.back().Name >> glyphs.back().Height;
    } else if (word != "end" && !glyphs.empty()) {
      std::istringstream points(line);
      std::vector<TExpectedPoint> contour;
      TExpectedPoint p;
      int on = 0;
      while (points >> p.X >> p.Y >> on) {
        p.OnCurve = on != 0;
        contour.push_back(p);
      }
      glyphs.back().Contours.push_back(contour);
    }
  }
  return glyphs;
}

// Empty when the contours are the judge's, point for point; else the first difference.
std::string PointDifference(const TOutlineContours& aContours, const TExpectedGlyph& aExpected) {
  if (aContours.Count() != static_cast<int32_t>(aExpected.Contours.size()))
    return "contours " + std::to_string(aContours.Count()) + " != " + std::to_string(aExpected.Contours.size());
  for (int32_t i = 0; i < aContours.Count(); ++i) {
    const TContour& c = *aContours[i];
    const auto& e = aExpected.Contours[static_cast<size_t>(i)];
    if (c.Count() != static_cast<int32_t>(e.size()))
      return "contour " + std::to_string(i) + ": points " + std::to_string(c.Count()) + " != " + std::to_string(e.size());
    for (int32_t k = 0; k < c.Count(); ++k) {
      const TExpectedPoint& p = e[static_cast<size_t>(k)];
      const TCoordinatePoint& q = c[k]->Coordinate;
      auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); };
      if (c[k]->OnCurve != p.OnCurve || !near(q.X, p.X) || !near(q.Y, p.Y))
        return "contour " + std::to_string(i) + " point " + std::to_string(k) + ": " + std::to_string(q.X) + "," +
               std::to_string(q.Y) + (c[k]->OnCurve ? "" : " off") + " != " + std::to_string(p.X) + "," +
               std::to_string(p.Y) + (p.OnCurve ? "" : " off");
    }
  }
  return {};
}

// The converter's contours drawn back into the document's own coordinates.
std::string OursPathData(const TSVGDocumentConverter& aConverter) {
  TCM back = aConverter.RepositionMatrix();
  EXPECT_TRUE(InvertCM(back));
  return test::SvgPathData(aConverter.fContours, back);
}

TEST(SVGPeers, DejaVuSansGlyphsAgreeWithParsePathAndLibrsvg) {
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(font.empty());
  const test::TScratch scratch("svgglyphs");
  const test::TProcessResult judged = test::RunPython(test::FixtureText("svgimport_glyphs.py"), {font, scratch.fPath});
  ASSERT_EQ(judged.ExitCode, 0) << judged.Errors;
  const std::vector<TExpectedGlyph> glyphs = ParseExpected(judged.Output);
  ASSERT_GT(glyphs.size(), 6000u);

  // Glyphs side by side in cells of sheets, the file's own drawing on one
  // sheet and ours on the other, each cell showing the file's view box.
  // librsvg renders every fourth glyph (every glyph with VF_FULL_SWEEP=1);
  // every glyph is compared point for point.
  constexpr int kCell = 64, kColumns = 50, kPerSheet = kColumns * kColumns;
  std::vector<TExpectedGlyph> rendered;
  for (size_t g = 0; g < glyphs.size(); ++g) {
    TSVGDocumentConverter converter;
    converter.LoadFromFile(scratch.fPath + "/" + glyphs[g].Name);
    const std::string difference = PointDifference(converter.fContours, glyphs[g]);
    EXPECT_EQ(difference, "") << glyphs[g].Name;
    if (!difference.empty()) break;
    if (test::FullSweep() || g % 4 == 0) rendered.push_back(glyphs[g]);
  }
  int below = 0;
  double worst = 1;
  std::string worstName;
  for (size_t first = 0; first < rendered.size(); first += kPerSheet) {
    const size_t last = std::min(rendered.size(), first + kPerSheet);
    const int rows = static_cast<int>((last - first + kColumns - 1) / kColumns);
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kColumns * kCell) +
                             "\" height=\"" + std::to_string(rows * kCell) + "\">\n";
    std::string theirs = head, ours = head;
    for (size_t g = first; g < last; ++g) {
      const std::string file = scratch.fPath + "/" + rendered[g].Name;
      TSVGDocumentConverter converter;
      converter.LoadFromFile(file);
      pugi::xml_document document;
      ASSERT_TRUE(document.load_file(file.c_str()));
      const pugi::xml_node root = document.document_element();
      const int cell = static_cast<int>(g - first);
      const std::string place = "<svg x=\"" + std::to_string(cell % kColumns * kCell) + "\" y=\"" +
                                std::to_string(cell / kColumns * kCell) + "\" width=\"" + std::to_string(kCell) +
                                "\" height=\"" + std::to_string(kCell) + "\" viewBox=\"" +
                                root.attribute("viewBox").value() + "\">";
      theirs += place + "<path d=\"" + root.child("path").attribute("d").value() + "\"/></svg>\n";
      ours += place + "<path d=\"" + OursPathData(converter) + "\"/></svg>\n";
    }
    const std::string sheet = std::to_string(first / kPerSheet);
    test::WriteFileText(scratch.fPath + "/theirs" + sheet + ".svg", theirs + "</svg>\n");
    test::WriteFileText(scratch.fPath + "/ours" + sheet + ".svg", ours + "</svg>\n");
    for (const char* side : {"theirs", "ours"}) {
      const std::string svg = scratch.fPath + "/" + side + sheet + ".svg";
      const test::TProcessResult rendered = test::RsvgToPng(svg, svg + ".png");
      ASSERT_EQ(rendered.ExitCode, 0) << rendered.Errors;
    }
    const test::TMask a = test::ReadImageMask(scratch.fPath + "/theirs" + sheet + ".svg.png", true);
    const test::TMask b = test::ReadImageMask(scratch.fPath + "/ours" + sheet + ".svg.png", true);
    ASSERT_EQ(a.Width, kColumns * kCell);
    ASSERT_EQ(b.Height, a.Height);
    for (size_t g = first; g < last; ++g) {
      const int cell = static_cast<int>(g - first);
      const double iou = test::MaskIoU(a, b, cell % kColumns * kCell, cell / kColumns * kCell, kCell, kCell);
      if (iou < 0.99) ++below;
      if (iou < worst) {
        worst = iou;
        worstName = rendered[g].Name;
      }
    }
  }
  EXPECT_EQ(below, 0) << "worst " << worstName << " at " << worst;
}

TEST(SVGPeers, PathDataAgreesWithParsePathPointForPoint) {
  // Height, then path data; each read in a document of that view box height.
  const std::vector<std::pair<double, std::string>> paths = {
      {100, "M10 10 C 20 0 40 0 50 10 S 80 20 90 10 L 90 90 H 10 Z"},
      {100, "m10 10 c10 -10 30 -10 40 0 s30 10 40 0 l0 80 h-80 z"},
      {100, "M10 50 Q 30 10 50 50 T 90 50 T 130 50 V 90 H 10 Z"},
      {100, "M10 50 q20 -40 40 0 t40 0 t40 0 v40 h-120 z"},
      {50, "M0 0 10 0 10 10 0 10Z M20 0 L30 0 30 10 20 10 z m5 2 l1 0 0 1 -1 0z"},
      {50, "M 5 5 C 5 15 15 15 15 5 C 15 -5 25 -5 25 5 S 35 15 35 5 Q 40 0 45 5 T 55 5 T 65 5"},
      {50, "M1.5.5L2.5-1.5 3e1 2e-1 h-.5v-.25"},
  };
  std::string input;
  for (const auto& [height, d] : paths) input += std::to_string(height) + "\t" + d + "\n";
  const test::TProcessResult judged =
      test::RunProcess({test::DebianPython(), test::FixturePath("svgimport_glyphs.py"), "--paths"}, input);
  ASSERT_EQ(judged.ExitCode, 0) << judged.Errors;
  const std::vector<TExpectedGlyph> expected = ParseExpected(judged.Output);
  ASSERT_EQ(expected.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    TSVGDocumentConverter converter;
    converter.LoadFromText("<svg viewBox=\"0 0 1 " + std::to_string(paths[i].first) + "\"><path d=\"" +
                               paths[i].second + "\"/></svg>",
                           "path.svg");
    EXPECT_EQ(PointDifference(converter.fContours, expected[i]), "") << paths[i].second;
  }
}

TEST(SVGPeers, HandMadeDrawingsAgreeWithLibrsvg) {
  const test::TScratch scratch("svgdrawings");
  const std::string folder = test::FixturePath("svgimport");
  int drawings = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".svg") continue;
    ++drawings;
    const std::string file = entry.path().string(), name = entry.path().stem().string();
    TSVGDocumentConverter converter;
    converter.LoadFromFile(file);
    EXPECT_GT(converter.fContours.Count(), 0) << name;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.c_str()));
    std::string ours = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    for (const char* attribute : {"width", "height", "viewBox"})
      if (const pugi::xml_attribute a = document.document_element().attribute(attribute))
        ours += std::string(" ") + attribute + "=\"" + a.value() + "\"";
    ours += "><path d=\"" + OursPathData(converter) + "\"/></svg>\n";
    const std::string oursFile = scratch.fPath + "/" + name + ".svg";
    test::WriteFileText(oursFile, ours);
    for (const std::string& svg : {file, oursFile}) {
      const test::TProcessResult rendered = test::RsvgToPng(svg, scratch.fPath + "/" + name + (svg == file ? "-theirs" : "-ours") + ".png", 4);
      ASSERT_EQ(rendered.ExitCode, 0) << rendered.Errors;
    }
    const test::TMask a = test::ReadImageMask(scratch.fPath + "/" + name + "-theirs.png", true);
    const test::TMask b = test::ReadImageMask(scratch.fPath + "/" + name + "-ours.png", true);
    ASSERT_GT(a.Width, 0) << name;
    ASSERT_EQ(a.Width, b.Width) << name;
    ASSERT_EQ(a.Height, b.Height) << name;
    EXPECT_GE(test::MaskIoU(a, b, 0, 0, a.Width, a.Height), 0.99) << name;
  }
  EXPECT_EQ(drawings, 8);
}

}  // namespace
}  // namespace vf
