/*
 * Tests colour glyphs, which are stacks of other glyphs each paired with a palette entry, along
 * with the palettes and the SVG documents made from such stacks. Most tests start from TColorFont,
 * whose colour glyph puts one square over another, and then draw, convert, edit or store that
 * stack. The stream tests cover a project form that names glyphs by number and another form that
 * names them by glyph name, and they check what a failed load leaves behind. Generated SVG is
 * judged by Python, through an XML parser and fontTools, so the path data need not match a fixed
 * text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/colorhelpers.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/drawing.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "truetypeglyphs.h"

namespace vf {
namespace {

// Counts the fills by colour and the background clears.
class TFillCanvas : public TCanvas {
public:
  int32_t Width() const override { return 100; }
  int32_t Height() const override { return 100; }
  bool BeginScene() override { return true; }
  void EndScene() override {}
  void Clear(uint32_t) override {}
  // The colours are kept in call order, so comparing the vector also checks the order in which the
  // layers are drawn.
  void FillPath(const TPathData&, TFillRule, uint32_t aColor, float) override { Fills.push_back(aColor); }
  void StrokePath(const TPathData&, const TStrokeStyle&, uint32_t, float) override {}
  void DrawBitmap(const TBitmap&, float, float, float, float, bool) override {}
  std::vector<uint32_t> Fills;
};

// Adds one closed square by its corners, clockwise with y upwards: for 100, 100, 50 these are
// (100,100), (100,150), (150,150) and (150,100).
void Square(TOutlineBase& aOutline, double aX, double aY, double aSize) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  c.AddNewPointDouble(aX, aY, true);
  c.AddNewPointDouble(aX, aY + aSize, true);
  c.AddNewPointDouble(aX + aSize, aY + aSize, true);
  c.AddNewPointDouble(aX + aSize, aY, true);
}

// A font with two ink glyphs (a square at 0 and one at 100) and a colour
// glyph stacking them in red and in the foreground colour.
struct TColorFont {
  TColorFont() {
    Font.Init(false, 8);
    Font.BeginUpdate();
    Low = Font.AddGlyph();
    High = Font.AddGlyph();
    Color = Font.AddGlyph();
    Square(*Low->MainOutline(), 0, 0, 50);
    Square(*High->MainOutline(), 100, 100, 50);
    TFontPalette& palette = Font.Palettes().Add();
    palette.Add(0xFFFF0000);
    // The foreground colour is stored beside the entries, not among them. The palette therefore
    // has one entry, index 0, and the second layer gets green through cForegroundPaletteEntry.
    palette.ForegroundColor = 0xFF00FF00;
    Color->ColorGlyphs().Add(Low, 0);
    Color->ColorGlyphs().Add(High, cForegroundPaletteEntry);
    Font.EndUpdate();
  }
  TFontContainer Font;
  TGlyphContainer* Low;
  TGlyphContainer* High;
  TGlyphContainer* Color;
};

TEST(ColorGlyphs, LayerHooksAnswerFromTheLayerGlyphs) {
  TColorFont f;
  // The hooks are called through the base class, as the layer code sees the glyph.
  TLayerGlyph& glyph = *f.Color;
  EXPECT_EQ(glyph.ColorGlyphCount(), 2);
  TDoubleRect box;
  // Layer 1 is the high square, so its box runs from 100 to 150. With two layers, index 2 must
  // answer false instead of throwing.
  ASSERT_TRUE(glyph.ColorGlyphInkBox(1, nullptr, box));
  EXPECT_EQ(box.Left, 100);
  EXPECT_EQ(box.Right, 150);
  EXPECT_FALSE(glyph.ColorGlyphInkBox(2, nullptr, box));
  // The pointers are equal, so the hook hands out the layer glyph's own outline and not a copy;
  // changing it would change that glyph.
  EXPECT_EQ(glyph.ColorGlyphOutline(0, nullptr).get(), f.Low->MainOutline());
  EXPECT_EQ(glyph.ColorGlyphOutline(-1, nullptr), nullptr);
  // The box of the stack is the union of its layers: 0 to 50 and 100 to 150 give 0 to 150.
  const TDoubleRect all = f.Color->ColorGlyphs().GetBoundingBox(nullptr);
  EXPECT_EQ(all.Left, 0);
  EXPECT_EQ(all.Right, 150);
  EXPECT_EQ(glyph.ModeNormalized(TGlyphDrawMode::gdmColorIfAvailable), TGlyphDrawMode::gdmColorCOLR);
  EXPECT_TRUE(f.Color->HasColor());
  EXPECT_TRUE(f.Color->UsesColor(cForegroundPaletteEntry));
  EXPECT_FALSE(f.Low->HasColor());
}

TEST(ColorGlyphs, DrawnLayerByLayerInTheirPaletteColours) {
  TColorFont f;
  TOutlineDrawOptions options;
  options.DrawLine = false;
  options.GlyphDrawMode = TGlyphDrawMode::gdmColorCOLR;
  TOutlinePositionScaleTransformData transform;
  TFillCanvas canvas;
  f.Color->Layers().DefaultMaster()->DrawOnBitmap(canvas, options, transform);
  EXPECT_EQ(canvas.Fills, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00}));

  // An empty stack draws no outline at all.
  TFillCanvas empty;
  // The low glyph has an outline of its own but no layers, so the call must not fall back to
  // filling that outline.
  f.Low->DrawColorGlyphs(empty, options, transform);
  EXPECT_TRUE(empty.Fills.empty());
}

TEST(ColorGlyphs, SvgDocumentReachesTheLayer) {
  TColorFont f;
  std::string document;
  double upem = 0;
  EXPECT_FALSE(f.Low->SvgDocument(document, upem));
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  f.Low->ColorSVGDocument().Write(svg.data(), static_cast<int64_t>(svg.size()));
  ASSERT_TRUE(f.Low->SvgDocument(document, upem));
  EXPECT_EQ(document, svg);
  // The units per em come back with the document. The fixture sets none, so 2048 is the value the
  // font has after Init.
  EXPECT_EQ(upem, 2048);
  EXPECT_EQ(f.Low->ModeNormalized(TGlyphDrawMode::gdmColorIfAvailable), TGlyphDrawMode::gdmColorSVG);
}

std::string DocumentText(TGlyphContainer& aGlyph) {
  // The text is read from the start of the memory, whatever the stream position, which stands at
  // the end after a write.
  TMemoryStream& doc = aGlyph.ColorSVGDocument();
  return std::string(reinterpret_cast<const char*>(doc.Memory()), static_cast<size_t>(doc.Size()));
}

// The SVG drawn from the layers, as an XML parser reads it: the fill or
// stroke attributes of each path, one line per path.
const char* const kSvgPaths = R"(
import sys
from xml.dom import minidom
svg = minidom.parse(sys.argv[1]).documentElement
print(svg.tagName, svg.getAttribute('version'), svg.namespaceURI)
for p in svg.getElementsByTagName('path'):
    names = sorted(k for k in p.attributes.keys() if k != 'd')
    print(' '.join(n + '=' + p.getAttribute(n) for n in names))
)";

TEST(ColorGlyphs, SvgFromTheLayersInEachStyle) {
  TColorFont f;
  f.Font.BeginUpdate();
  // An alpha of 0x80 is 128 / 255 = 0.50196078, the opacity expected below. The foreground layer
  // is opaque and gets no opacity attribute.
  f.Font.Palettes()[0].Items(0).Color = 0x80FF2000;
  struct TCase {
    bool CPAL, SingleLine;
    const char* Paths;
  };
  for (const TCase& c : {
           TCase{false, false,
                 "fill=#FF2000 fill-opacity=0.50196078\nfill=currentColor\n"},
           TCase{true, false,
                 "fill=var(--color0, #FF2000) fill-opacity=0.50196078\nfill=currentColor\n"},
           TCase{false, true,
                 "fill=none stroke=#FF2000 stroke-linecap=round stroke-linejoin=round stroke-opacity=0.50196078 "
                 "stroke-width=64\nfill=none stroke=currentColor stroke-linecap=round stroke-linejoin=round "
                 "stroke-width=64\n"}}) {
    // The same glyph is converted three times, so each call must replace the previous document and
    // not append to it. With CPAL the colour becomes a palette variable with the plain colour as
    // fallback; with SingleLine the paths are stroked, not filled.
    f.Color->ConvertCOLRtoSVG(c.CPAL, c.SingleLine, 64, 0);
    const std::string text = DocumentText(*f.Color);
    // The prefix is exactly 83 characters, with its line end. scale(1,-1) turns the upward y of
    // the outlines into SVG's downward y. Stopping here on a mismatch also keeps the substr below
    // from starting before the text.
    ASSERT_EQ(text.substr(0, 83),
              "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\"><g transform=\"scale(1,-1)\">\r\n");
    EXPECT_EQ(text.substr(text.size() - 12), "</g></svg>\r\n");
    const std::string file = ::testing::TempDir() + "/colour.svg";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    const test::TProcessResult peer = test::RunPython(kSvgPaths, {file});
    ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
    EXPECT_EQ(peer.Output, std::string("svg 1.1 http://www.w3.org/2000/svg\n") + c.Paths);
  }
  EXPECT_TRUE(f.Color->States().Contains(TGlyphContainerState::gsPropertyChanged));
  // The glyph now has both layers and a document, and the layers take precedence.
  EXPECT_EQ(f.Color->ModeNormalized(TGlyphDrawMode::gdmColorIfAvailable), TGlyphDrawMode::gdmColorCOLR);

  // Without layers the document is emptied, and the glyph still changed.
  f.Font.EndUpdate();
  f.Font.BeginUpdate();
  f.Low->ColorSVGDocument().Write("x", 1);
  // The single byte written before must be gone afterwards: converting a glyph without layers
  // clears its document instead of leaving it alone.
  f.Low->ConvertCOLRtoSVG(false, false, 1, 0);
  EXPECT_EQ(f.Low->ColorSVGDocument().Size(), 0);
  EXPECT_TRUE(f.Low->States().Contains(TGlyphContainerState::gsPropertyChanged));
  f.Font.EndUpdate();
}

TEST(ColorGlyphs, DeletedLayerGlyphsLeaveTheStack) {
  TColorFont f;
  f.Font.BeginUpdate();
  f.Low->MarkForDeletion();
  // The deletion is carried out when the update ends. The high square then moves up to index 0,
  // and f.Low must not be used any more.
  f.Font.EndUpdate();
  ASSERT_EQ(f.Color->ColorGlyphs().Count(), 1);
  EXPECT_EQ(f.Color->ColorGlyphs().Items(0).fGlyph, f.High);
}

TEST(ColorGlyphs, StackEditsFireOneChangeEach) {
  TColorFont f;
  TColorGlyphs& stack = f.Color->ColorGlyphs();
  int changes = 0;
  // The handler counts calls and does not look at what changed.
  stack.fOnChange = [&](TColorGlyphs&) { ++changes; };
  stack.ChangeGlyphOrder(0, 1);
  EXPECT_EQ(stack.Items(0).fGlyph, f.High);
  // Moving a layer to the place it already has still counts as an edit, so together with the swap
  // before and the entry change after it there are three calls.
  stack.ChangeGlyphOrder(1, 1);
  stack.SetPaletteEntryIndex(0, 0);
  EXPECT_EQ(changes, 3);
  // With two layers the valid positions are 0 and 1. An invalid index throws; it is not clamped.
  EXPECT_THROW(stack.ChangeGlyphOrder(0, 2), EArgumentOutOfRangeException);
  EXPECT_THROW(stack.Items(2), EArgumentOutOfRangeException);
  EXPECT_THROW(stack.Delete(-1), EArgumentOutOfRangeException);
}

TEST(Palettes, ColoursAndEntryIndexes) {
  TPalettesList list;
  // Without a palette no index is valid, not even the foreground entry, which becomes valid once a
  // palette exists.
  EXPECT_FALSE(list.ValidEntryIndex(0));
  EXPECT_FALSE(list.ValidEntryIndex(cForegroundPaletteEntry));
  TFontPalette& p = list.Add();
  p.Add(0x80102030);
  p.Add(0xFF102030);  // the same colour, opaque
  p.Add(0xFFFFFFFF);
  EXPECT_TRUE(list.ValidEntryIndex(cForegroundPaletteEntry));
  EXPECT_TRUE(list.ValidEntryIndex(2));
  EXPECT_FALSE(list.ValidEntryIndex(3));
  EXPECT_EQ(p.GetColor(cForegroundPaletteEntry), p.ForegroundColor);
  // An index outside the entries gives opaque black instead of an error.
  EXPECT_EQ(p.GetColor(3), 0xFF000000u);
  EXPECT_EQ(p.GetColor(-1), 0xFF000000u);
  EXPECT_EQ(p.FindClosestColor(0x00112233), 0);  // equal distances: the lower index; alpha ignored
  // Each channel is 15 away from white but at least 192 away from the dark entries, so index 2
  // wins.
  EXPECT_EQ(p.FindClosestColor(0xFFF0F0F0), 2);
  // An empty palette also answers 0, so the result is not proof that such an entry exists.
  EXPECT_EQ(TFontPalette().FindClosestColor(0xFF123456), 0);
}

TEST(Palettes, StreamFormsKeepEveryBit) {
  TPalettesList list;
  TFontPalette& p = list.Add();
  p.ForegroundColor = 0x12345678;
  p.BackgroundColor = 0x9ABCDEF0;
  p.Add(0x00FF00FF);
  p.Add(0xFFFFFFFE);
  // A palette without entries follows, to show that a count of 0 is stored and read in its place.
  list.Add();
  TMemoryStream stream;
  list.SaveToStream(stream);
  stream.SetPosition(0);
  TPalettesList read;
  read.LoadFromStream(stream, cPaletteARGBVersion);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read[0].ForegroundColor, 0x12345678u);
  EXPECT_EQ(read[0].BackgroundColor, 0x9ABCDEF0u);
  ASSERT_EQ(read[0].Count(), 2);
  EXPECT_EQ(read[0].Items(1).Color, 0xFFFFFFFEu);
  EXPECT_EQ(read[1].Count(), 0);
  // Nothing may be left over: a reader that stopped short would misread the data stored after the
  // palettes.
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST(Palettes, LegacyFormTurnsSystemColoursOpaque) {
  TMemoryStream stream;
  WriteBigEndianWord(stream, 1);  // palettes
  WriteBigEndianWord(stream, 1);  // colours
  // The order is the two counts, the foreground colour, the background colour and then the
  // entries. The first two colours carry no alpha and are read as opaque, so 11 22 33 becomes
  // 0xFF112233, while the entry keeps its alpha of 0x40.
  WriteBigEndianInteger(stream, static_cast<int32_t>(RGBToColor(0x11, 0x22, 0x33)));
  WriteBigEndianInteger(stream, static_cast<int32_t>(RGBToColor(0xFF, 0xFF, 0xFF)));
  WriteBigEndianCardinal(stream, 0x40ABCDEF);
  stream.SetPosition(0);
  TPalettesList list;
  // One version below cPaletteARGBVersion selects the older form.
  list.LoadFromStream(stream, cPaletteARGBVersion - 1);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].ForegroundColor, 0xFF112233u);
  EXPECT_EQ(list[0].BackgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(list[0].Items(0).Color, 0x40ABCDEFu);
}

TEST(Palettes, TruncatedSectionsRaiseAndKeepTheList) {
  TPalettesList list;
  list.Add().Add(0xFF010203);
  TMemoryStream full;
  list.SaveToStream(full);
  const struct {
    int64_t Keep;
    int32_t Count;  // overrides the stored colour count when not 0
  } cases[] = {{1, 0}, {2, 0}, {full.Size() - 1, 0}, {full.Size(), 0x7FFFFFFF}, {full.Size(), -1}};
  // The cases cut the data inside the palette count, right after it and one byte before the end,
  // then claim a huge and a negative colour count over complete data.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(full.Memory(), full.Memory() + c.Keep);
    if (c.Count) {
      // The colour count follows the two-byte palette count, so it fills bytes 2 to 5, lowest byte
      // first: 0x7FFFFFFF is stored as FF FF FF 7F.
      for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(2 + i)] = static_cast<uint8_t>(c.Count >> (8 * i));
    }
    TMemoryStream stream(bytes);
    TPalettesList target;
    target.Add().Add(0xFFABCDEF);
    EXPECT_ANY_THROW(target.LoadFromStream(stream, cPaletteARGBVersion)) << c.Keep << " " << c.Count;
    // The target keeps its old palette after the exception, so a load must not touch the list
    // before the whole section has been read.
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target[0].Items(0).Color, 0xFFABCDEFu);
  }
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(ColorGlyphs, ProjectFormDropsLayersOfMissingGlyphsOnly) {
  TColorFont f;
  f.Font.BeginUpdate();
  TMemoryStream stream;
  // The count is followed by that many pairs of glyph number and palette entry.
  WriteInteger(stream, 5);
  // Entry 1 is beyond palette 0 and -3 is no entry at all.
  for (int32_t pair : {2, 0, 3, cForegroundPaletteEntry, 99, 0, 2, 1, 3, -3}) WriteInteger(stream, pair);
  stream.SetPosition(0);
  f.Color->LoadColorDataFromStream(stream);
  ASSERT_EQ(f.Color->ColorGlyphs().Count(), 4);  // only glyph 99 is dropped
  EXPECT_EQ(f.Color->ColorGlyphs().Items(1).fGlyph, f.High);
  // Entry 1 is kept although palette 0 has one entry, since the palette may gain more later. The
  // impossible entry -3 is replaced by 0, and its layer stays.
  EXPECT_EQ(f.Color->ColorGlyphs().Items(2).fPaletteEntryIndex, 1);
  EXPECT_EQ(f.Color->ColorGlyphs().Items(3).fPaletteEntryIndex, 0);

  TMemoryStream written;
  f.Color->SaveColorDataToStream(written);
  // Four bytes hold the count and eight each of the four layers: 36 in all.
  EXPECT_EQ(written.Size(), 4 + 4 * 8);

  // A count beyond the data raises and keeps the stack.
  TMemoryStream truncated(std::vector<uint8_t>(written.Memory(), written.Memory() + written.Size() - 1));
  // The count still says four, but the last entry lacks its final byte.
  EXPECT_ANY_THROW(f.Color->LoadColorDataFromStream(truncated));
  EXPECT_EQ(f.Color->ColorGlyphs().Count(), 4);
  f.Font.EndUpdate();
}

// A palette inserted empty in front leaves palette 0 without entries for a
// while; stored and read back meanwhile, the colour layers stay as they were.
TEST(ColorGlyphs, LayersSurviveAPaletteZeroWithoutTheirEntries) {
  TColorFont f;
  f.Font.BeginUpdate();
  f.Font.Palettes().Add();
  TMemoryStream stream;
  f.Color->SaveColorDataToStream(stream);
  // Clearing first makes the new empty palette number 0, so the entry 0 stored in the stream does
  // not exist while the stack is read back.
  f.Font.Palettes().Clear();
  f.Font.Palettes().Add();  // palette 0 is empty now
  stream.SetPosition(0);
  f.Color->LoadColorDataFromStream(stream);
  f.Font.EndUpdate();
  ASSERT_EQ(f.Color->ColorGlyphs().Count(), 2);
  EXPECT_EQ(f.Color->ColorGlyphs().Items(0).fGlyph, f.Low);
  EXPECT_EQ(f.Color->ColorGlyphs().Items(0).fPaletteEntryIndex, 0);
  EXPECT_EQ(f.Color->ColorGlyphs().Items(1).fPaletteEntryIndex, cForegroundPaletteEntry);
}

TEST(ColorGlyphs, ByNameFormTravelsToAnotherFont) {
  TColorFont source;
  TMemoryStream stream;
  source.Color->SaveColorDataToStreamCB(stream);

  // The target has only the high square, under its name, and no palette.
  TFontContainer target;
  target.Init(false, 8);
  target.BeginUpdate();
  source.High->fName = "high";
  // The first save ran before the glyph had its name, so it is thrown away and the stack is saved
  // again with "high" in it.
  stream.Clear();
  source.Color->SaveColorDataToStreamCB(stream);
  target.AddGlyph()->SetName("high");
  TGlyphContainer* color = target.AddGlyph();
  stream.SetPosition(0);
  color->LoadColorDataFromStreamCB(stream);
  // The low square has no counterpart in the target, so its layer is dropped and the high one is
  // matched by name alone.
  ASSERT_EQ(color->ColorGlyphs().Count(), 1);
  EXPECT_EQ(color->ColorGlyphs().Items(0).fGlyph->Name(), "high");
  // The foreground colour needs no palette, so the entry stays.
  EXPECT_EQ(color->ColorGlyphs().Items(0).fPaletteEntryIndex, cForegroundPaletteEntry);
  target.EndUpdate();
}


// The judge of SVG documents drawn from a real font's layers: "glyphs FONT
// NAME..." prints the units per em, then fontTools' bounds of each glyph;
// "svg FILE" the style attributes and the bounds of each path's outline.
const char* const kLayerBounds = R"(
import sys
from fontTools.pens.boundsPen import BoundsPen
def box(b): return ' '.join(str(round(v)) for v in b)
if sys.argv[1] == 'glyphs':
    from fontTools.ttLib import TTFont
    f = TTFont(sys.argv[2])
    print(f['head'].unitsPerEm)
    gs = f.getGlyphSet()
    for name in sys.argv[3:]:
        pen = BoundsPen(gs)
        gs[name].draw(pen)
        print(box(pen.bounds))
else:
    from xml.dom import minidom
    from fontTools.svgLib.path import parse_path
    for p in minidom.parse(sys.argv[2]).getElementsByTagName('path'):
        names = sorted(k for k in p.attributes.keys() if k != 'd')
        pen = BoundsPen(None)
        parse_path(p.getAttribute('d'), pen)
        print(' '.join(n + '=' + p.getAttribute(n) for n in names) + ' | ' + box(pen.bounds))
)";

TEST(ColorGlyphs, FontWideConversionDrawsEveryEmptyDocumentFromTheCurrentPalette) {
  const std::string path = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  ASSERT_FALSE(path.empty()) << "NotoSans-Regular.ttf is not installed";
  const test::TProcessResult glyphs = test::RunPython(kLayerBounds, {"glyphs", path, "B", "O"});
  ASSERT_EQ(glyphs.ExitCode, 0) << glyphs.Errors;
  std::istringstream glyphLines(glyphs.Output);
  int unitsPerEm = 0;
  // std::ws takes the line end after the number; without it the first getline would return an
  // empty line and both boxes would be off by one.
  glyphLines >> unitsPerEm >> std::ws;
  std::string boxB, boxO;
  std::getline(glyphLines, boxB);
  std::getline(glyphLines, boxO);

  TFontContainer font;
  test::LoadTrueTypeGlyphs(font, path, unitsPerEm);
  TGlyphContainer *a = nullptr, *b = nullptr, *o = nullptr, *d = nullptr, *e = nullptr;
  ASSERT_TRUE(font.GlyphByName("A", a) && font.GlyphByName("B", b) && font.GlyphByName("O", o) &&
              font.GlyphByName("D", d) && font.GlyphByName("E", e));
  font.Palettes().Add().Add(0xFFFF0000);
  font.Palettes()[0].Add(0xFF00FF00);
  font.Palettes().Add().Add(0xFF0000FF);
  font.Palettes()[1].Add(0x80102030);
  // Palette 1 becomes the current one, so the documents must show blue and 102030 at half opacity.
  // Red or green would mean that palette 0 was used.
  font.SetColorPaletteIndex(1);
  font.BeginUpdate();
  // Three situations are set up: "A" has layers and no document, "D" has layers and a document,
  // and "E" has neither.
  a->ColorGlyphs().Add(b, 0);
  a->ColorGlyphs().Add(o, 1);
  d->ColorGlyphs().Add(o, 0);
  const std::string kept = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  d->ColorSVGDocument().Write(kept.data(), static_cast<int64_t>(kept.size()));
  font.EndUpdate();

  const test::TScratch folder("colrtosvg");
  // Returns what the peer prints for the document, a line per path. The exit code is checked with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto judge = [&](TGlyphContainer& aGlyph) {
    const std::string file = folder.fPath + "/a.svg";
    const std::string text = DocumentText(aGlyph);
    test::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    const test::TProcessResult peer = test::RunPython(kLayerBounds, {"svg", file});
    EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
    return peer.Output;
  };
  // Strokes are the units per em div 32 wide (1000 / 32 = 31.25); the
  // outlines are the layer glyphs'.
  font.BeginUpdate();
  font.ConvertCOLRtoSVG(true, true);
  // "E" counts as changed although its document was and stays empty, whereas "D" is passed over
  // because it already has one.
  EXPECT_TRUE(e->States().Contains(TGlyphContainerState::gsPropertyChanged));
  EXPECT_FALSE(d->States().Contains(TGlyphContainerState::gsPropertyChanged));
  font.EndUpdate();
  ASSERT_EQ(unitsPerEm, 1000);
  const std::string stroke = " stroke-linecap=round stroke-linejoin=round";
  // The width of 31.25 is cut to 31. The boxes are those of the path data, so they equal the layer
  // glyphs' boxes without the stroke's thickness.
  EXPECT_EQ(judge(*a), "fill=none stroke=var(--color0, #0000FF)" + stroke + " stroke-width=31 | " + boxB + "\n" +
                           "fill=none stroke=var(--color1, #102030)" + stroke +
                           " stroke-opacity=0.50196078 stroke-width=31 | " + boxO + "\n");
  EXPECT_EQ(DocumentText(*d), kept);
  EXPECT_EQ(e->ColorSVGDocument().Size(), 0);

  // A glyph that has a document keeps it; an emptied one is drawn anew.
  const std::string first = DocumentText(*a);
  font.BeginUpdate();
  font.ConvertCOLRtoSVG(false, false);
  // The flags differ from the first call, so a redrawn document would have fills in place of
  // strokes; the same text shows that it was kept.
  EXPECT_EQ(DocumentText(*a), first);
  a->ColorSVGDocument().Clear();
  font.ConvertCOLRtoSVG(false, false);
  font.EndUpdate();
  // After the clear the document is drawn with the new flags: plain colours without palette
  // variables, and filled paths.
  EXPECT_EQ(judge(*a), "fill=#0000FF | " + boxB + "\nfill=#102030 fill-opacity=0.50196078 | " + boxO + "\n");
}

}  // namespace
}  // namespace vf
