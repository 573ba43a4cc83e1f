// The proofing window on Linux Libertine's "office affine" with liga and
// kern, fed as the designer feeds it: the tree of the complete run's trace,
// the break point moved by the toolbar's steps with the picture showing the
// text shaped up to it, the lookups that change the run judged by hb-shape's
// trace, Compact, and the glyph-pick filter. Images of the window go to
// VF_GRAB_DIR when it is set.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/appsettings.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeatureset.h"
#include "layout/otlfdebug.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/unicodedata.h"
#include "tree/featuretreeharness.h"
#include "ui/designer/opentypedesignerproofingform.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

constexpr const char* kLibertine = "opentype/linux-libertine/LinLibertine_R.otf";
constexpr const char* kText = "office affine";

class Proofing : public ::testing::Test {
protected:
  // The scripts stay loaded for the suites after this one: the Unicode data
  // they share is loaded once for the whole program.
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }

  void SetUp() override {
    test::FeatureTreeApplication();
    TMainThreadQueue::SetMainThread();
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
    fSavedSettings = AppSettings().SaveToJsonText();
    AppSettings().OpenTypeProofingFilter = true;
    AppSettings().OpenTypeProofingCompact = false;
    AppSettings().OpenTypeProofingSpecialFill = false;
    AppSettings().OpenTypeProofingFontSize = 32;
    fFontPath = test::SystemFont(kLibertine);
    ASSERT_FALSE(fFontPath.empty()) << kLibertine << " is not installed (fonts-linuxlibertine)";
    TActionStatus status;
    fManager.LoadFontFromFileEx(fFontPath, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    TFontContainer& font = fManager.FontContainer();
    fLayer.SetLayer(font.FontMasters().DefaultMaster());
    fTags.AddFeature(OTTag("liga"));
    fTags.AddFeature(OTTag("kern"));
    fComplete = std::make_unique<TGlyphRun>(&font.LayoutFont());
    fComplete->SetRecordTrace(true);
    fBreakpoint = std::make_unique<TGlyphRun>(&font.LayoutFont());
    fForm = std::make_unique<TOpenTypeDesignerProofingForm>(nullptr, fLayer, fManager);
    fForm->resize(640, 700);
    // What the designer does: both runs on the new break point, the
    // break-point run reshaped and handed back.
    fForm->fDebugDataOnSetBreakPoint = [this](const TOTLFDebugBase* aNode) {
      const int32_t index = aNode ? aNode->fInternalIndex : -1;
      fComplete->SetBreakPoint(index);
      fBreakpoint->SetBreakPoint(index);
      Shape(*fBreakpoint, true);
      fForm->UpdateGlyphRunBreakPoint(fBreakpoint.get());
    };
    fForm->fDebugDataOnSelectItem = [this](const TOTLFDebugBase* aNode) { fSelected.push_back(aNode); };
    fForm->show();
    Shape(*fComplete, false);
    fForm->UpdateGlyphRunComplete(fComplete.get());
    Shape(*fBreakpoint, true);
    fForm->UpdateGlyphRunBreakPoint(fBreakpoint.get());
    QApplication::processEvents();
  }
  void TearDown() override {
    fForm.reset();
    AppSettings().LoadFromJsonText(fSavedSettings);
  }

  void Shape(TGlyphRun& aRun, bool aEnableBreakPoint) {
    const int32_t breakPoint = aRun.BreakPointIndex();
    aRun.ClearAndInit(aEnableBreakPoint);
    aRun.SetBreakPoint(breakPoint);
    aRun.AddText(kText, nullptr, fLayer.Layer());
    aRun.AddMissingCharsToDebug();
    aRun.Prepare(5000);
    aRun.Shape(fManager.FontContainer().GetFeatureSet(), fTags);
  }
  // The glyph names the window shows for the break-point run.
  std::string Shown() const { return fForm->edPreviewOutput->text().toStdString(); }
  std::vector<QTreeWidgetItem*> Items(bool aShownOnly = false) const {
    std::vector<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(fForm->vstProofing); *it; ++it) {
      bool shown = true;
      for (QTreeWidgetItem* i = *it; i; i = i->parent()) shown &= !i->isHidden();
      if (shown || !aShownOnly) items.push_back(*it);
    }
    return items;
  }
  template <class T>
  int CountOf(bool aShownOnly = false) const {
    int count = 0;
    for (QTreeWidgetItem* item : Items(aShownOnly))
      count += dynamic_cast<const T*>(TOpenTypeDesignerProofingForm::DebugNodeOf(item)) != nullptr;
    return count;
  }
  const TOTLFDebugBase* AtBreakPoint() const {
    return TOpenTypeDesignerProofingForm::DebugNodeOf(fForm->BreakpointNode());
  }
  // The feature tag of a lookup node (its feature is one of its ancestors).
  static std::string FeatureOf(const TOTLFDebugBase* aNode) {
    for (const TOTLFDebugBase* n = aNode; n; n = n->fParent)
      if (const auto* feature = dynamic_cast<const TOTLFDebugFeature*>(n))
        if (const TOpenTypeFeature* f = feature->fSourceFeature ? feature->fSourceFeature : feature->fTargetFeature)
          return ScriptTagToString(f->fTag);
    return "";
  }
  // The screen position of the break-point run's glyph, in the picture.
  QPoint GlyphCentre(int aIndex) const {
    const double ratio = std::max(1.0, fForm->imPreview->devicePixelRatioF());
    const TDrawRunGlyph drawn = fBreakpoint->Glyph(0, aIndex);
    const double advance = drawn.AdvanceWidth * fBreakpoint->Scale();
    return QPoint(static_cast<int>((drawn.DrawPos.X + advance / 2) / ratio),
                  static_cast<int>((drawn.DrawPos.Y - 8 * ratio) / ratio));
  }
  // The window as it stands and with a dark palette ("dark-" before the name).
  void Grab(const std::string& aName) {
    const char* dir = std::getenv("VF_GRAB_DIR");
    if (!dir) return;
    fForm->grab().save(QString::fromStdString(std::string(dir) + "/" + aName));
    const QPalette light = fForm->palette();
    QPalette dark(QColor(45, 45, 48), QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    fForm->setPalette(dark);
    fForm->grab().save(QString::fromStdString(std::string(dir) + "/dark-" + aName));
    fForm->setPalette(light);
  }

  test::TScratch fHome{"proofing-home"};
  std::string fSavedSettings;
  std::string fFontPath;
  TTrueTypeFontManager fManager;
  TBaseLayerInstance fLayer;
  TOpenTypeFeatureTagRecList fTags;
  std::unique_ptr<TGlyphRun> fComplete, fBreakpoint;
  std::unique_ptr<TOpenTypeDesignerProofingForm> fForm;
  std::vector<const TOTLFDebugBase*> fSelected;
};

TEST_F(Proofing, TheTreeShowsTheTraceAndTheLookupsThatChangeTheRunAreHarfBuzzs) {
  EXPECT_EQ(Shown(), "/o/f_f_i/c/e/space/a/f_f_i/n/e");
  ASSERT_EQ(fForm->vstProofing->topLevelItemCount(), 1);
  EXPECT_EQ(fForm->vstProofing->topLevelItem(0)->text(0), "Glyph Run");
  ASSERT_GT(CountOf<TOTLFDebugLookup>(), 0);

  // Step lookup by lookup from the first: the picture before each lookup and
  // after the last shows which ones changed the run.
  fForm->acRestart->trigger();
  std::vector<std::string> states;
  std::vector<const TOTLFDebugBase*> lookups;
  for (int guard = 0; guard < 200; ++guard) {
    fForm->acNextLookup->trigger();
    states.push_back(fBreakpoint->ToHarfBuzzText());
    const TOTLFDebugBase* at = AtBreakPoint();
    if (!at) break;
    EXPECT_TRUE(TOpenTypeDesignerProofingForm::IsLookupNode(at)) << at->DisplayName();
    lookups.push_back(at);
  }
  ASSERT_EQ(states.size(), lookups.size() + 1) << "stepping never reached Complete";
  EXPECT_EQ(states.back(), fComplete->ToHarfBuzzText());
  // GSUB states are compared without the advances hb-shape leaves out there.
  auto glyphsOnly = [](std::string aBuffer) {
    std::string out;
    bool skip = false;
    for (char c : aBuffer) {
      if (c == '+' || c == '@') skip = true;
      if (c == '|' || c == ']') skip = false;
      if (!skip) out += c;
    }
    return out;
  };
  std::vector<std::string> ours;
  for (size_t i = 0; i < lookups.size(); ++i)
    if (states[i] != states[i + 1]) ours.push_back(FeatureOf(lookups[i]) + " " + glyphsOnly(states[i + 1]));
  std::vector<std::string> theirs;
  for (const test::THbTraceLookup& l : test::HbShapeTrace(fFontPath, kText, {"--features=liga,kern"}))
    if (l.Before != l.After) theirs.push_back(l.Feature + " " + glyphsOnly(l.After));
  ASSERT_FALSE(theirs.empty()) << "hb-shape --trace gave no lookups";
  EXPECT_EQ(ours, theirs);
}

TEST_F(Proofing, ItemStepsMoveTheBreakPointAndThePictureFollows) {
  const std::string complete = Shown();
  fForm->acRestart->trigger();
  ASSERT_NE(AtBreakPoint(), nullptr);
  EXPECT_EQ(Shown(), "/o/f/f/i/c/e/space/a/f/f/i/n/e");
  Grab("proofing-restart.png");
  // The first glyph action is the first ligature, the second the other one;
  // the picture shows the text shaped up to and with the step.
  fForm->acNextMatch->trigger();
  const TOTLFDebugBase* first = AtBreakPoint();
  ASSERT_TRUE(TOpenTypeDesignerProofingForm::IsActionNode(first));
  EXPECT_EQ(Shown(), "/o/f_f_i/c/e/space/a/f/f/i/n/e");
  fForm->acNextMatch->trigger();
  EXPECT_EQ(Shown(), "/o/f_f_i/c/e/space/a/f_f_i/n/e");
  Grab("proofing-item.png");
  // The processed steps are drawn on sky blue, the ignored ones are not.
  const QTreeWidgetItem* atItem = fForm->BreakpointNode();
  ASSERT_NE(atItem, nullptr);
  EXPECT_EQ(atItem->background(0).color(), QColor(166, 202, 240));
  // Backward from the second action returns to the first; from the first
  // action "Item" backward stops at none earlier and changes nothing.
  fForm->acPreviousMatch->trigger();
  EXPECT_EQ(AtBreakPoint(), first);
  fForm->acPreviousMatch->trigger();
  EXPECT_EQ(AtBreakPoint(), first);
  // Forward past the last action ends in Complete.
  for (int guard = 0; guard < 500 && AtBreakPoint(); ++guard) fForm->acNextMatch->trigger();
  EXPECT_EQ(AtBreakPoint(), nullptr);
  EXPECT_EQ(Shown(), complete);
  // "Complete" after stepping: no node at the break point, the whole text.
  fForm->acRestart->trigger();
  fForm->acNextLookup->trigger();
  ASSERT_NE(AtBreakPoint(), nullptr);
  fForm->acComplete->trigger();
  EXPECT_EQ(AtBreakPoint(), nullptr);
  EXPECT_EQ(Shown(), complete);
  // The selected node, by the button, a double click or the space key.
  QTreeWidgetItem* lookup = nullptr;
  for (QTreeWidgetItem* item : Items())
    if (TOpenTypeDesignerProofingForm::IsLookupNode(TOpenTypeDesignerProofingForm::DebugNodeOf(item))) lookup = item;
  ASSERT_NE(lookup, nullptr);
  fForm->vstProofing->setCurrentItem(lookup);
  EXPECT_EQ(fSelected.back(), TOpenTypeDesignerProofingForm::DebugNodeOf(lookup));
  QTest::keyClick(fForm->vstProofing, Qt::Key_Space);
  EXPECT_EQ(fForm->BreakpointNode(), lookup);
}

TEST_F(Proofing, CompactLeavesOutSubtablesRulesAndInformation) {
  // Without Compact only a lookup of one subtable hides its subtable level.
  const int lookups = CountOf<TOTLFDebugLookup>();
  int multi = 0;
  for (QTreeWidgetItem* item : Items())
    if (const auto* l = dynamic_cast<const TOTLFDebugLookup*>(TOpenTypeDesignerProofingForm::DebugNodeOf(item)))
      multi += l->Count() > 1;
  EXPECT_EQ(CountOf<TOTLFDebugLookupSub>() > 0, multi > 0);
  for (QTreeWidgetItem* item : Items())
    if (const auto* sub = dynamic_cast<const TOTLFDebugLookupSub*>(TOpenTypeDesignerProofingForm::DebugNodeOf(item))) {
      EXPECT_GT(static_cast<const TOTLFDebugLookup*>(sub->fParent)->Count(), 1);
    }
  const int actions = CountOf<TOTLFDebugActionBase>();
  fForm->acCompact->setChecked(true);
  EXPECT_EQ(CountOf<TOTLFDebugLookupSub>(), 0);
  EXPECT_EQ(CountOf<TOTLFDebugContextRule>(), 0);
  for (QTreeWidgetItem* item : Items())
    if (const auto* info = dynamic_cast<const TOTLFDebugInfo*>(TOpenTypeDesignerProofingForm::DebugNodeOf(item))) {
      EXPECT_NE(info->fMessageType, TOTLFDebugMessageType::dmtInfo) << info->DisplayName();
    }
  // Nothing else is lost: the actions now sit right under their lookups.
  EXPECT_EQ(CountOf<TOTLFDebugLookup>(), lookups);
  EXPECT_EQ(CountOf<TOTLFDebugActionBase>(), actions);
  for (QTreeWidgetItem* item : Items())
    if (TOpenTypeDesignerProofingForm::IsActionNode(TOpenTypeDesignerProofingForm::DebugNodeOf(item)) &&
        dynamic_cast<const TOTLFDebugLookup*>(TOpenTypeDesignerProofingForm::DebugNodeOf(item->parent())) == nullptr &&
        dynamic_cast<const TOTLFDebugActionRuleMatch*>(TOpenTypeDesignerProofingForm::DebugNodeOf(item->parent())) ==
            nullptr)
      ADD_FAILURE() << item->text(0).toStdString() << " under " << item->parent()->text(0).toStdString();
  Grab("proofing-compact.png");
}

TEST_F(Proofing, PickedGlyphsFilterTheTree) {
  const size_t all = Items(true).size();
  ASSERT_EQ(fBreakpoint->Records().size(), 9u);
  // A click on the first ligature: only the steps that touched it (and their
  // ancestors) stay.
  QTest::mouseClick(fForm->imPreview, Qt::LeftButton, {}, GlyphCentre(1));
  ASSERT_EQ(fForm->FilterList().size(), 1u);
  EXPECT_EQ(fForm->FilterList()[0]->GlyphName(), "f_f_i");
  const size_t one = Items(true).size();
  EXPECT_LT(one, all);
  EXPECT_GT(CountOf<TOTLFDebugActionBase>(true), 0);
  for (QTreeWidgetItem* item : Items(true)) {
    const TOTLFDebugBase* node = TOpenTypeDesignerProofingForm::DebugNodeOf(item);
    if (TOpenTypeDesignerProofingForm::IsActionNode(node)) {
      EXPECT_TRUE(fForm->FilterList()[0]->fActions.Involve(node)) << item->text(0).toStdString();
    }
  }
  Grab("proofing-filter.png");
  // Shift-click a second glyph: both stay picked.
  QTest::mouseClick(fForm->imPreview, Qt::LeftButton, Qt::ShiftModifier, GlyphCentre(6));
  EXPECT_EQ(fForm->FilterList().size(), 2u);
  EXPECT_GT(Items(true).size(), one);
  // A plain click replaces the pick.
  QTest::mouseClick(fForm->imPreview, Qt::LeftButton, {}, GlyphCentre(0));
  ASSERT_EQ(fForm->FilterList().size(), 1u);
  EXPECT_EQ(fForm->FilterList()[0]->GlyphName(), "o");
  // A drag of less than the drag distance picks the glyph under the mouse.
  const QPoint at = GlyphCentre(1);
  QTest::mousePress(fForm->imPreview, Qt::LeftButton, {}, at);
  QTest::mouseMove(fForm->imPreview, at + QPoint(fForm->DragDistance() - 1, 0));
  QTest::mouseRelease(fForm->imPreview, Qt::LeftButton, {}, at + QPoint(fForm->DragDistance() - 1, 0));
  ASSERT_EQ(fForm->FilterList().size(), 1u);
  EXPECT_EQ(fForm->FilterList()[0]->GlyphName(), "f_f_i");
  // A frame over the first word picks its glyphs.
  fForm->PickInFrame(QPoint(0, 0), GlyphCentre(3), false);
  EXPECT_EQ(fForm->FilterList().size(), 4u);
  // Moving the break point shows the whole tree again.
  fForm->acRestart->trigger();
  EXPECT_TRUE(fForm->FilterList().empty());
  EXPECT_EQ(Items(true).size(), all);
  fForm->acComplete->trigger();
  // Empty space empties the filter and shows the whole tree.
  QTest::mouseClick(fForm->imPreview, Qt::LeftButton, {}, GlyphCentre(1));
  EXPECT_LT(Items(true).size(), all);
  QTest::mouseClick(fForm->imPreview, Qt::LeftButton, {}, QPoint(fForm->imPreview->width() - 3, fForm->imPreview->height() - 3));
  EXPECT_TRUE(fForm->FilterList().empty());
  EXPECT_EQ(Items(true).size(), all);
  // Without Filter a click picks nothing.
  fForm->acFilter->setChecked(false);
  QTest::mouseClick(fForm->imPreview, Qt::LeftButton, {}, GlyphCentre(1));
  EXPECT_TRUE(fForm->FilterList().empty());
}

TEST_F(Proofing, SizeSpecialFillAndSettings) {
  const QImage plain = fForm->PreviewImage();
  fForm->acSpecialFill->setChecked(true);
  EXPECT_NE(fForm->PreviewImage(), plain);
  Grab("proofing-specialfill.png");
  // Ctrl and the wheel change the size by one.
  const int size = fForm->seFontSize->value();
  QWheelEvent up(QPointF(10, 10), fForm->imPreview->mapToGlobal(QPointF(10, 10)), {}, {0, 120}, Qt::NoButton,
                 Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(fForm->imPreview, &up);
  EXPECT_EQ(fForm->seFontSize->value(), size + 1);
  // The check states and the size are kept for the next window.
  fForm->acCompact->setChecked(true);
  fForm.reset();
  EXPECT_TRUE(AppSettings().OpenTypeProofingSpecialFill);
  EXPECT_TRUE(AppSettings().OpenTypeProofingCompact);
  EXPECT_EQ(AppSettings().OpenTypeProofingFontSize, size + 1);
}

}  // namespace
}  // namespace vf
