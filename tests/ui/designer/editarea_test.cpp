// The glyph edit area: the view mapping between font units and pixels under
// zoom and scroll (no widgets), the zoom reset through the zoom limits, and
// on DejaVu Sans' kerning the pair picture with its bearing bars and the
// drags: 50 pixels at zoom 0.5 add 100 to the X advance, a move inside the
// drag threshold changes nothing, Shift keeps a placement drag on one axis,
// and nothing moves on an interpolated location (Inter). Images go to
// VF_GRAB_DIR when it is set.
#include <QScrollBar>
#include <QtTest/QTest>

#include "designerharness.h"
#include "fontdata/gposvalues.h"
#include "foundation/ui/qscpaintbox.h"
#include "layout/lookups/gpospairlookup.h"
#include "ui/designer/activedata.h"
#include "ui/designer/designerpages.h"
#include "ui/designer/editarea.h"
#include "ui/designer/glyphlistbox.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

TEST(EditAreaView, MapsFontUnitsToPixelsUnderZoomAndScroll) {
  struct TCase {
    double Zoom;
    int Width, Height, ScrollX, ScrollY;
    double X, Y;
    int CanvasX, CanvasY;
  };
  const TCase cases[] = {
      // The scroll positions at W/2 and H/2 put font (0, 0) at the top left.
      {1, 400, 300, 200, 150, 0, 0, 0, 0},
      {1, 400, 300, 200, 150, 100, 50, 100, -50},
      // Positions 0 centre the font origin.
      {0.5, 400, 300, 0, 0, 0, 0, 200, 150},
      {0.5, 400, 300, 0, 0, 100, 100, 250, 100},
      {2, 400, 300, 0, 0, -25, 10, 150, 130},
      // Halves round to even.
      {0.5, 400, 300, 0, 0, 1, -1, 200, 150},
      {0.5, 400, 300, 0, 0, 3, -3, 202, 152},
      {0.001, 400, 300, 0, 0, 1000, -1000, 201, 151},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zoom);
    TEditAreaView view;
    view.Zoom = c.Zoom, view.Width = c.Width, view.Height = c.Height, view.ScrollX = c.ScrollX, view.ScrollY = c.ScrollY;
    EXPECT_EQ(view.ToCanvas(c.X, c.Y), std::make_pair(c.CanvasX, c.CanvasY));
    // Back from the canvas within the rounding.
    const auto [x, y] = view.ToFont(c.CanvasX, c.CanvasY);
    EXPECT_NEAR(x, c.X, 0.5 / c.Zoom + 1e-9);
    EXPECT_NEAR(y, c.Y, 0.5 / c.Zoom + 1e-9);
    // Centring on the point puts it in the middle of the picture.
    const auto [h, v] = view.CenterOn(c.X, c.Y);
    TEditAreaView centred = view;
    centred.ScrollX = h, centred.ScrollY = v;
    const auto [cx, cy] = centred.ToCanvas(c.X, c.Y);
    EXPECT_NEAR(cx, c.Width / 2.0, 1);
    EXPECT_NEAR(cy, c.Height / 2.0, 1);
  }
  TEditAreaView view;
  view.Zoom = 0.5;
  EXPECT_EQ(view.RelativeToOrigin(150, 80, 100, 100), std::make_pair(100.0, 40.0));
}

TEST(EditAreaView, ZoomResetStaysWithinTheZoomLimits) {
  EXPECT_DOUBLE_EQ(EditAreaResetZoom(400, 1000), 0.2);
  EXPECT_DOUBLE_EQ(EditAreaResetZoom(300, 2048), 0.07);
  // A picture too small for 0.01 would give 0, and the mapping divides by it.
  EXPECT_DOUBLE_EQ(EditAreaResetZoom(10, 2048), cMinZoomFactor);
  EXPECT_DOUBLE_EQ(EditAreaResetZoom(0, 2048), cMinZoomFactor);
  EXPECT_DOUBLE_EQ(EditAreaResetZoom(100000, 16), cMaxZoomFactor);
}

TEST(EditAreaView, DragsCountFontUnitsAndShiftKeepsTheLargerMovement) {
  EXPECT_EQ(EditAreaDragDelta(100, 100, 150, 100, 0.5, false), std::make_pair(100, 0));
  EXPECT_EQ(EditAreaDragDelta(100, 100, 110, 140, 0.5, false), std::make_pair(20, 80));
  EXPECT_EQ(EditAreaDragDelta(100, 100, 110, 140, 0.5, true), std::make_pair(0, 80));
  EXPECT_EQ(EditAreaDragDelta(100, 100, 140, 110, 0.5, true), std::make_pair(80, 0));
  EXPECT_FALSE(EditAreaPastThreshold(100, 100, 104, 96, 4));
  EXPECT_TRUE(EditAreaPastThreshold(100, 100, 105, 100, 4));
  EXPECT_EQ(StartedState(TUserActionKerning::UA_KerningMoveLeftAdvanceStart),
            TUserActionKerning::UA_KerningMoveLeftAdvanceStarted);
  EXPECT_FALSE(IsStartState(TUserActionKerning::UA_KerningNone));
}

class EditAreaTest : public test::DesignerTest {
protected:
  // The designer on aFile's first pair lookup, the pair at aIndex chosen.
  TActiveGPOSPairData& OpenPairs(const std::string& aFile) {
    Load(aFile);
    TOpenTypeDesignerFrm& form = Open();
    TAbstractFeatureSetLookup* pairs = FirstOfKind(form.FeatureSet(), TLookupKind::lkPairAdjustment);
    EXPECT_NE(pairs, nullptr);
    form.Tree().SetActiveLookupInLookupsCategory(pairs);
    QApplication::processEvents();
    return static_cast<TActiveGPOSPairData&>(form.Data(TOpenTypeDesignerFrm::tsPair));
  }
  TQscPaintBox& Box() { return *fForm->pbKerningMark; }
  QPoint OnLeftGlyph(TActiveGPOSPairData& aData) {
    // A point inside the left glyph's ink: its box's middle, mapped.
    TBaseGlyphLayer& layer = *aData.LayerLeft();
    const TDoubleRect box = layer.BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome);
    const QPointF origin = fForm->EditArea().GlyphLeftOriginCanvas();
    const double z = fForm->ZoomFactor();
    for (double fx = 0.3; fx <= 0.7; fx += 0.05)
      for (double fy = 0.2; fy <= 0.8; fy += 0.05) {
        const double x = box.Left + (box.Right - box.Left) * fx, y = box.Bottom + (box.Top - box.Bottom) * fy;
        if (layer.OutlineAtPos(TCoordinatePoint{x, y}))
          return QPoint(static_cast<int>(std::lround(origin.x() + x * z)), static_cast<int>(std::lround(origin.y() - y * z)));
      }
    ADD_FAILURE() << "no ink";
    return {};
  }
  void Drag(const QPoint& aFrom, const QPoint& aTo, Qt::KeyboardModifiers aKeys = {}) {
    QTest::mousePress(&Box(), Qt::LeftButton, aKeys, aFrom);
    QMouseEvent move(QEvent::MouseMove, aTo, Box().mapToGlobal(aTo), Qt::NoButton, Qt::LeftButton, aKeys);
    QApplication::sendEvent(&Box(), &move);
    QTest::mouseRelease(&Box(), Qt::LeftButton, aKeys, aTo);
  }
};

TEST_F(EditAreaTest, APairDragOf50PixelsAtZoomHalfAdds100ToTheXAdvance) {
  AppSettings().KerningShowBearingLines = true;
  AppSettings().KerningShowGridLines = true;
  AppSettings().KerningShowBaseLine = true;
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_TRUE(data.ValidPair());
  ASSERT_TRUE(data.IsBasic());
  fForm->SetZoomFactor(0.5);
  QApplication::processEvents();
  Box().repaint();
  ASSERT_NE(data.ValueLeft(), nullptr);
  const int before = data.ValueLeft()->fXAdvance;
  const QPoint start = OnLeftGlyph(data);
  // A move inside the threshold changes nothing.
  Drag(start, start + QPoint(3, 2));
  EXPECT_EQ(data.ValueLeft()->fXAdvance, before);
  Drag(start, start + QPoint(50, 0));
  EXPECT_EQ(data.ValueLeft()->fXAdvance, before + 100);
  EXPECT_EQ(fForm->EditArea().UserAction(), TUserActionKerning::UA_KerningNone);
  // Negative kerning shows the red bar; the picture is grabbed.
  Drag(start, start + QPoint(-120, 0));
  EXPECT_EQ(data.ValueLeft()->fXAdvance, before + 100 - 240);
  Box().repaint();
  const QImage& picture = fForm->EditArea().Picture();
  int red = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < picture.width(); ++x) red += picture.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_GT(red, 20);
  Grab(*fForm, "designer_editarea_pair");
  Grab(*fForm->pnlEditArea, "designer_editarea_pair_box");
  fForm->setPalette(test::FeatureTreeDarkPalette());
  Grab(*fForm, "designer_editarea_pair_dark");
  fForm->setPalette(QPalette());
}

TEST_F(EditAreaTest, ShiftKeepsAPlacementDragOnOneAxis) {
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_TRUE(data.ValidPair());
  // A Y placement on the left value makes the subtable not basic.
  data.SetValueLeftCoord(data.ValueLeft()->fXAdvance, 0, 0, 10);
  ASSERT_FALSE(data.IsBasic());
  fForm->SetZoomFactor(0.5);
  QApplication::processEvents();
  Box().repaint();
  const QPoint start = OnLeftGlyph(data);
  EXPECT_EQ(fForm->EditArea().HitTest(start, Qt::ControlModifier), TUserActionKerning::UA_KerningMoveLeftPlacementStart);
  const TOTGPOSValue before = *data.ValueLeft();
  // Mostly up: only the Y placement moves, by 2 x 30.
  Drag(start, start + QPoint(6, -30), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(data.ValueLeft()->fXPlacement, before.fXPlacement);
  EXPECT_EQ(data.ValueLeft()->fYPlacement, before.fYPlacement + 60);
  EXPECT_EQ(data.ValueLeft()->fXAdvance, before.fXAdvance);
  // A page that enables no placement edit turns the Ctrl drag into an
  // advance drag, and one that enables nothing into none.
  fForm->EditArea().fEditMask = [](bool) { return cEditXAdvance; };
  EXPECT_EQ(fForm->EditArea().HitTest(start, Qt::ControlModifier), TUserActionKerning::UA_KerningMoveLeftAdvanceStart);
  fForm->EditArea().fEditMask = [](bool) { return uint16_t{0}; };
  EXPECT_EQ(fForm->EditArea().HitTest(start, Qt::ControlModifier), TUserActionKerning::UA_KerningNone);
}

TEST_F(EditAreaTest, NothingMovesOnAnInterpolatedLocation) {
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont("truetype/inter-vf/Inter.var.ttf"));
  ASSERT_TRUE(data.ValidPair());
  TFontContainer& font = Font();
  ASSERT_TRUE(font.IsVariable());
  // Between the first two masters.
  ASSERT_GE(font.FontMasters().Count(), 2);
  TVarCoordinates coordinates;
  coordinates.Assign(font.FontMasters()[0].Coordinates());
  const TVarCoordinates& other = font.FontMasters()[1].Coordinates();
  for (int i = 0; i < coordinates.Count() && i < other.Count(); ++i)
    coordinates[i] = (coordinates[i] + other[i]) / 2 + 0.37f;
  fForm->VariationCoordinatesChanged(coordinates);
  ASSERT_FALSE(fForm->LayerInstance().Layer()->IsMaster());
  fForm->SetZoomFactor(0.5);
  QApplication::processEvents();
  Box().repaint();
  const int before = data.ValueLeft() ? data.ValueLeft()->fXAdvance : 0;
  const QPoint start = OnLeftGlyph(data);
  EXPECT_EQ(fForm->EditArea().HitTest(start, {}), TUserActionKerning::UA_KerningNone);
  Drag(start, start + QPoint(50, 0));
  EXPECT_EQ(data.ValueLeft() ? data.ValueLeft()->fXAdvance : 0, before);
  Grab(*fForm, "designer_editarea_interpolated");
}

TEST_F(EditAreaTest, ZoomResetOnATinyAreaKeepsAUsableMapping) {
  OpenPairs(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  Box().setFixedHeight(10);
  QApplication::processEvents();
  fForm->acZoomReset->trigger();
  EXPECT_GE(fForm->ZoomFactor(), cMinZoomFactor);
  const TEditAreaView view = fForm->EditArea().View();
  const auto [x, y] = view.ToFont(5, 5);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  Box().repaint();
  Box().setMinimumHeight(120);
  Box().setMaximumHeight(QWIDGETSIZE_MAX);
  QApplication::processEvents();
  fForm->acZoomReset->trigger();
  const int upm = Font().GlobalMetrics().fUnitsPerEm;
  EXPECT_DOUBLE_EQ(fForm->ZoomFactor(), EditAreaResetZoom(Box().height(), upm));
  // Centred on (U div 3, U div 4).
  const auto centre = fForm->EditArea().View().ToCanvas(upm / 3, upm / 4);
  EXPECT_NEAR(centre.first, Box().width() / 2.0, 1);
  EXPECT_NEAR(centre.second, Box().height() / 2.0, 1);
}

}  // namespace
}  // namespace vf
