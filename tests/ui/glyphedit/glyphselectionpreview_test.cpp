// The painted frame during a lasso or rectangle drag: the outline being
// dragged and the points its release would select (fontTools' points inside
// the outline), while the glyph's own selection stays as it was.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "ui/glyphedit/glypheditservices.h"
#include "ui/glyphedit/glyphkeyharness.h"
#include "ui/glyphedit/glyphpeerpoints.h"

namespace vf::test {
namespace {

using M = TGlyphMode;
using B = TGlyphMouseButton;

// Marker totals for one painted frame. The selected markers are counted in fAll too, so fSelected
// never exceeds it.
struct TPreviewCounts {
  int fSelected = 0, fAll = 0;
};

// Sums the painter's counters per marker kind, so it must be called after the frame it is about
// and before another one is painted. With 3 selected and 5 plain markers it returns fSelected 3
// and fAll 8.
TPreviewCounts PreviewPointMarks(const TGlyphEditPainterBase& aPainter) {
  const auto& n = aPainter.fLastIndicatorCounts;
  TPreviewCounts counts;
  counts.fSelected = n[piCornerSelected] + n[piOffCurveSelected] + n[piSmoothSelected];
  counts.fAll = counts.fSelected + n[piCorner] + n[piOffCurve] + n[piSmooth];
  return counts;
}

// A plainly blue pixel within one pixel of aAt: the drag outline's stroke,
// antialiased (its light fill is not blue enough).
bool PreviewBlueNear(const TBitmap& aFrame, const TIntPoint& aAt) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint32_t c = aFrame.Pixel(aAt.X + dx, aAt.Y + dy);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      // Blue must be strong and also lead the larger of red and green by more than 60. A stroke
      // pixel of (80, 120, 220) leads by 100 and passes; a pale fill of (200, 220, 255) leads by
      // only 35 and fails, as do white and grey.
      if (b > 150 && b - std::max(r, g) > 60) return true;
    }
  return false;
}

class GlyphSelectionPreviewTest : public GlyphKeyHarness {
protected:
  void SetUp() override {
    GlyphKeyHarness::SetUp();
    // The point markers are the drawing module's images.
    fPreviewModule = std::make_unique<TDMFMX>(nullptr);
  }
  void TearDown() override {
    // The harness is torn down while the drawing module still exists, the reverse of the order in
    // SetUp.
    GlyphKeyHarness::TearDown();
    fPreviewModule.reset();
  }
  // Paints through the controller into a bitmap of the host's size, which makes mouse positions
  // and frame pixels the same coordinates. The picture is written to disk only when
  // PanelGrabFolder names a folder.
  TBitmap PreviewFrame(const std::string& aName) {
    TBitmap frame(fHost.fWidth, fHost.fHeight);
    fController->PaintTheGlyph([&](TGlyphEditPainterBase& aPainter) { aPainter.PaintOnBitmap(frame); });
    if (const char* folder = PanelGrabFolder()) {
      // The QImage borrows the bitmap's memory instead of copying it, so it must not outlive
      // frame. The row stride is passed along because rows may be padded.
      QImage image(reinterpret_cast<const uchar*>(frame.ScanLine(0)), frame.Width(), frame.Height(),
                   frame.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
      image.save(QString::fromStdString(std::string(folder) + "/selection_preview_" + aName + ".png"));
    }
    return frame;
  }
  std::unique_ptr<TDMFMX> fPreviewModule;
};

TEST_F(GlyphSelectionPreviewTest, ALassoOrRectangleDragShowsItsOutlineAndThePointsItWouldSelect) {
  struct TPreviewCase {
    const char* fName;
    bool fLasso;
    std::vector<TIntPoint> fPath;  // press, moves; the release at the last
  };
  // Paths are in canvas pixels. Each must enclose some of the glyph's points but not all of them,
  // which the assertions on inside check before the drag.
  const std::vector<TPreviewCase> cases = {
      {"lasso", true, {{250, 60}, {420, 70}, {430, 250}, {300, 240}, {260, 160}}},
      {"rectangle", false, {{60, 80}, {70, 90}, {180, 200}, {300, 300}}}};
  const std::vector<TGlyphPeerPoint> peerPoints = GlyphPeerPoints(fFontFile, "o");
  ASSERT_FALSE(peerPoints.empty()) << "fontTools is needed";
  for (const TPreviewCase& t : cases) {
    SCOPED_TRACE(t.fName);
    TControllerGlyph& c = Open("o");
    c.SetSelectionMode(TElementSelectionMode::smPoint);
    if (t.fLasso) c.SetGlyphMode(M::GM_FreehandStart);
    // The outline in units: the lasso's own points, the rectangle's corners.
    std::vector<TCoordinatePoint> polygon;
    if (t.fLasso) {
      for (const TIntPoint& p : t.fPath) polygon.push_back(c.CanvasToUnits(p.X, p.Y));
    } else {
      // Only the press and the last position define a rectangle: (60, 80) and (300, 300) give the
      // corners (60, 80), (300, 80), (300, 300) and (60, 300). The moves between them don't count.
      const TIntPoint a = t.fPath.front(), b = t.fPath.back();
      for (const TIntPoint& p : {a, TIntPoint{b.X, a.Y}, b, TIntPoint{a.X, b.Y}})
        polygon.push_back(c.CanvasToUnits(p.X, p.Y));
    }
    size_t inside = 0;
    for (const TGlyphPeerPoint& p : peerPoints) inside += InsideGlyphPolygon(polygon, p.fX, p.fY);
    // With no point or every point inside, a preview that ignored the outline could still give the
    // expected count.
    ASSERT_GT(inside, 0u);
    ASSERT_LT(inside, peerPoints.size());

    const TShiftState held{TShiftStateItem::ssLeft};
    c.MouseDown(B::mbLeft, {}, t.fPath[0].X, t.fPath[0].Y);
    for (size_t i = 1; i < t.fPath.size(); ++i) c.MouseMove(held, t.fPath[i].X, t.fPath[i].Y);
    // The rectangle case sets no mode beforehand; the press and the moves alone must have started
    // it.
    ASSERT_EQ(c.GlyphMode(), t.fLasso ? M::GM_FreehandStarted : M::GM_RectangleSelectionStarted);
    const TBitmap during = PreviewFrame(std::string(t.fName) + "_drag");
    const TPreviewCounts dragging = PreviewPointMarks(fPainter);
    EXPECT_EQ(dragging.fSelected, static_cast<int>(inside));
    EXPECT_EQ(dragging.fAll, static_cast<int>(peerPoints.size()));
    EXPECT_EQ(c.ActiveLayer()->Selection().PointSelection().Count(), 0) << "only previewed";
    // The outline's stroke halfway along its first and third sides.
    const TIntPoint p0 = t.fLasso ? t.fPath[0] : t.fPath.front();
    const TIntPoint p1 = t.fLasso ? t.fPath[1] : TIntPoint{t.fPath.back().X, t.fPath.front().Y};
    // The lasso's first side gives (335, 65), the rectangle's top side (180, 80).
    const TIntPoint mid{(p0.X + p1.X) / 2, (p0.Y + p1.Y) / 2};
    EXPECT_TRUE(PreviewBlueNear(during, mid));

    // The release is where the last move ended, so the selection is judged by the same polygon as
    // the preview.
    c.MouseUp(B::mbLeft, {}, t.fPath.back().X, t.fPath.back().Y);
    EXPECT_EQ(c.ActiveLayer()->Selection().PointSelection().Count(), static_cast<int32_t>(inside));
    const TBitmap after = PreviewFrame(std::string(t.fName) + "_released");
    EXPECT_EQ(PreviewPointMarks(fPainter).fSelected, static_cast<int>(inside));
    // The same pixel is tested again, which also proves that the blue seen during the drag was not
    // the glyph's own ink.
    EXPECT_FALSE(PreviewBlueNear(after, mid)) << "the outline goes with the release";
    c.SetGlyphMode(M::GM_None);
  }
}

}  // namespace
}  // namespace vf::test
