// The font controller with the program's own SVG reader and tracer: a glyph
// copied as SVG comes back through the SVG paste in its own shape, and a
// freehand drawing is traced into the shown layer as one undoable step,
// only when the trace succeeds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "interchange/programinterchangeformats.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "fontactionrunner.h"
#include "support/mapclipboard.h"

namespace vf::test {
namespace {

class TracingImport : public ::testing::Test {
protected:
  void SetUp() override {
    fSaved = SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>());
    TTrueTypeFontManager::SetClipboard(&fClipboard);
  }
  void TearDown() override {
    TTrueTypeFontManager::SetClipboard(nullptr);
    SetInterchangeFormats(std::move(fSaved));
  }
  static TOutlineElements& Elements(TFontActionRunner& aRunner, int aGlyph) {
    return aRunner.Font().Items(aGlyph)->Layers().DefaultMaster()->Outline().Elements();
  }
  std::unique_ptr<TInterchangeFormats> fSaved;
  TMapClipboard fClipboard;
};

TEST_F(TracingImport, AGlyphCopiedAsSvgPastesBackInItsOwnShape) {
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  const int o = font.Glyph("O"), target = font.Glyph("H");
  font.Select({o});
  TGlyphLayerMaster& source = *font.Font().Items(o)->Layers().DefaultMaster();
  for (int32_t i = 0; i < source.Outline().Elements().Count(); ++i) source.GetSelection().AddElementSelection(i);
  ASSERT_TRUE(font.Manager().CopySelectedContours());
  // Only the SVG text stays on the clipboard.
  const std::string svg = fClipboard.Data(kMimeSVG);
  ASSERT_FALSE(svg.empty());
  fClipboard.Clear();
  fClipboard.SetData(kMimeSVG, svg);
  font.Select({target});
  const int before = Elements(font, target).Count(), undo = font.UndoCount();
  ASSERT_TRUE(font.Manager().ImportGlyphOutlineFromClipBoard());
  EXPECT_EQ(font.UndoCount(), undo + 1);
  TOutlineElements& pasted = Elements(font, target);
  ASSERT_EQ(pasted.Count(), before + source.Outline().Elements().Count());
  // The same contours, up to the copy's scale: the boxes keep their proportions.
  auto box = [](TOutlineElements& aElements, int32_t aFirst) {
    TOutlineContours contours;
    for (int32_t i = aFirst; i < aElements.Count(); ++i)
      if (TOutlinePath* path = aElements[i]->AsPath()) contours.AddDuplicateFrom(path->Contour());
    TDoubleRect r = contours.CalculateContourVisualBoundings();
    r.NormalizeRect();
    return r;
  };
  const TDoubleRect a = box(source.Outline().Elements(), 0), b = box(pasted, before);
  ASSERT_GT(a.Width(), 0);
  EXPECT_NEAR(b.Width() / a.Width(), std::fabs(b.Bottom - b.Top) / std::fabs(a.Bottom - a.Top), 0.01);
}

TEST_F(TracingImport, AFreehandDrawingIsTracedIntoTheShownLayerOnlyWhenTheTraceSucceeds) {
  TFontActionRunner font("");
  const int glyph = 1;
  font.Select({glyph});
  TBitmap drawn(40, 40);
  drawn.Fill(0xFFFFFFFFu);
  for (int32_t y = 10; y < 30; ++y)
    for (int32_t x = 10; x < 30; ++x) drawn.ScanLine(y)[x] = 0xFF000000u;
  ASSERT_TRUE(font.Manager().ImportFromFreeDraw(drawn, 2.0, {100, 0}, "Free Draw"));
  EXPECT_EQ(font.UndoCount(), 1);
  TOutlineElements& elements = Elements(font, glyph);
  ASSERT_EQ(elements.Count(), 1);
  // A drawing with more pieces than the tracer takes fails: nothing is added.
  TBitmap checkers(1460, 1460);
  for (int32_t y = 0; y < checkers.Height(); ++y)
    for (int32_t x = 0; x < checkers.Width(); ++x) checkers.ScanLine(y)[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  EXPECT_FALSE(font.Manager().ImportFromFreeDraw(checkers, 1.0, {0, 0}, "Free Draw"));
  EXPECT_EQ(font.UndoCount(), 1);
  EXPECT_EQ(elements.Count(), 1);
}

}  // namespace
}  // namespace vf::test
