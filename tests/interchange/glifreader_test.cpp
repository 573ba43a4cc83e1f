// GLIF glyphs read into a font: the default layers of real UFOs against
// glifLib's reading of them, the edge cases of the format one small layer at
// a time, the refusals, and one .glif file into a caller's element list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "interchange/programinterchangeformats.h"
#include "interchange/ufo/ufoimporter.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ufopeer.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Uses the stream's default format: six significant digits and no trailing zeros, so 300.0 gives
// "300" and 0.25 gives "0.25". From a million up it switches to the exponent form, 1e+06.
std::string Num(double aValue) {
  std::ostringstream out;
  out << aValue;
  return out.str();
}

// The elements of a list in the peer's notation; aLineKinds: a path whose
// points are all on the curve shows its kind rather than "line".
void DumpElements(const TOutlineElements& aElements, bool aLineKinds, std::vector<std::string>& aOut) {
  for (int32_t e = 0; e < aElements.Count(); ++e) {
    // Whatever is not a component is used as a path below, so a further kind of element would need
    // its own branch before AsPath().
    if (const TOutlineComponent* c = aElements[e]->AsComponent()) {
      const TCompositeMember& m = c->Component();
      // The scales come in the order xScale, xyScale, yxScale, yScale of the GLIF attributes, then
      // the offsets: the component of glyph C in the cases below prints "0.5 0.25 -0.25 2 10.5
      // -3".
      aOut.push_back("component " + m.GlyphName() + " " + Num(m.xScale) + " " + Num(m.scale01) + " " +
                     Num(m.scale10) + " " + Num(m.yScale) + " " + Num(m.offsetX) + " " + Num(m.offsetY));
      continue;
    }
    const TContour& contour = aElements[e]->AsPath()->Contour();
    // Stays true only while no off-curve point turns up.
    bool allOn = true;
    std::string points;
    for (int32_t i = 0; i < contour.Count(); ++i) {
      const TTrueTypePoint* p = contour[i];
      allOn = allOn && p->OnCurve;
      points += " " + Num(p->Coordinate.X) + "," + Num(p->Coordinate.Y) + (p->OnCurve ? ",on" : ",off");
    }
    // With aLineKinds false, a contour without off-curve points prints "line", whatever curve kind
    // the font stored for it. Otherwise bcCubicCFF gives "cubic" and any other kind gives "quad".
    const std::string kind = allOn && !aLineKinds ? "line"
                             : contour.BezierCurve() == TBezierCurve::bcCubicCFF ? "cubic"
                                                                                 : "quad";
    aOut.push_back(std::string("path ") + (contour.Closed() ? "closed " : "open ") + kind + points);
  }
}

// The font's default layer in the peer's notation (ufo_peer.py glyphs).
std::string DumpGlyphs(TFontContainer& aFont, bool aLineKinds) {
  // The font lists its characters by code point, while the dump needs them by glyph, so the
  // mapping is inverted here first.
  std::map<int32_t, std::vector<int32_t>> codePoints;
  for (int i = 0; i < aFont.Characters().Count(); ++i) {
    const TCharacterContainer* c = aFont.Characters()[i];
    codePoints[c->Glyph()->GetGlyphIndex()].push_back(static_cast<int32_t>(c->Codepoint()));
  }
  std::vector<std::string> out;
  for (int32_t g = 0; g < aFont.Count(); ++g) {
    TGlyphContainer& glyph = *aFont[g];
    const TGlyphLayerMaster* layer = glyph.Layers().DefaultMaster();
    std::string line = "glyph " + glyph.Name() + " " + std::to_string(layer->Metrics().IntValueAW());
    // For a glyph without code points the subscript creates an empty list, and its line then ends
    // after the advance.
    std::vector<int32_t>& mapped = codePoints[g];
    // Ascending order makes the line independent of the order in which the font holds its
    // characters.
    std::sort(mapped.begin(), mapped.end());
    for (int32_t cp : mapped) {
      char hex[16];
      // Pads to four digits and lets longer numbers grow: 0x41 gives " U+0041" and 0x10FFFF gives
      // " U+10FFFF". Even eight hex digits need only twelve bytes with the terminator.
      std::snprintf(hex, sizeof hex, " U+%04X", cp);
      line += hex;
    }
    // The glyph's line goes in before its elements, which carry no glyph name of their own.
    out.push_back(line);
    DumpElements(layer->Outline().Elements(), aLineKinds, out);
  }
  std::string text;
  for (const std::string& l : out) text += l + "\n";
  return text;
}

// Reads the default layer of aUFO into aFont; the reader's warnings.
std::vector<std::string> ImportDefaultLayer(TFontContainer& aFont, const std::string& aUFO) {
  TUFOReader reader(aFont, aUFO);
  // Each BeginUpdate is matched by one EndUpdate, on the normal path and in the handler alike.
  aFont.BeginUpdate();
  try {
    // The mapping says which file holds which glyph, so it is read before the import. Anchors come
    // last, when the glyphs they belong to are in the font.
    reader.ReadGlyphMapping("glyphs");
    reader.ImportGlyphs();
    reader.ProcessAnchors();
  } catch (...) {
    aFont.EndUpdate();
    // Passed on unchanged, because the tests of refusals compare the message.
    throw;
  }
  aFont.EndUpdate();
  // Returned by value, since the reader ends with this function.
  return reader.Warnings();
}

// Turns an installed font into a UFO with the peer, reads that UFO both with TUFOReader and with
// the peer, and compares the two dumps. The .ttf brings quadratic outlines and the .otf cubic
// ones, so both curve kinds are covered on real data.
TEST(GlifReading, DefaultLayersOfRealFontsReadAsGlifLibReadsThem) {
  for (const char* font : {"truetype/dejavu/DejaVuSans.ttf", "opentype/cantarell/Cantarell-Regular.otf"}) {
    SCOPED_TRACE(font);
    const std::string path = test::SystemFont(font);
    // An ASSERT leaves the whole test, so a font that is not installed fails it, and the fonts
    // after it in the list are not tried.
    ASSERT_FALSE(path.empty());
    const std::string ufo = test::PeerUFOFromFont(path);
    ASSERT_FALSE(ufo.empty());
    TFontContainer container;
    EXPECT_TRUE(ImportDefaultLayer(container, ufo).empty());
    // The peer prints "line" for contours without off-curve points, hence false.
    const std::string ours = DumpGlyphs(container, false);
    const std::string peer = test::PeerGlyphs(ufo);
    const std::vector<std::string> a = test::NonEmptyLines(ours), b = test::NonEmptyLines(peer);
    // Guards against a peer that printed little or nothing: the loop below would then compare
    // hardly any lines and prove nothing.
    ASSERT_GT(b.size(), 1000u);
    // Stops at the first difference, which is the useful one: after a missing or extra line all
    // later ones are shifted.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
    // Catches lines left over at the end of the longer dump, which the loop does not reach.
    EXPECT_EQ(a.size(), b.size());
  }
}

// A default layer of GLIF texts (name, text) written as a UFO.
std::string WriteLayer(const std::string& aUFO, const std::string& aLayer,
                       const std::vector<std::pair<std::string, std::string>>& aGlyphs) {
  // Makes the UFO folder and the layer folder in one go and accepts those that exist, so a second
  // layer can be added to the same UFO.
  std::filesystem::create_directories(aUFO + "/" + aLayer);
  std::string contents = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  // The order of aGlyphs becomes the order of contents.plist, and the tests rely on it for glyph
  // indexes: the first pair is font[0]. Names go unescaped into both the XML and the file name, so
  // they have to be plain.
  for (const auto& [name, text] : aGlyphs) {
    contents += "<key>" + name + "</key><string>" + name + ".glif</string>\n";
    test::WriteFileText(aUFO + "/" + aLayer + "/" + name + ".glif", text);
  }
  test::WriteFileText(aUFO + "/" + aLayer + "/contents.plist", contents + "</dict>\n</plist>\n");
  return aUFO;
}

// Wraps aBody in a glyph element. aFormat is text, so that a case can ask for "1", or for "3",
// which the reader refuses. Neither the name nor the body is escaped.
std::string Glif(const std::string& aName, const std::string& aBody, const char* aFormat = "2") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"" + aName + "\" format=\"" + aFormat + "\">\n" +
         aBody + "\n</glyph>\n";
}

std::string Contour(const std::string& aPoints) { return "<contour>" + aPoints + "</contour>"; }
// Without aType the type attribute is left out, which in GLIF makes the point off-curve: Pt(1, 1)
// gives <point x="1" y="1"/>.
std::string Pt(int aX, int aY, const char* aType = nullptr) {
  std::string p = "<point x=\"" + std::to_string(aX) + "\" y=\"" + std::to_string(aY) + "\"";
  if (aType) p += std::string(" type=\"") + aType + "\"";
  return p + "/>";
}

// Runs each case through a UFO of its own and compares either the dump or the start of the error.
// Some results are easy to misread. Glyphs A and B of the cycle show advance 0, not their 500 and
// 600, because nothing of an unbuilt glyph is applied. Point coordinates are rounded, 10.5 to 10
// and 11.5 to 12, but a component offset of 10.5 stays as it is. Contours of lines alone print
// "cubic" unless a quadratic glyph came before them.
TEST(GlifReading, EdgeCasesOfTheFormat) {
  // Three line points and no move point, so the contour is read as closed.
  const std::string square = Pt(0, 0, "line") + Pt(0, 10, "line") + Pt(10, 10, "line");
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Glyphs;
    const char* Expected;  // the dump with line kinds, or the error's start
  } cases[] = {
      {"two off-curve points before a curve point: cubic; one: quadratic; only off-curve points: a closed quadratic path",
       {{"a", Glif("a", "<outline>" + Contour(Pt(0, 0, "line") + Pt(1, 1) + Pt(2, 1) + Pt(3, 0, "curve")) +
                            Contour(Pt(0, 0, "line") + Pt(1, 1) + Pt(2, 0, "curve")) +
                            Contour(Pt(0, 0) + Pt(0, 1) + Pt(1, 1) + Pt(1, 0)) + "</outline>")}},
       "glyph a 0\npath closed cubic 0,0,on 1,1,off 2,1,off 3,0,on\npath closed quad 0,0,on 1,1,off 2,0,on\n"
       "path closed quad 0,0,off 0,1,off 1,1,off 1,0,off\n"},
      {"a qcurve and a cubic curve in one contour",
       {{"a", Glif("a", "<outline>" + Contour(Pt(0, 0, "qcurve") + Pt(1, 1) + Pt(2, 1) + Pt(3, 0, "curve")) +
                            "</outline>")}},
       "Unsupported mixed curves in contour"},
      {"line-only glyphs follow the first glyph with curves",
       {{"q", Glif("q", "<outline>" + Contour(Pt(0, 0, "line") + Pt(1, 1) + Pt(2, 0, "qcurve")) + "</outline>")},
        {"l", Glif("l", "<outline>" + Contour(square) + "</outline>")}},
       "glyph q 0\npath closed quad 0,0,on 1,1,off 2,0,on\nglyph l 0\npath closed quad 0,0,on 0,10,on 10,10,on\n"},
      {"a move point first opens the contour; halves round to even",
       {{"m", Glif("m", "<outline>" + Contour("<point x=\"10.5\" y=\"11.5\" type=\"move\"/>" + Pt(5, 5, "line")) +
                            Contour("<point x=\"10.5\" y=\"11.5\" type=\"line\"/>" + Pt(5, 5, "line")) +
                            "</outline>")}},
       "glyph m 0\npath open cubic 10,12,on 5,5,on\npath closed cubic 10,12,on 5,5,on\n"},
      {"a cycle of components leaves both glyphs unbuilt; a missing base is dropped",
       {{"A", Glif("A", "<advance width=\"500\"/><outline><component base=\"B\"/>" + Contour(square) + "</outline>")},
        {"B", Glif("B", "<advance width=\"600\"/><outline><component base=\"A\"/></outline>")},
        {"C", Glif("C",
                   "<advance width=\"700\"/><outline><component base=\"nothing\"/>"
                   "<component base=\"D\" xScale=\"0.5\" xyScale=\"0.25\" yxScale=\"-0.25\" yScale=\"2\" "
                   "xOffset=\"10.5\" yOffset=\"-3\"/>" +
                       Contour(square) + "</outline>")},
        {"D", Glif("D", "<advance width=\"0\"/><outline>" + Contour(square) + "</outline>")}},
       "glyph A 0\nglyph B 0\nglyph C 700\ncomponent D 0.5 0.25 -0.25 2 10.5 -3\n"
       "path closed cubic 0,0,on 0,10,on 10,10,on\nglyph D 0\npath closed cubic 0,0,on 0,10,on 10,10,on\n"},
      {"the first glyph that claims a code point keeps it",
       {{"a", Glif("a", "<unicode hex=\"0041\"/><unicode hex=\"10FFFF\"/>")},
        {"b", Glif("b", "<unicode hex=\"41\"/><unicode hex=\"0042\"/>")}},
       "glyph a 0 U+0041 U+10FFFF\nglyph b 0 U+0042\n"},
      {"format 3", {{"a", Glif("a", "", "3")}}, "Unsupported Glyph Interchange Format: 3"},
      {"no format", {{"a", "<glyph name=\"a\"/>"}}, "format not found"},
      {"not a glyph", {{"a", "<glif name=\"a\" format=\"2\"/>"}}, "glyph not found"},
      {"an unknown point type",
       {{"a", Glif("a", "<outline>" + Contour(Pt(0, 0, "corner")) + "</outline>")}}, "Unknown point type: corner"},
      {"an unknown smooth value",
       {{"a", Glif("a", "<outline><contour><point x=\"1\" y=\"1\" smooth=\"true\"/></contour></outline>")}},
       "Unknown point smooth: true"},
      {"a contour child that is no point",
       {{"a", Glif("a", "<outline><contour><pt x=\"1\" y=\"1\"/></contour></outline>")}}, "point not found"},
      {"a component without base", {{"a", Glif("a", "<outline><component/></outline>")}}, "base not found"},
      {"a coordinate that is no number",
       {{"a", Glif("a", "<outline><contour><point x=\"1a\" y=\"1\"/></contour></outline>")}},
       "'1a' is not a valid floating point value"},
      {"a coordinate beyond 32 bits",
       {{"a", Glif("a", "<outline><contour><point x=\"1e12\" y=\"1\"/></contour></outline>")}},
       "'1e12' is not a valid floating point value"},
      {"a code point above U+10FFFF", {{"a", Glif("a", "<unicode hex=\"110000\"/>")}},
       "Code point out of range: 110000"},
      {"a code point that is no number", {{"a", Glif("a", "<unicode hex=\"x41\"/>")}},
       "'x41' is not a valid hexadecimal code point"},
      {"a unicode without hex", {{"a", Glif("a", "<unicode/>")}}, "hex not found"},
      {"a lib without dict", {{"a", Glif("a", "<lib><array/></lib>")}}, "dict not found"},
      {"XML that is not well-formed", {{"a", "<glyph name=\"a\" format=\"2\"><outline>"}}, "Failed to import UFO "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new folder and a new font for each case keep one case's glyphs and curve kind out of the
    // next.
    test::TScratch scratch("glif_cases");
    const std::string ufo = WriteLayer(scratch.fPath + "/case.ufo", "glyphs", c.Glyphs);
    TFontContainer font;
    std::string dump;
    // The message is empty when nothing was thrown. After a refusal the dump is never taken and
    // stays empty.
    const std::string message = test::ExceptionMessage([&] {
      ImportDefaultLayer(font, ufo);
      // Line kinds are shown here, since the case of line-only glyphs is about the very kind that
      // "line" would hide.
      dump = DumpGlyphs(font, true);
    });
    // Expected does not say which sort of case it is, and need not: a refusal that wrongly imports
    // compares a dump such as "glyph a 0" with the error text and fails, and a good case that
    // throws fails the prefix check.
    if (message == "") {
      EXPECT_EQ(dump, c.Expected);
    } else {
      // rfind with position 0 matches only at the very start, so this is a starts-with test. What
      // follows the prefix is left open.
      EXPECT_EQ(message.rfind(c.Expected, 0), 0u) << message;
      // The file that failed is named.
      EXPECT_NE(message.find(ufo + "/glyphs/"), std::string::npos) << message;
    }
  }
}

// Writes every proper prefix of one valid GLIF, from the empty file up, and expects each to be
// refused as long as the root element is not closed.
TEST(GlifReading, AGlifCutAtAnyByteFailsNamingTheFile) {
  const std::string text =
      Glif("a", "<advance width=\"500\"/><unicode hex=\"0061\"/><outline>" +
                    Contour(Pt(0, 0, "line") + Pt(1, 1) + Pt(2, 1) + Pt(3, 0, "curve")) + "</outline>");
  // Just past "</glyph>", which has eight characters. Only the final newline follows, so rootEnd
  // is text.size() - 1 and the last cut of the loop is the one that must succeed.
  const size_t rootEnd = text.rfind("</glyph>") + 8;
  test::TScratch scratch("glif_cut");
  // The layer is written once. contents.plist stays whole, and only the glyph file is replaced for
  // each cut.
  const std::string ufo = WriteLayer(scratch.fPath + "/c.ufo", "glyphs", {{"a", text}});
  const std::string file = ufo + "/glyphs/a.glif";
  for (size_t cut = 0; cut < text.size(); ++cut) {
    test::WriteFileText(file, text.substr(0, cut));
    // A new font each time, so that nothing a failed import may have left behind reaches the next
    // one.
    TFontContainer font;
    const std::string message = test::ExceptionMessage([&] { ImportDefaultLayer(font, ufo); });
    // The whole message is compared, not a prefix: it ends with the file's path.
    if (cut < rootEnd)
      EXPECT_EQ(message, "Failed to import UFO " + file) << cut;
    else
      EXPECT_EQ(message, "") << cut;
  }
}

// Neither component stops the import. Each one is dropped with its own warning, in the order of
// the components in the file.
TEST(GlifReading, TheWarningsOfDroppedComponents) {
  test::TScratch scratch("glif_warnings");
  const std::string ufo = WriteLayer(scratch.fPath + "/w.ufo", "glyphs",
                                     {{"a", Glif("a", "<outline><component base=\"a\"/><component base=\"z\"/></outline>")}});
  TFontContainer font;
  // The parentheses around the vector keep the commas in its braces from being taken as separators
  // between macro arguments.
  EXPECT_EQ(ImportDefaultLayer(font, ufo),
            (std::vector<std::string>{"Component 'a' references itself",
                                      "Component 'z' referenced in glyph 'a' does not exist in the font"}));
}

// The anchor's name decides its role: "top" is a base anchor of class top, "_top" a mark of that
// class, and "top_ligComponent_2" the base anchor of the second ligature component. An anchor
// without a name goes to the class "noname".
TEST(GlifReading, AnchorsGiveClassesMarksAndLigatureComponents) {
  test::TScratch scratch("glif_anchors");
  const std::string ufo = WriteLayer(
      scratch.fPath + "/a.ufo", "glyphs",
      {{"f_i", Glif("f_i", "<anchor x=\"100\" y=\"700\" name=\"top_ligComponent_2\"/>"
                           "<anchor x=\"40.5\" y=\"-20\" name=\"top_ligComponent_1\"/>")},
       {"acute", Glif("acute", "<anchor x=\"10\" y=\"20\" name=\"_top\"/><anchor x=\"1\" y=\"2\"/>")},
       {"o", Glif("o", "<outline><contour><point x=\"250\" y=\"700\" type=\"move\" name=\"top\"/></contour>"
                       "<contour><point x=\"5\" y=\"6\" type=\"move\" name=\"bottom\"/><point x=\"1\" y=\"1\" "
                       "type=\"line\"/></contour></outline>",
                  "1")}});
  TFontContainer font;
  ImportDefaultLayer(font, ufo);
  TGlyphAnchors& anchors = font.GlyphAnchors();
  // The ligature, the mark and the GLIF 1 glyph all name this one class, so a single lookup serves
  // them all.
  TAnchorClass* top = anchors.AnchorClasses().FindClass("top");
  ASSERT_NE(top, nullptr);
  // Indexes follow the list above: f_i is 0, acute is 1 and o is 2.
  TGlyphContainer& ligature = *font[0];
  EXPECT_EQ(ligature.OTType(), TGlyphOpenTypeType::gotLigature);
  EXPECT_GE(ligature.LigaCompCount(), 2);
  // The last argument picks the side: false for base anchors, true for marks.
  TOTGPOSAnchorList* base = anchors.FindAnchors(&ligature, top, false);
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(base->Count(), 2);
  // Components count from 1 in the name and from 0 here. The file lists component 2 first, so the
  // number in the name, not the order in the file, decides the place.
  EXPECT_EQ(base->FindAnchor(0)->fXCoord, 40);  // 40.5 rounds to even
  EXPECT_EQ(base->FindAnchor(1)->fXCoord, 100);
  EXPECT_EQ(base->FindAnchor(1)->fYCoord, 700);
  TOTGPOSAnchorList* mark = anchors.FindAnchors(font[1], top, true);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->FindAnchor(0)->fYCoord, 20);
  TAnchorClass* noname = anchors.AnchorClasses().FindClass("noname");
  ASSERT_NE(noname, nullptr);
  // The same glyph carries a mark in class top and a base anchor in class noname.
  EXPECT_NE(anchors.FindAnchors(font[1], noname, false), nullptr);
  // A GLIF 1 one-point move contour is an anchor, not a path.
  TOTGPOSAnchorList* o = anchors.FindAnchors(font[2], top, false);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->FindAnchor(0)->fXCoord, 250);
  EXPECT_EQ(o->FindAnchor(0)->fYCoord, 700);
  // Only the contour of "bottom" is left. It also starts with a named move point, but a second
  // point follows, so it remains a path.
  EXPECT_EQ(font[2]->Layers().DefaultMaster()->Outline().Elements().Count(), 1);
  // A ligature component far past any real ligature is refused.
  test::TScratch far("glif_anchors_far");
  // 2000000000 still fits a signed 32-bit integer, so it is the limit on components that refuses
  // it, not a failure to parse the number.
  const std::string ufo2 = WriteLayer(far.fPath + "/a.ufo", "glyphs",
                                      {{"a", Glif("a", "<anchor x=\"1\" y=\"1\" name=\"top_ligComponent_2000000000\"/>")}});
  TFontContainer font2;
  EXPECT_NE(test::ExceptionMessage([&] { ImportDefaultLayer(font2, ufo2); }).find("Too many ligature components"), std::string::npos);
}

// Three ways for contents.plist to lead out of the layer: a file name with a path in it, a glyph
// file that is a link, and a layer folder that is a link. Each has to be refused by its own
// message, not by a failure to open something.
TEST(GlifReading, GlyphFileNamesStayInsideTheirLayerFolder) {
  // Parent and subfolder paths with either separator, a drive prefix, an absolute path, the bare
  // parent folder and an empty name.
  for (const char* name : {"../a.glif", "sub/a.glif", "sub\\a.glif", "C:a.glif", "/etc/passwd", "..", ""}) {
    SCOPED_TRACE(name);
    test::TScratch scratch("glif_names");
    const std::string ufo = scratch.fPath + "/n.ufo";
    std::filesystem::create_directories(ufo + "/glyphs");
    test::WriteFileText(scratch.fPath + "/a.glif", Glif("a", ""));
    // Written by hand, because WriteLayer derives the file name from the glyph name.
    test::WriteFileText(ufo + "/glyphs/contents.plist",
                        std::string("<plist><dict><key>a</key><string>") + name + "</string></dict></plist>");
    TFontContainer font;
    EXPECT_EQ(test::ExceptionMessage([&] { ImportDefaultLayer(font, ufo); }).rfind("Invalid glyph file name: ", 0), 0u);
  }
  // A link out of the layer folder is refused as well.
  test::TScratch scratch("glif_link");
  const std::string ufo = scratch.fPath + "/l.ufo";
  std::filesystem::create_directories(ufo + "/glyphs");
  // The link's target exists and is a valid GLIF, and the name a.glif is fine by itself. Only the
  // place the link leads to can be the ground for refusing it.
  test::WriteFileText(scratch.fPath + "/outside.glif", Glif("a", ""));
  std::filesystem::create_symlink(scratch.fPath + "/outside.glif", ufo + "/glyphs/a.glif");
  test::WriteFileText(ufo + "/glyphs/contents.plist", "<plist><dict><key>a</key><string>a.glif</string></dict></plist>");
  TFontContainer font;
  EXPECT_EQ(test::ExceptionMessage([&] { ImportDefaultLayer(font, ufo); }).rfind("Invalid glyph file name: ", 0), 0u);
  // So is a layer folder that is a link out of the UFO folder.
  const std::string linked = scratch.fPath + "/k.ufo";
  std::filesystem::create_directories(linked);
  std::filesystem::create_directories(scratch.fPath + "/elsewhere");
  // A complete layer stands behind the link, so without the check on the folder this import would
  // succeed.
  test::WriteFileText(scratch.fPath + "/elsewhere/a.glif", Glif("a", ""));
  test::WriteFileText(scratch.fPath + "/elsewhere/contents.plist",
                      "<plist><dict><key>a</key><string>a.glif</string></dict></plist>");
  std::filesystem::create_directory_symlink(scratch.fPath + "/elsewhere", linked + "/glyphs");
  TFontContainer other;
  // The message is about the layer folder this time: the refusal comes before any glyph file name
  // is looked at.
  EXPECT_EQ(test::ExceptionMessage([&] { ImportDefaultLayer(other, linked); }).rfind("Invalid layer folder name: ", 0),
            0u);
}

// Drives the reader step by step, because two layers go through the same reader, the background
// after the foreground.
TEST(GlifReading, BackgroundGlyphsGoToTheMasksAndMissingOnesAreSkipped) {
  test::TScratch scratch("glif_background");
  const std::string ufo = scratch.fPath + "/b.ufo";
  const std::string square = Contour(Pt(0, 0, "line") + Pt(0, 10, "line") + Pt(10, 10, "line"));
  WriteLayer(ufo, "glyphs",
             {{"a", Glif("a", "<advance width=\"300\"/>")}, {"b", Glif("b", "<outline>" + square + "</outline>")}});
  // Another order than in the foreground, with an extra glyph first, so glyphs matched by position
  // instead of by name would end up in the wrong place.
  WriteLayer(ufo, "glyphs.public.background",
             {{"ghost", Glif("ghost", "<outline>" + square + "</outline>")},
              {"b", Glif("b", "<outline>" + square + "</outline>")},
              {"a", Glif("a", "<advance width=\"999\"/><outline><component base=\"b\"/></outline>")}});
  TFontContainer font;
  TUFOReader reader(font, ufo);
  font.BeginUpdate();
  // The foreground comes first: a background glyph is only attached to a glyph the font already
  // has, and "ghost" is skipped for lack of one.
  reader.ReadGlyphMapping("glyphs");
  reader.ImportGlyphs();
  // Set before the second mapping is read and the masks are imported. The mapping must be that of
  // the background folder by then.
  reader.fDirNameMasks = "glyphs.public.background";
  reader.ReadGlyphMapping(reader.fDirNameMasks);
  reader.ImportBackgroundGlyphs();
  font.EndUpdate();
  EXPECT_EQ(reader.Warnings(), (std::vector<std::string>{"Background glyph 'ghost' does not exist in the font"}));
  TGlyphLayerMaster& a = *font[0]->Layers().DefaultMaster();
  EXPECT_EQ(a.Metrics().IntValueAW(), 300);  // the background's advance is not applied
  // The foreground of "a" has no outline and must stay empty: the background's component belongs
  // in the mask alone.
  EXPECT_EQ(a.Outline().Elements().Count(), 0);
  std::vector<std::string> mask;
  DumpElements(a.Mask().Outline().Elements(), true, mask);
  // The component is decomposed in the mask.
  EXPECT_EQ(mask, (std::vector<std::string>{"path closed cubic 0,0,on 0,10,on 10,10,on"}));
}

// No time is asserted. Work that grew with the square of the number of points would show as a test
// that hardly ends.
TEST(GlifReading, ManyPointsCostTheirNumber) {
  test::TScratch scratch("glif_large");
  std::string points;
  constexpr int kPoints = 200000;
  // The longest point, such as x 999 and y 199 with its type, takes 36 characters, so 40 for each
  // avoids any regrowth.
  points.reserve(kPoints * 40);
  // No two points are equal: point 123456 lies at (456, 123).
  for (int i = 0; i < kPoints; ++i) points += Pt(i % 1000, i / 1000, "line");
  const std::string ufo = WriteLayer(scratch.fPath + "/l.ufo", "glyphs", {{"a", Glif("a", "<outline>" + Contour(points) + "</outline>")}});
  TFontContainer font;
  ImportDefaultLayer(font, ufo);
  EXPECT_EQ(font[0]->Layers().DefaultMaster()->Outline().Elements()[0]->AsPath()->Contour().Count(), kPoints);
}

// Reads a single file into a list owned by the caller and checks that the font stays as it was.
TEST(GlifReading, OneGlifFileIntoTheCallersList) {
  test::TScratch scratch("glif_single");
  const std::string file = scratch.fPath + "/one.glif";
  // Holds one of everything that could leak into the font: an advance, a code point, a component
  // and a named move point. The format is 2, so that point is no anchor, unlike in the GLIF 1
  // glyph of the anchor test.
  test::WriteFileText(file, Glif("x", "<advance width=\"800\"/><unicode hex=\"0078\"/><outline>" +
                                          Contour(Pt(0, 0, "line") + Pt(0, 50, "line") + Pt(50, 50, "line")) +
                                          "<component base=\"space\"/>" +
                                          Contour("<point x=\"7\" y=\"8\" type=\"move\" name=\"top\"/>") +
                                          "</outline>"));
  TFontContainer font;
  font.Init(false, 8);
  TOutlineElements elements(nullptr);
  const std::unique_ptr<TUFOImporter> importer = TProgramInterchangeFormats().NewUFOImporter(font);
  importer->ProcessSingleGlyph(elements, 1, file);
  std::vector<std::string> dump;
  DumpElements(elements, true, dump);
  // The component is skipped (only this glyph is known), the one move point
  // stays an open path, and nothing else of the file reaches the font.
  EXPECT_EQ(dump, (std::vector<std::string>{"path closed cubic 0,0,on 0,50,on 50,50,on", "path open cubic 7,8,on"}));
  // -1 means that no glyph has the code point, although the file names 0078.
  EXPECT_EQ(font.GlyphIndexByCodepoint(0x78), -1);
  // A GLIF file is no glyph-order file.
  EXPECT_NE(test::ExceptionMessage([&] { importer->ReorderGlyphsFromFile(file); }).find("plist not found"),
            std::string::npos);
  test::WriteFileText(file, Glif("x", "", "3"));
  // A refused format reaches the caller of the single-glyph call as an exception too.
  EXPECT_THROW(importer->ProcessSingleGlyph(elements, 1, file), EUFOException);
}

}  // namespace
}  // namespace vf
