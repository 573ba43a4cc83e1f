// The font validation wizard and its worker under the offscreen platform:
// the summary texts, the test switches and the navigation, DejaVu Sans with
// glyphs broken on purpose (one contour reversed by fontTools, a doubled
// contour, a one-point contour) reported, repaired in one undo step and
// restored byte for byte, a clean font, the saved report read back by
// Python's UTF-16 decoding, Cancel in either pass, an unwritable report
// path, the Font menu's command, and grabs of the pages.
#include "app/validationwizardform.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/fonttoolscommands.h"
#include "app/mainwindow.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "font/fonteventmanager.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/layerpoints.h"
#include "support/peers.h"
#include "ui/glyphedit/problemreport.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

// Relative to the system's font folder. The same font serves as the source of the broken copy, as
// the clean font and as the reference for the repaired contours.
const char* const kWizardSans = "truetype/dejavu/DejaVuSans.ttf";

// A failed load is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The manager is returned either way, and the status text in the failure tells why.
std::unique_ptr<TTrueTypeFontManager> LoadWizardFont(const std::string& aPath) {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TActionStatus status;
  manager->LoadFontFromFileEx(aPath, status);
  EXPECT_TRUE(status.IsSuccessful()) << aPath << ": " << status.fInfo;
  return manager;
}

// A negative index stands for a name the font does not have; the failure then gives the name,
// since the index alone would say little.
int32_t WizardGlyph(TTrueTypeFontManager& aManager, const std::string& aName) {
  const int32_t index = aManager.FontContainer().GlyphIndexByName(aName);
  EXPECT_GE(index, 0) << aName;
  return index;
}

// The reference points into the manager's font, so it must not be used after the manager is gone.
TGlyphLayerMaster& WizardLayer(TTrueTypeFontManager& aManager, int32_t aGlyph) {
  return *aManager.FontContainer().Items(aGlyph)->Layers().DefaultMaster();
}

// Every layer's outline in project form, glyph by glyph.
std::vector<std::vector<uint8_t>> WizardLayerBytes(TTrueTypeFontManager& aManager) {
  // The order is fixed, so two snapshots of one font can be compared entry by entry. In a font
  // with one layer a glyph, the entry's index is also the glyph's index, which the cancel test
  // relies on.
  std::vector<std::vector<uint8_t>> all;
  TFontContainer& font = aManager.FontContainer();
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphLayers& layers = font.Items(g)->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l) {
      // A new stream for each layer keeps a difference confined to the entry of the layer that
      // changed.
      TMemoryStream stream;
      layers.Items(l).SaveOutlineToStream(stream);
      all.push_back(stream.Bytes());
    }
  }
  return all;
}

// A one-point contour added to the glyph's outline.
void WizardAddDot(TGlyphLayerMaster& aLayer) {
  TContour& dot = aLayer.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  dot.AddNewPoint(100, 100, true);
  dot.SetClosed(true);
  // The elements are edited directly, so the outline has to be told and the layer's issues
  // dropped; otherwise a validation could go by what was known before the edit.
  aLayer.Outline().Changed();
  aLayer.Issues().Invalidate();
}

void WizardDoubleContour(TGlyphLayerMaster& aLayer) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  // The first contour is appended once more at the end. "b" has two contours, so the double gets
  // index 2, which is the index the report is expected to name.
  elements.AddElement(*elements.Items(0));
  aLayer.Outline().Changed();
  aLayer.Issues().Invalidate();
}

// DejaVu Sans with "o"'s inner contour reversed by fontTools, "b"'s first
// contour doubled and a one-point contour in "x".
struct TWizardBrokenSans {
  // Declared before the manager and therefore destroyed after it, as the font was loaded from this
  // folder.
  test::TScratch fScratch{"validationwizard"};
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::string fFile;
  // Stay at -1 until the constructor has looked the glyphs up in the loaded font.
  int32_t fReversed = -1, fDoubled = -1, fDot = -1;

  // The reversal is made in the file before loading, the other two faults in memory after it. The
  // file on disk therefore holds only the reversed contour, and loading it again would not bring
  // back the other two.
  TWizardBrokenSans() {
    fFile = fScratch.fPath + "/Broken.ttf";
    const test::TProcessResult peer = test::ReverseGlyphContour(test::SystemFont(kWizardSans), fFile, "o", 1);
    EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
    fManager = LoadWizardFont(fFile);
    fReversed = WizardGlyph(*fManager, "o");
    fDoubled = WizardGlyph(*fManager, "b");
    fDot = WizardGlyph(*fManager, "x");
    WizardDoubleContour(WizardLayer(*fManager, fDoubled));
    WizardAddDot(WizardLayer(*fManager, fDot));
  }
  // The glyphs broken here and, as fontTools finds them in the shipped
  // font, those with stray points (contours of one or two points).
  std::vector<int32_t> Broken() const {
    // Builds the expected report without asking the code under test: the glyphs broken here plus
    // the names an independent script finds in the shipped font.
    std::vector<int32_t> glyphs{fReversed, fDoubled, fDot};
    const test::TProcessResult peer =
        test::RunPython(test::FixtureText("validation_short_contours.py"), {test::SystemFont(kWizardSans)});
    EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
    for (const std::string& name : test::NonEmptyLines(peer.Output)) glyphs.push_back(WizardGlyph(*fManager, name));
    // Checked before the duplicates go, so it shows that the script named at least one glyph; an
    // empty output would otherwise shrink the expectation unnoticed.
    EXPECT_GT(glyphs.size(), 3u);
    // Sorting comes first because std::unique only drops neighbours. The callers need the order
    // too, for binary_search and for the comparison with the report.
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return glyphs;
  }
};

// The glyphs the report's top-level entries name, in report order.
std::vector<int32_t> WizardReportedGlyphs(const TRecurReportList& aReport) {
  // Compared with the sorted, duplicate-free list from Broken(), this also checks that the report
  // goes by rising glyph index and names a glyph once.
  std::vector<int32_t> glyphs;
  for (const auto& entry : aReport.TheList) glyphs.push_back(entry->GlyphIndex);
  return glyphs;
}

// The layer count at the head of the newest undo step's record.
int32_t WizardRecordCount(TTrueTypeFontManager& aManager) {
  // The validation must have left a single record in the newest step, as only the first one is
  // read.
  const TUndoRedoRepeatItemList& group = aManager.UndoRedoRepeat().UndoList().Newest();
  EXPECT_EQ(group.Count(), 1);
  // Reads from a copy, so the record can still be used by the undo that follows in some tests.
  std::unique_ptr<TMemoryStream> plain = group.GetUndoRedoRepeatItem(0).PlainCopy();
  plain->SetPosition(0);
  return ReadInteger(*plain);
}

// The tree's text as the report file holds it: two blanks per level.
void AppendWizardTreeText(QTreeWidgetItem* aItem, int aDepth, std::string& aText) {
  // Writes the item before its children: a glyph has no indent, a finding under it two blanks and
  // an element four. Each line, the last one included, ends with carriage return and line feed.
  aText += std::string(static_cast<size_t>(aDepth) * 2, ' ') + aItem->text(0).toStdString() + "\r\n";
  for (int i = 0; i < aItem->childCount(); ++i) AppendWizardTreeText(aItem->child(i), aDepth + 1, aText);
}

std::string WizardTreeText(QTreeWidget& aTree) {
  std::string text;
  for (int i = 0; i < aTree.topLevelItemCount(); ++i) AppendWizardTreeText(aTree.topLevelItem(i), 0, text);
  return text;
}

// Records the change events of a font: each dispatch's font states and
// whether it came on the main thread.
class TWizardEventListener : public IFontContainerEventListener {
public:
  void BeginDispatch(TFontContainerEventManager&) override {}
  void EndDispatch(TFontContainerEventManager&) override {}
  // Changes of other kinds are not counted, but they still take part in the thread check.
  void FontChanged(TFontContainerEventManager&, TFontChangeStates aStates) override {
    if (aStates.Contains(TFontChangeState::fsValidation)) ++fValidationChanges;
    // Once false it stays false, so one dispatch from another thread is enough to be seen later.
    // It starts true and says nothing when no event came, which is why the counts are checked
    // along with it.
    fOnMainThread = fOnMainThread && QThread::currentThread() == qApp->thread();
  }
  void GlyphsInserted(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphsChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {
    ++fGlyphChanges;
    fOnMainThread = fOnMainThread && QThread::currentThread() == qApp->thread();
  }
  void GlyphsDeleted(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphSyncSelection(TFontContainerEventManager&) override {}
  // The counters add up over the listener's life; the tests set them to zero before a pass they
  // want to measure alone.
  int fValidationChanges = 0;
  int fGlyphChanges = 0;
  bool fOnMainThread = true;
};

class ValidationWizard : public ::testing::Test {
protected:
  // The wizard writes its switches into the shared settings and the worker's runner is shared as
  // well, so both are brought to a known state here and put back in TearDown.
  void SetUp() override {
    test::EnsureShellApplication();
    // Names this thread as the main one, which the tests compare the font's change events against.
    TMainThreadQueue::SetMainThread();
    fSavedSettings = AppSettings().SaveToJsonText();
    TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
  }
  // Runs even when an ASSERT has ended the test early, so a cancelling runner or changed switches
  // do not reach the next test.
  void TearDown() override {
    TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
    AppSettings().LoadFromJsonText(fSavedSettings);
  }
  // The wizard on the font, its messages collected, on the Settings page
  // with only aTests checked and fixing as given.
  std::unique_ptr<TValidationWizardForm> Wizard(TTrueTypeFontManager& aManager, const std::string& aFileName,
                                                const std::vector<QCheckBox* TValidationWizardForm::*>& aTests,
                                                bool aFix) {
    auto form = std::make_unique<TValidationWizardForm>();
    form->TheFontManager = &aManager;
    form->TheFileName = aFileName;
    // The hook holds the fixture, so the form must not outlive the test; the callers keep it in a
    // local pointer.
    form->fShowError = [this](const std::string& aMessage) { fMessages.push_back(aMessage); };
    form->Initialize();
    form->btnNext->click();
    EXPECT_EQ(form->ActivePage(), TValidationWizardForm::pgSettings);
    // Initialize has set the boxes from the settings, so all are cleared before the wanted ones
    // are checked. setChecked also works on a disabled box, such as the interpolation one in a
    // font with one master, where click() would do nothing.
    for (QCheckBox* check : form->gbValidationTests->findChildren<QCheckBox*>()) check->setChecked(false);
    // The tests are given as pointers to members, so one list can be applied to any form.
    for (auto test : aTests) (form.get()->*test)->setChecked(true);
    form->cbFixDetectedProblems->setChecked(aFix);
    return form;
  }
  // A runner that cancels the worker, as the progress dialog's Cancel
  // does, at the first progress report whose title aCancelAt accepts.
  void CancelWhen(std::function<bool(const std::string& aTitle)> aCancelAt) {
    // The runner is called long after this function has returned, so the condition is captured by
    // value.
    TTrueTypeFontManager::SetProgressWorkerRunner(
        [aCancelAt](TProgressThreadEx& aWorker, const std::string&, TActionStatus& aStatus) {
          TProgressThreadEx* worker = &aWorker;
          // Set before the worker starts, so that the first progress report is already looked at.
          aWorker.SetOnProgress([worker, aCancelAt](TProgressThreadEx*, const std::string& aTitle, int) {
            if (!aCancelAt(aTitle)) return;
            worker->Abort();
            worker->Terminate();
          });
          aWorker.Init();
          aWorker.Start();
          aWorker.WaitFor();
          // If the condition is not met, the worker completes and the run counts as a success; any
          // other final state is passed on as an abort.
          if (aWorker.FinishedState() == TProgressThreadState::tfCompleted)
            aStatus.Success();
          else
            aStatus.Abort();
        });
  }

  // The settings as text, taken before the test touches them.
  std::string fSavedSettings;
  // Errors the wizard would have shown; empty means none was reported.
  std::vector<std::string> fMessages;
};

using W = TValidationWizardForm;
// Tests DejaVu Sans passes as it is shipped.
const std::vector<QCheckBox* W::*> kWizardCleanTests{&W::cbDuplicateComponents, &W::cbEmptyComponents,
                                                     &W::cbDuplicateContours, &W::cbContoursWithIncorrectDirection,
                                                     &W::cbIncompatibleLayers};
// Those and the contours of one or two points, which it has a few of.
const std::vector<QCheckBox* W::*> kWizardBrokenTests{&W::cbDuplicateComponents,        &W::cbEmptyComponents,
                                                      &W::cbDuplicateContours,          &W::cbContoursWithOneOrTwoPoints,
                                                      &W::cbContoursWithIncorrectDirection, &W::cbIncompatibleLayers};

TEST_F(ValidationWizard, SummaryTextsPickTheFixedRemainingNoneAndNumberSnippets) {
  // The singular is used for exactly 1, so 0 takes the plural. The fixed count only matters with
  // fixing on, and the congratulation needs both counts at 0: with 3 fixed and 0 left the text
  // still states both numbers.
  const struct {
    bool Fixing;
    int32_t Fixed, Reported;
    const char* Text;
  } cases[] = {
      {false, 0, 1, "1 glyph has problems."},
      {false, 0, 0, "0 glyphs have problems."},
      {false, 0, 12, "12 glyphs have problems."},
      {true, 3, 2, "3 glyphs have been (partially) fixed. 2 glyphs still have problems."},
      {true, 3, 0, "3 glyphs have been (partially) fixed. 0 glyphs still have problems."},
      {true, 0, 2, "No glyphs have been fixed. 2 glyphs still have problems."},
      {true, 0, 0, "Congratulations! No problems were found."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValidationSummaryText(c.Fixing, c.Fixed, c.Reported), c.Text) << c.Fixing << c.Fixed << c.Reported;
}

TEST_F(ValidationWizard, SwitchesComeFromTheSettingsGoBackToThemAndNextNeedsOneTest) {
  auto manager = LoadWizardFont(test::SystemFont(kWizardSans));
  TAppSettings& settings = AppSettings();
  // A mix of on and off set before Initialize, so the boxes can be seen to follow the settings and
  // not a fixed preset.
  settings.TestDuplicateComponents = false;
  settings.TestRedundantPoints = true;
  settings.TestIncompatibleLayers = true;
  settings.TestUnbalancedComponents = true;
  settings.TestFixDetectedProblems = true;
  TValidationWizardForm form;
  form.TheFontManager = manager.get();
  // The path need not exist: the report's proposed name is made from its last part without the
  // extension, here "Test".
  form.TheFileName = "/any/folder/Test.vfp";
  form.Initialize();
  EXPECT_EQ(form.windowTitle(), "Font Validation Wizard");
  EXPECT_EQ(form.ActivePage(), W::pgIntroduction);
  EXPECT_FALSE(form.btnBack->isEnabled());
  EXPECT_TRUE(form.btnNext->isEnabled());
  EXPECT_EQ(form.ActiveHelpContext(), 220);
  EXPECT_FALSE(form.cbDuplicateComponents->isChecked());
  EXPECT_TRUE(form.cbRedundantPoints->isChecked());
  EXPECT_TRUE(form.cbFixDetectedProblems->isChecked());
  EXPECT_TRUE(form.cbEmptyComponents->isChecked());
  // One master: no interpolation, and so no unbalanced components.
  EXPECT_FALSE(form.cbIncompatibleLayers->isEnabled());
  // This box depends on the one above it; the variable font at the end shows the dependence again
  // by switching the first one off.
  EXPECT_FALSE(form.cbUnbalancedComponents->isEnabled());

  form.btnNext->click();
  ASSERT_EQ(form.ActivePage(), W::pgSettings);
  EXPECT_TRUE(form.btnBack->isEnabled());
  // The interpolation box, disabled and checked, counts as off.
  EXPECT_TRUE(form.cbIncompatibleLayers->isChecked());
  // Only enabled boxes are clicked off. The disabled interpolation box stays checked, and since
  // Next is then locked, it evidently does not count as a chosen test.
  for (QCheckBox* check : form.gbValidationTests->findChildren<QCheckBox*>())
    if (check->isEnabled() && check->isChecked()) check->click();
  EXPECT_FALSE(form.btnNext->isEnabled());
  form.cbDuplicateContours->click();
  EXPECT_TRUE(form.btnNext->isEnabled());
  form.cbFixDetectedProblems->click();  // off
  // Next on the Settings page runs the validation and arrives at the report only when that has
  // finished.
  form.btnNext->click();
  ASSERT_EQ(form.ActivePage(), W::pgReport);
  // With the report shown there is nothing left to cancel, and Next takes over the closing. Back
  // undoes both.
  EXPECT_FALSE(form.btnCancel->isEnabled());
  EXPECT_EQ(form.btnNext->text(), "&Close");
  EXPECT_EQ(form.ActiveHelpContext(), 232);
  EXPECT_EQ(form.SaveFileName(), "Validation Report Test.txt");
  // settings refers to the shared object, so it shows what the wizard has just stored from the
  // boxes.
  EXPECT_FALSE(settings.TestRedundantPoints);
  EXPECT_FALSE(settings.TestEmptyComponents);
  EXPECT_TRUE(settings.TestDuplicateContours);
  EXPECT_FALSE(settings.TestFixDetectedProblems);
  EXPECT_TRUE(settings.TestUnbalancedComponents);  // stored as it stands, disabled
  form.btnBack->click();
  EXPECT_EQ(form.ActivePage(), W::pgSettings);
  EXPECT_TRUE(form.btnCancel->isEnabled());
  EXPECT_EQ(form.btnNext->text(), "&Next >");

  // Two or more masters: interpolation is offered and unbalanced components
  // follow it.
  auto inter = LoadWizardFont(test::SystemFont("truetype/inter-vf/Inter-roman.var.ttf"));
  TValidationWizardForm variable;
  variable.TheFontManager = inter.get();
  variable.Initialize();
  EXPECT_TRUE(variable.cbIncompatibleLayers->isEnabled());
  EXPECT_TRUE(variable.cbIncompatibleLayers->isChecked());
  EXPECT_TRUE(variable.cbUnbalancedComponents->isEnabled());
  // Unchecking the box is enough: the dependent one is locked at once, without a change of page.
  variable.cbIncompatibleLayers->click();
  EXPECT_FALSE(variable.cbUnbalancedComponents->isEnabled());
}

// The same form runs twice, first reporting only and then fixing. Snapshots of all layers taken
// around the passes show that the first changes nothing, that the second changes just the reported
// glyphs, and that undo and redo switch exactly between the two states.
TEST_F(ValidationWizard, BrokenGlyphsAreReportedThenRepairedInOneUndoStepThatRestoresTheLayersExactly) {
  TWizardBrokenSans sans;
  TTrueTypeFontManager& manager = *sans.fManager;
  TFontContainer& font = manager.FontContainer();
  const std::vector<int32_t> expected = sans.Broken();
  const int32_t marked = WizardGlyph(manager, "a");
  // A mark set by hand, so the loop over all glyphs below checks marks that had to be worked out
  // anew and not merely added.
  font.Items(marked)->fHasValidationIssues = true;
  TWizardEventListener listener;
  // The font keeps a pointer to the listener, which is destroyed before the font, so it is taken
  // off again at the end.
  font.AddListener(&listener);
  const std::vector<std::vector<uint8_t>> broken = WizardLayerBytes(manager);

  auto form = Wizard(manager, sans.fFile, kWizardBrokenTests, false);
  form->btnNext->click();
  ASSERT_EQ(form->ActivePage(), W::pgReport) << (fMessages.empty() ? "" : fMessages[0]);
  EXPECT_EQ(WizardReportedGlyphs(form->ProblemReportList()), expected) << WizardTreeText(*form->vstReport);
  EXPECT_EQ(form->lblSummary->text().toStdString(), std::to_string(expected.size()) + " glyphs have problems.");
  // Without fixing, the outlines stay as they were and no undo step appears.
  EXPECT_EQ(WizardLayerBytes(manager), broken);
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 0);
  // The marks: set on the main thread, in one dispatch.
  for (int32_t g = 0; g < font.Count(); ++g)
    EXPECT_EQ(font.Items(g)->HasValidationIssues(), std::binary_search(expected.begin(), expected.end(), g)) << g;
  // A single dispatch covers all marks, however many glyphs were marked.
  EXPECT_EQ(listener.fValidationChanges, 1);
  EXPECT_TRUE(listener.fOnMainThread);
  const std::string text = WizardTreeText(*form->vstReport);
  // Element 1 is the inner contour that the constructor had reversed. The number in brackets
  // counts the findings of that kind.
  const std::string o = "Simple glyph index: " + std::to_string(sans.fReversed) +
                        " - Name: o\r\n  Contours with incorrect direction (1)\r\n    Element index 1\r\n";
  EXPECT_NE(text.find(o), std::string::npos) << text;
  // Index 2 is the appended double, so the original contour at index 0 is not the one blamed.
  EXPECT_NE(text.find("Name: b\r\n  Duplicate contours (1)\r\n    Element index 2\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name: x\r\n  Contours with one or two points (1)\r\n"), std::string::npos) << text;

  // Again with fixing: one step repairs every reported layer.
  form->btnBack->click();
  form->cbFixDetectedProblems->setChecked(true);
  // Set back to zero so that the next check counts only the dispatches of the fixing pass.
  listener.fValidationChanges = 0;
  form->btnNext->click();
  ASSERT_EQ(form->ActivePage(), W::pgReport);
  EXPECT_EQ(form->lblSummary->text().toStdString(),
            std::to_string(expected.size()) + " glyphs have been (partially) fixed. 0 glyphs still have problems.");
  EXPECT_EQ(form->vstReport->topLevelItemCount(), 0);
  EXPECT_EQ(listener.fValidationChanges, 1);
  EXPECT_TRUE(listener.fOnMainThread);
  for (int32_t g : expected) EXPECT_FALSE(font.Items(g)->HasValidationIssues()) << g;
  ASSERT_EQ(manager.UndoRedoRepeat().UndoCount(), 1);
  EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Font Validation");
  // The record counts layers, not glyphs; the two agree because this font has one master.
  EXPECT_EQ(WizardRecordCount(manager), static_cast<int32_t>(expected.size()));
  // Both are back at their shipped number: "b" at two contours without the double, "x" at one
  // without the dot.
  EXPECT_EQ(WizardLayer(manager, sans.fDoubled).Outline().Elements().Count(), 2);
  EXPECT_EQ(WizardLayer(manager, sans.fDot).Outline().Elements().Count(), 1);
  auto original = LoadWizardFont(test::SystemFont(kWizardSans));
  // "o" runs as it was shipped again (its instructions went with the repair).
  EXPECT_EQ(test::LayerContourPoints(WizardLayer(manager, sans.fReversed)),
            test::LayerContourPoints(WizardLayer(*original, WizardGlyph(*original, "o"))));
  const std::vector<std::vector<uint8_t>> repaired = WizardLayerBytes(manager);
  // Each differing layer adds one. The sum equals the number of reported glyphs, so no other layer
  // was touched by the repair.
  size_t changed = 0;
  for (size_t i = 0; i < broken.size(); ++i) changed += broken[i] != repaired[i];
  EXPECT_EQ(changed, expected.size());

  listener.fGlyphChanges = 0;
  manager.PerformUndo();
  EXPECT_EQ(WizardLayerBytes(manager), broken);
  // A lower bound only: that the glyphs are announced matters here, not in how many dispatches.
  EXPECT_GE(listener.fGlyphChanges, 1);
  manager.PerformRedo();
  EXPECT_EQ(WizardLayerBytes(manager), repaired);
  font.RemoveListener(&listener);
}

// Uses the list without the test for contours of one or two points, as the shipped font has a few
// of those and would not pass as clean.
TEST_F(ValidationWizard, ACleanFontWithFixingOnIsCongratulatedAndItsUndoStepRestoresNothing) {
  auto manager = LoadWizardFont(test::SystemFont(kWizardSans));
  const std::vector<std::vector<uint8_t>> before = WizardLayerBytes(*manager);
  auto form = Wizard(*manager, test::SystemFont(kWizardSans), kWizardCleanTests, true);
  form->btnNext->click();
  ASSERT_EQ(form->ActivePage(), W::pgReport);
  EXPECT_EQ(form->lblSummary->text(), "Congratulations! No problems were found.");
  EXPECT_EQ(form->vstReport->topLevelItemCount(), 0);
  EXPECT_EQ(form->SaveFileName(), "Validation Report DejaVuSans.txt");
  // A fixing pass leaves an undo step even when it repaired nothing. Its record then starts with a
  // count of 0, and undoing it removes the step without altering a layer.
  ASSERT_EQ(manager->UndoRedoRepeat().UndoCount(), 1);
  EXPECT_EQ(manager->UndoRedoRepeat().GetCurrentUndoName(), "Font Validation");
  EXPECT_EQ(WizardRecordCount(*manager), 0);
  manager->PerformUndo();
  EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), 0);
  EXPECT_EQ(WizardLayerBytes(*manager), before);
}

TEST_F(ValidationWizard, TheReportSavesAsUtf16TextThatPythonReadsAsTheTreeAndAFailedSaveKeepsIt) {
  TWizardBrokenSans sans;
  auto form = Wizard(*sans.fManager, sans.fFile, kWizardBrokenTests, false);
  form->btnNext->click();
  ASSERT_EQ(form->ActivePage(), W::pgReport);
  // Kept as the yardstick for the end of the test, when a failed save must have left the report as
  // it was.
  const int reported = form->vstReport->topLevelItemCount();
  ASSERT_GT(reported, 3);
  for (int i = 0; i < reported; ++i) {
    QTreeWidgetItem* glyph = form->vstReport->topLevelItem(i);
    EXPECT_TRUE(glyph->isExpanded()) << i;
    EXPECT_FALSE(glyph->icon(0).isNull()) << i;
    // Stops the test if there is no finding, as child(0) is used right after.
    ASSERT_GE(glyph->childCount(), 1);
    EXPECT_FALSE(glyph->child(0)->icon(0).isNull()) << i;
    EXPECT_FALSE(glyph->child(0)->isExpanded()) << i;  // findings stay closed
  }
  const std::string target = sans.fScratch.fPath + "/chosen/Report.txt";
  std::filesystem::create_directory(sans.fScratch.fPath + "/chosen");
  std::string proposed;
  // The name arrives holding the wizard's proposal, which is noted before the chosen path replaces
  // it.
  form->fChooseSaveFile = [&](std::string& aFileName) {
    proposed = aFileName;
    aFileName = target;
    return true;
  };
  form->btnSaveAsText->click();
  EXPECT_EQ(proposed, "Validation Report Broken.txt");
  // After the save the wizard goes by the chosen name, again without the folder.
  EXPECT_EQ(form->SaveFileName(), "Report.txt");
  EXPECT_TRUE(fMessages.empty());
  const std::string bytes = test::ReadFileText(target);
  ASSERT_GE(bytes.size(), 2u);
  // The byte order mark of little-endian UTF-16.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The utf-16 decoder reads the byte order from the mark and drops it, so the result can be
  // compared directly with the tree's text. Reading and writing as bytes keeps Python from
  // changing the line ends.
  const test::TProcessResult decoded = test::RunPython(
      "import sys\n"
      "sys.stdout.buffer.write(open(sys.argv[1], 'rb').read().decode('utf-16').encode('utf-8'))\n",
      {target});
  ASSERT_EQ(decoded.ExitCode, 0) << decoded.Errors;
  EXPECT_EQ(decoded.Output, WizardTreeText(*form->vstReport));

  // A folder that cannot be written: the message, and the report stays.
  const std::string locked = sans.fScratch.fPath + "/locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  if (::geteuid() == 0) {
    // Root writes anywhere: a path below a plain file fails for it too.
    form->fChooseSaveFile = [&](std::string& aFileName) {
      aFileName = target + "/below.txt";
      return true;
    };
  } else {
    form->fChooseSaveFile = [&](std::string& aFileName) {
      aFileName = locked + "/Report.txt";
      return true;
    };
  }
  // The folder's rights are given back straight after this click and before the checks, so an
  // ASSERT that ends the test does not leave the folder locked.
  form->btnSaveAsText->click();
  ::chmod(locked.c_str(), 0700);
  // The first save added no message, so the one found here comes from the failed save.
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_NE(fMessages[0].find("The validation report could not be saved to"), std::string::npos) << fMessages[0];
  EXPECT_EQ(form->ActivePage(), W::pgReport);
  EXPECT_EQ(form->vstReport->topLevelItemCount(), reported);
  EXPECT_EQ(form->ProblemReportList().Count(), reported);
  // The failed save leaves no file behind, and the report saved earlier still has its old bytes.
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  EXPECT_EQ(test::ReadFileText(target), bytes);
}

TEST_F(ValidationWizard, CancelDuringTheRepairKeepsTheRepairsAndARecordOfExactlyThoseLayers) {
  TWizardBrokenSans sans;
  TTrueTypeFontManager& manager = *sans.fManager;
  TFontContainer& font = manager.FontContainer();
  // The last glyph broken too: the cancelled pass never reaches it.
  const int32_t last = font.Count() - 1;
  // Counted before the dot is added, so finding one more at the end shows that this glyph was not
  // repaired.
  const int32_t lastElements = WizardLayer(manager, last).Outline().Elements().Count();
  WizardAddDot(WizardLayer(manager, last));
  const std::vector<int32_t> expected = sans.Broken();
  // Taken after all faults are in place, the dot in the last glyph included, as this is the state
  // undo has to restore.
  const std::vector<std::vector<uint8_t>> broken = WizardLayerBytes(manager);
  ASSERT_EQ(broken.size(), static_cast<size_t>(font.Count()));  // one master: one layer a glyph
  // The highest index of the three broken glyphs: cancelling only beyond it makes sure that these
  // three have been repaired.
  const int32_t early = std::max({sans.fReversed, sans.fDoubled, sans.fDot});
  CancelWhen([early](const std::string& aTitle) {
    int index = -1;
    // Titles of another form give no match and let the worker go on. If early were 90, the title
    // for glyph 90 would pass and the one for 91 would cancel.
    return std::sscanf(aTitle.c_str(), "Preparing glyph with index %d", &index) == 1 && index > early;
  });
  auto form = Wizard(manager, sans.fFile, kWizardBrokenTests, true);
  form->btnNext->click();
  // Cancel returns to the settings without a report, yet the repairs made so far stay, held in one
  // undo step.
  EXPECT_EQ(form->ActivePage(), W::pgSettings);
  EXPECT_EQ(form->vstReport->topLevelItemCount(), 0);
  EXPECT_TRUE(form->btnCancel->isEnabled());
  ASSERT_EQ(manager.UndoRedoRepeat().UndoCount(), 1);
  EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Font Validation");
  // The repaired layers are the broken glyphs up to where the pass
  // stopped, and the record counts exactly them.
  std::vector<int32_t> repaired;
  const std::vector<std::vector<uint8_t>> now = WizardLayerBytes(manager);
  // The glyph index may be used for the snapshots because one layer a glyph was asserted above.
  for (int32_t g = 0; g < font.Count(); ++g)
    if (now[static_cast<size_t>(g)] != broken[static_cast<size_t>(g)]) repaired.push_back(g);
  ASSERT_GE(repaired.size(), 3u);
  // Glyphs are worked through in rising order, so the repaired ones must be the beginning of the
  // sorted expected list, with none left out.
  EXPECT_TRUE(std::equal(repaired.begin(), repaired.end(), expected.begin())) << repaired.size();
  EXPECT_EQ(WizardRecordCount(manager), static_cast<int32_t>(repaired.size()));
  EXPECT_EQ(WizardLayer(manager, sans.fDot).Outline().Elements().Count(), 1);
  EXPECT_EQ(WizardLayer(manager, last).Outline().Elements().Count(), lastElements + 1);
  // The shortened record is enough to restore the whole font, since the layers it leaves out were
  // not changed.
  manager.PerformUndo();
  EXPECT_EQ(WizardLayerBytes(manager), broken);
}

// Compare with the cancelled repair: this pass only reports, so after Cancel there is neither a
// list of problems nor an undo step.
TEST_F(ValidationWizard, CancelDuringTheReportLeavesTheWizardOnSettingsAndTheMarksAlone) {
  TWizardBrokenSans sans;
  TFontContainer& font = sans.fManager->FontContainer();
  const int32_t marked = WizardGlyph(*sans.fManager, "a");
  font.Items(marked)->fHasValidationIssues = true;
  // rfind with position 0 tests whether the title begins with these words, so the worker is
  // stopped at its first glyph.
  CancelWhen([](const std::string& aTitle) { return aTitle.rfind("Validating glyph", 0) == 0; });
  auto form = Wizard(*sans.fManager, sans.fFile, kWizardBrokenTests, false);
  form->btnNext->click();
  EXPECT_EQ(form->ActivePage(), W::pgSettings);
  EXPECT_EQ(form->vstReport->topLevelItemCount(), 0);
  EXPECT_EQ(form->ProblemReportList().Count(), 0);
  // The mark set by hand is still there, so marks are not touched until a report has been
  // completed.
  EXPECT_TRUE(font.Items(marked)->HasValidationIssues());
  EXPECT_EQ(sans.fManager->UndoRedoRepeat().UndoCount(), 0);
}

// The Font menu's command reaches the wizard through the controller and the
// shell's font tools.
TEST_F(ValidationWizard, TheFontMenuCommandOpensTheWizard) {
  test::TScratch home("validationwizard-home");
  test::UseQuietShellHome(home.fPath);
  // These routines are shared by the process, so a copy is kept and put back at the end. The
  // replacements decline a stored position and give fixed bounds, so the window does not depend on
  // earlier sessions.
  const TMainFormPositionRoutines saved = MainFormPositionRoutines();
  MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
  MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 900, 600); };
  {
    // Lives in its own block, so the window is gone before the former routines are put back.
    TMainFormVellumforge window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.OpenFontFile(test::SystemFont(kWizardSans), -1);
    ASSERT_EQ(window.FontPanels().Count(), 1);
    // Makes the font's overview the active form, which gives the menu command a font to work on.
    window.ActiveFormInfo().Activate(window.FontPanels().Items(0)->FrameFont());
    std::string shown;
    // Queued before the command is triggered, because the wizard is modal and trigger() returns
    // only when it has closed. Capturing by reference works as the test's locals still exist
    // during that time.
    QTimer::singleShot(200, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      shown = modal ? modal->metaObject()->className() : "";
      if (auto* wizard = qobject_cast<TValidationWizardForm*>(modal)) {
        EXPECT_EQ(wizard->TheFileName, test::SystemFont(kWizardSans));
        wizard->btnCancel->click();
      } else if (modal) {
        // Some other dialog is closed as well, so that trigger() returns and the class name check
        // can report what came up.
        modal->close();
      }
    });
    QAction* command = window.FontToolsCommands().Action("miFontProblemReport");
    ASSERT_NE(command, nullptr);
    command->trigger();
    // The class name carries the namespace. It is empty if no modal window was open when the timer
    // fired.
    EXPECT_EQ(shown, "vf::TValidationWizardForm");
  }
  MainFormPositionRoutines() = saved;
}

// The pages and the report tree, to look at ($VF_SHELL_GRAB_DIR names the
// folder): light, dark and at scale 2.
TEST_F(ValidationWizard, PagesAndTheReportTreeAreGrabbedInEveryLook) {
  bool skip = false;
  // skip is set when no pictures are wanted. An empty look without it means that this process has
  // no page to draw itself.
  const std::string look = test::GrabLookOrRunChildren(skip);
  if (skip) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the wizard";
  if (look.empty()) return;
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  TWizardBrokenSans sans;
  TValidationWizardForm form;
  form.TheFontManager = sans.fManager.get();
  form.TheFileName = sans.fFile;
  form.Initialize();
  test::GrabShownForLook(form, "validationwizard-introduction", look);
  // 0 leads to the Settings page and 1 to the report, which is checked before the last grab.
  form.PrepareScreenshot(0);
  test::GrabShownForLook(form, "validationwizard-settings", look);
  form.PrepareScreenshot(1);
  ASSERT_EQ(form.ActivePage(), W::pgReport);
  test::GrabShownForLook(form, "validationwizard-report", look);
}

}  // namespace
}  // namespace vf
