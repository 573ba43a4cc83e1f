// The record of the active window over real overviews and glyph windows:
// what activating and closing answer, the cache recomputed once per change,
// and the layer a glyph window shows, master or interpolated.
#include <gtest/gtest.h>

#include "font/fontcontainer.h"
#include "fontdata/numericlists.h"
#include "outline/glyphlayer.h"
#include "overviewharness.h"
#include "project/selectedglyphlist.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

struct TActiveRecordFont {
  explicit TActiveRecordFont(const std::string& aRelative) {
    const std::string file = test::SystemFont(aRelative);
    EXPECT_FALSE(file.empty()) << aRelative;
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(file);
    fPanel.SetFontManager(&fManager);
    fPanel.FrameFont()->Initialize();
  }
  TFrameFont& Frame() { return *fPanel.FrameFont(); }
  TFrameGlyph& OpenGlyphWindow(int32_t aIndex) {
    auto& panel = fGlyphPanels.emplace_back(std::make_unique<TDockPanelGlyph>(Frame()));
    panel->FrameGlyph().SelectGlyph(aIndex);
    return panel->FrameGlyph();
  }

  QApplication& fApplication = test::OverviewHarnessApplication();
  TTrueTypeFontManager fManager;
  TDockPanelFont fPanel;
  std::vector<std::unique_ptr<TDockPanelGlyph>> fGlyphPanels;
};

TEST(ActiveFormInfo, ActivatingAnswersWhetherTheWindowChangedAndAlwaysCounts) {
  TActiveRecordFont font("truetype/dejavu/DejaVuSans.ttf");
  TFrameGlyph& first = font.OpenGlyphWindow(36);
  TFrameGlyph& second = font.OpenGlyphWindow(37);
  TActiveFormInfo info;
  EXPECT_EQ(info.GetActiveForm(), TActiveForm::tafNone);
  EXPECT_FALSE(info.IsAvailable());

  EXPECT_TRUE(info.Activate(&font.Frame()));
  EXPECT_FALSE(info.SameFont());
  EXPECT_TRUE(info.IsFont());
  EXPECT_TRUE(info.Activate(&first));
  EXPECT_TRUE(info.SameFont());
  EXPECT_TRUE(info.IsGlyph());
  EXPECT_EQ(info.FrameFont(), &font.Frame());

  const int32_t counter = info.Counter();
  EXPECT_FALSE(info.Activate(&first));
  EXPECT_EQ(info.Counter(), counter + 1);
  EXPECT_TRUE(info.Activate(&second));
  EXPECT_TRUE(info.SameFont());
  EXPECT_EQ(info.FrameGlyph(), &second);
  // Back to the overview of the same font, then the overview again.
  EXPECT_TRUE(info.Activate(&font.Frame()));
  EXPECT_TRUE(info.SameFont());
  EXPECT_EQ(info.FrameGlyph(), nullptr);
  EXPECT_FALSE(info.Activate(&font.Frame()));
  EXPECT_EQ(info.Counter(), counter + 4);

  // Another font's overview is not the same font.
  TActiveRecordFont other("truetype/liberation2/LiberationSans-Regular.ttf");
  EXPECT_TRUE(info.Activate(&other.Frame()));
  EXPECT_FALSE(info.SameFont());
  EXPECT_EQ(info.FontManager(), &other.fManager);
}

TEST(ActiveFormInfo, ClosingForgetsOnlyTheActiveWindowAndTheOverviewTakesItsGlyphWindows) {
  TActiveRecordFont font("truetype/dejavu/DejaVuSans.ttf");
  TFrameGlyph& first = font.OpenGlyphWindow(36);
  TFrameGlyph& second = font.OpenGlyphWindow(37);
  TActiveFormInfo info;
  info.Activate(&first);
  info.Closed(&second);
  EXPECT_EQ(info.GetActiveForm(), TActiveForm::tafGlyph);
  EXPECT_EQ(info.FrameGlyph(), &first);
  EXPECT_EQ(info.SelectedGlyph(), font.fManager.FontContainer()[36]);

  info.Closed(&font.Frame());
  EXPECT_EQ(info.GetActiveForm(), TActiveForm::tafNone);
  EXPECT_EQ(info.FrameFont(), nullptr);
  EXPECT_EQ(info.FrameGlyph(), nullptr);
  EXPECT_EQ(info.SelectedGlyph(), nullptr);
  EXPECT_EQ(info.LayerInstance(), nullptr);
  EXPECT_FALSE(info.IsAvailable());

  // The glyph window of a closed record: closing it changes nothing.
  const int32_t counter = info.Counter();
  info.Closed(&first);
  EXPECT_EQ(info.Counter(), counter);
}

TEST(ActiveFormInfo, EveryReadAfterAChangeRecomputesOnce) {
  TActiveRecordFont font("truetype/dejavu/DejaVuSans.ttf");
  TFrameGlyph& glyph = font.OpenGlyphWindow(36);
  TActiveFormInfo info;
  info.Activate(&glyph);
  const int updates = info.UpdateCount();
  const int32_t counter = info.Counter();
  EXPECT_EQ(info.UpdateCount(), updates + 1);
  TGlyphLayerNew* layer = info.Layer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(info.Primary(), layer);  // the default master
  EXPECT_EQ(info.SelectedGlyph(), font.fManager.FontContainer()[36]);
  EXPECT_EQ(info.BaseLayer(), font.fManager.FontContainer().LayerInstance().Layer());
  EXPECT_EQ(info.UpdateCount(), updates + 1);

  info.Invalidate();
  info.Invalidate();
  EXPECT_EQ(info.Counter(), counter + 2);
  EXPECT_NE(info.SelectedGlyph(), nullptr);
  EXPECT_NE(info.Layer(), nullptr);
  EXPECT_EQ(info.UpdateCount(), updates + 2);

  // A glyph window without a valid glyph: no glyph and no layers, but the
  // controller and the layer instance.
  glyph.SetGlyphContainer(nullptr);
  info.Invalidate();
  EXPECT_EQ(info.SelectedGlyph(), nullptr);
  EXPECT_EQ(info.Layer(), nullptr);
  EXPECT_EQ(info.Primary(), nullptr);
  EXPECT_FALSE(info.IsValidGlyph());
  EXPECT_EQ(info.FontManager(), &font.fManager);
  EXPECT_NE(info.LayerInstance(), nullptr);

  // The overview answers its best selected glyph and the controller's
  // selection follows it.
  font.Frame().SelectGlyph(40);
  info.Activate(&font.Frame());
  EXPECT_EQ(info.SelectedGlyph(), font.fManager.FontContainer()[40]);
  info.SyncSelectedGlyph();
  EXPECT_EQ(font.fManager.SelectedGlyphList().Count(), 1);
  EXPECT_EQ(font.fManager.SelectedGlyphList().Items(0), 40);
}

TEST(ActiveFormInfo, AnInterpolatedLayerIsALayerButNoPrimary) {
  TActiveRecordFont font("truetype/inter-vf/Inter-roman.var.ttf");
  TFontContainer& container = font.fManager.FontContainer();
  ASSERT_GT(container.VariationAxes().Count(), 0);
  const int32_t index = container.Count() / 2;
  TFrameGlyph& glyph = font.OpenGlyphWindow(index);
  TActiveFormInfo info;
  info.Activate(&glyph);
  ASSERT_NE(info.Primary(), nullptr);

  TVarTuple tuple;
  for (int i = 0; i < container.VariationAxes().Count(); ++i) tuple.Add(0.37);
  TBaseLayerInstance between;
  between.SetInstance(tuple);
  const int32_t counter = info.Counter();
  info.UpdateLayer(between);
  EXPECT_EQ(info.Counter(), counter + 1);
  ASSERT_NE(info.Layer(), nullptr);
  EXPECT_EQ(info.Primary(), nullptr);
  EXPECT_FALSE(info.Layer()->IsMaster());
  // Only the glyph window moved: the font still shows its master.
  EXPECT_NE(container.LayerInstance().Layer(), info.BaseLayer());
}

TEST(ActiveFormInfo, ALocationGoesToTheActiveWindowOrToTheOverviewAndTheList) {
  TActiveRecordFont font("truetype/inter-vf/Inter-roman.var.ttf");
  TFontContainer& container = font.fManager.FontContainer();
  ASSERT_GT(container.VariationAxes().Count(), 0);
  TVarTuple tuple;
  for (int i = 0; i < container.VariationAxes().Count(); ++i) tuple.Add(0.25);
  TActiveFormInfo info;

  // The overview: the container and its list show the location.
  info.Activate(&font.Frame());
  int32_t counter = info.Counter();
  info.UpdateTupleEx(tuple);
  EXPECT_EQ(info.Counter(), counter + 1);
  ASSERT_NE(container.LayerInstance().Layer(), nullptr);
  EXPECT_TRUE(container.LayerInstance().Layer()->GetTuple().Equals(tuple));
  EXPECT_TRUE(font.Frame().GlyphListView().LayerInstance().Layer()->GetTuple().Equals(tuple));
  const TBaseLayer* shown = container.LayerInstance().Layer();
  // The same location again changes nothing.
  info.UpdateTupleEx(tuple);
  EXPECT_EQ(container.LayerInstance().Layer(), shown);

  // A glyph window of a font that keeps its windows apart moves alone.
  TFrameGlyph& glyph = font.OpenGlyphWindow(container.Count() / 2);
  info.Activate(&glyph);
  TVarTuple other;
  for (int i = 0; i < container.VariationAxes().Count(); ++i) other.Add(-0.5);
  container.SetSyncCoordinates(false);
  info.UpdateTupleEx(other);
  ASSERT_NE(info.BaseLayer(), nullptr);
  EXPECT_TRUE(info.BaseLayer()->GetTuple().Equals(other));
  EXPECT_EQ(container.LayerInstance().Layer(), shown);
  EXPECT_EQ(info.Primary(), nullptr);
}

}  // namespace
}  // namespace vf
