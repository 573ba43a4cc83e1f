// The transform wizard under the offscreen platform: composing, reordering,
// saving, clearing and loading a script; the values each settings page
// stores (a typed rotation of 30 stores -30, width rounding); the range and
// layer boxes; the current script written on OK only; the Transform command
// running the worker with the job the dialog filled; and grabs of every
// settings page (VF_SHELL_GRAB_DIR).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/fontdocumentservices.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "app/transformform.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "platform/folders.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "tools/transformmetrics.h"
#include "tools/transformoutline.h"

namespace vf {
namespace {

// Opens in binary so line ends come back as they are in the file, which the byte-for-byte
// comparison of a saved script with the job's text needs. A file that cannot be opened gives an
// empty string, so the callers' searches fail rather than this function.
std::string ReadText(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TransformForm : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureShellApplication(); }
  // Gives each test a home folder named after it, emptied first, so a current script left by an
  // earlier run is not picked up by the wizard.
  void SetUp() override {
    fHome = ::testing::TempDir() + "transformform-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(fHome);
    std::filesystem::create_directories(fHome);
    test::UseShellHome(fHome);
    // The settings outlive a single test, so a folder remembered by an earlier save is dropped
    // here.
    AppSettings().OpenDialogInitialDirTransform.clear();
  }
  // Adds the step through its tree node and the Add button.
  static TBaseTransformFeature* Add(TTransformForm& aForm, TFeature aFeature) {
    // The step added becomes the active one, which is what the return value relies on. Callers
    // cast it to the class that belongs to the feature they asked for and keep the pointer to look
    // at stored values later; it stays good while the step is moved.
    QTreeWidgetItem* node = aForm.FeatureNode(aFeature);
    EXPECT_NE(node, nullptr);
    aForm.tvAvailableFeatures->setCurrentItem(node);
    EXPECT_TRUE(aForm.btnAdd->isEnabled());
    aForm.AddClick();
    return aForm.ActiveTransformFeature();
  }
  static std::vector<std::string> Items(const TTransformForm& aForm) {
    std::vector<std::string> items;
    for (int i = 0; i < aForm.lbProgram->count(); ++i) items.push_back(aForm.lbProgram->item(i)->text().toStdString());
    return items;
  }
  // Reads the order from the program rather than from the list box, so a check on it concerns what
  // would run. The list's row and texts are checked apart from it.
  static std::vector<TFeature> Steps(const TTransformForm& aForm) {
    std::vector<TFeature> steps;
    for (int32_t i = 0; i < aForm.TransformProgram().Count(); ++i)
      steps.push_back(aForm.TransformProgram().Items(i)->Feature());
    return steps;
  }
  std::string fHome;
};

// One form goes through all stages and each builds on the last: three steps are composed,
// reordered and saved, the script is cleared, loaded again from the saved file, emptied step by
// step and then replaced by a file that fails to load.
TEST_F(TransformForm, ScriptsAreComposedReorderedSavedClearedAndLoaded) {
  TTransformForm form;
  form.Initialize();
  EXPECT_EQ(form.tvAvailableFeatures->topLevelItemCount(), 5);
  EXPECT_EQ(form.FeatureNode(TFeature::fMetricsLeftSideBearing), nullptr) << "not offered";
  EXPECT_EQ(form.FeatureNode(TFeature::fEffectsRandomOnOffCurve), nullptr) << "not offered";
  // Child 7 counts from zero, so this is the eighth step of the second category.
  EXPECT_EQ(form.tvAvailableFeatures->topLevelItem(1)->child(7)->text(0).toStdString(),
            GetFeatureCaption(TFeature::fOutlineJoinContours)) << "join contours before optimize";
  form.tvAvailableFeatures->setCurrentItem(form.tvAvailableFeatures->topLevelItem(0));
  EXPECT_FALSE(form.btnAdd->isEnabled()) << "a category is no step";
  EXPECT_FALSE(form.btnSave->isEnabled());

  auto* move = static_cast<TTransformFeatureOutlineMove*>(Add(form, TFeature::fOutlineMove));
  // The number is only in the control so far; it reaches the step when the page is left or the
  // script is saved.
  form.seMoveHorizontal->setValue(120);
  Add(form, TFeature::fOutlineOptimize);
  EXPECT_EQ(form.pcFeatureSettings->currentWidget(), form.SettingsPage(TFeature::fOutlineOptimize));
  EXPECT_EQ(move->Horizontal(), 120) << "the shown page was stored when the next step came";
  auto* composites = static_cast<TTransformFeatureGlyphCompleteComposites*>(Add(form, TFeature::fGlyphCompleteComposites));
  EXPECT_EQ(composites->Mechanism(), TCompleteCompositesAction::ccAuto) << "added in the dialog";
  // The newest step stands last of three, so it can only go up.
  EXPECT_FALSE(form.btnMoveDown->isEnabled());
  EXPECT_TRUE(form.btnMoveUp->isEnabled());
  // Move, Optimize, Composites becomes Move, Composites, Optimize after the first click and
  // Composites, Move, Optimize after the second.
  form.MoveUpClick();
  form.MoveUpClick();
  EXPECT_EQ(Steps(form), (std::vector<TFeature>{TFeature::fGlyphCompleteComposites, TFeature::fOutlineMove,
                                                TFeature::fOutlineOptimize}));
  EXPECT_EQ(form.lbProgram->currentRow(), 0);
  EXPECT_EQ(form.ListBoxIndex(), 0);
  EXPECT_EQ(form.ActiveTransformFeature(), composites) << "the page keeps showing the moved step";
  EXPECT_FALSE(form.btnMoveUp->isEnabled());
  // Selecting the step fills the page from it again, so 120 has gone from the control to the step
  // and back.
  form.SelectItem(1);
  EXPECT_EQ(form.seMoveHorizontal->value(), 120);
  EXPECT_EQ(form.lbProgram->item(1)->text().toStdString(), move->ToShortString());

  const std::string script = fHome + "/scripts/move.xml";
  std::filesystem::create_directories(fHome + "/scripts");
  std::vector<std::string> asked;
  // Takes the place of the file dialog: the hook fills in the name and returns true for a file
  // chosen.
  form.fChooseSaveFile = [&](const std::string& aFolder, std::string& aFileName) {
    asked.push_back(aFolder);
    aFileName = script;
    return true;
  };
  // Nothing else is selected between this edit and the save, so saving itself has to store the
  // page.
  form.seMoveHorizontal->setValue(-35);
  form.SaveClick();
  EXPECT_EQ(move->Horizontal(), -35) << "the page is stored before saving";
  // The label shows the bare file name, while the setting remembers only the folder, without a
  // closing slash.
  EXPECT_EQ(form.lbScript->text().toStdString(), "Script (move.xml)");
  EXPECT_EQ(AppSettings().OpenDialogInitialDirTransform, fHome + "/scripts");
  const std::string saved = ReadText(script);
  EXPECT_NE(saved.find("<Horizontal>-35</Horizontal>"), std::string::npos) << saved;

  bool asked_clear = false;
  // Returning false answers No. The exact wording is compared, so a changed question fails the
  // test as well.
  form.fConfirm = [&](const std::string& aQuestion) {
    asked_clear = aQuestion == "Are you sure you want to clear this script?";
    return false;
  };
  form.ClearClick();
  EXPECT_TRUE(asked_clear);
  EXPECT_EQ(form.TransformProgram().Count(), 3) << "No keeps the script";
  form.fConfirm = [](const std::string&) { return true; };
  form.ClearClick();
  EXPECT_EQ(form.TransformProgram().Count(), 0);
  EXPECT_EQ(form.lbProgram->count(), 0);
  EXPECT_EQ(form.ActiveTransformFeature(), nullptr);
  for (QToolButton* b : {form.btnRemove, form.btnMoveUp, form.btnMoveDown, form.btnSave}) EXPECT_FALSE(b->isEnabled());
  form.ClearClick();
  EXPECT_EQ(form.lbProgram->count(), 0) << "clearing an empty script";
  EXPECT_FALSE(form.btnSave->isEnabled());

  form.fChooseOpenFile = [&](const std::string&, std::string& aFileName) {
    aFileName = script;
    return true;
  };
  // The loaded program is checked through its own items; the step pointers taken before the
  // clearing are not used any more.
  form.OpenClick();
  EXPECT_EQ(Steps(form), (std::vector<TFeature>{TFeature::fGlyphCompleteComposites, TFeature::fOutlineMove,
                                                TFeature::fOutlineOptimize}));
  EXPECT_EQ(form.lbProgram->currentRow(), 0);
  EXPECT_EQ(form.ActiveTransformFeature(), form.TransformProgram().Items(0));
  EXPECT_EQ(form.lbScript->text().toStdString(), "Script (move.xml)");

  // A step removed by the button: the item at its place is selected next.
  form.SelectItem(1);
  // Row 1 of three goes and Optimize moves up into row 1, which stays selected. Removing that
  // leaves one row, so the selection falls back to row 0, and the third removal leaves no step and
  // the page kept for fNone.
  form.RemoveClick();
  EXPECT_EQ(Steps(form), (std::vector<TFeature>{TFeature::fGlyphCompleteComposites, TFeature::fOutlineOptimize}));
  EXPECT_EQ(form.lbProgram->currentRow(), 1);
  form.RemoveClick();
  EXPECT_EQ(form.lbProgram->currentRow(), 0) << "else the last";
  form.RemoveClick();
  EXPECT_EQ(form.ActiveTransformFeature(), nullptr);
  EXPECT_EQ(form.pcFeatureSettings->currentWidget(), form.SettingsPage(TFeature::fNone));

  // A file that does not load: the error, and neither list nor script.
  { std::ofstream(fHome + "/broken.xml") << "<DATA><TransformScript><OutlineMove><Wrong>1</Wrong>"; }
  std::string error;
  form.fShowError = [&](const std::string& aText) { error = aText; };
  form.fChooseOpenFile = [&](const std::string&, std::string& aFileName) {
    aFileName = fHome + "/broken.xml";
    return true;
  };
  // A step is put in first, so the failed load can be seen to empty the program: the count goes
  // from 1 to 0.
  Add(form, TFeature::fOutlineMove);
  form.OpenClick();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(form.lbProgram->count(), 0);
  EXPECT_EQ(form.TransformProgram().Count(), 0) << "what runs is what the list shows";
  EXPECT_EQ(form.ActiveTransformFeature(), nullptr);
}

// A page is stored when another step is added or selected, or on OK. That is why the checks on a
// step's values mostly come after the next Add or SelectItem.
TEST_F(TransformForm, PagesStoreWhatTheirControlsShow) {
  TTransformForm form;
  form.Initialize();
  auto* rotate = static_cast<TTransformFeatureOutlineRotate*>(Add(form, TFeature::fOutlineRotate));
  // The sign turns between control and step: 30 typed is stored as -30 and shown as 30 when the
  // page comes back.
  form.seRotateAngle->setValue(30);
  // The corner picker and the fixed point exclude each other: index 2 enables the point's panel,
  // index 1 the corner. Index 1 is set last and so is the value stored.
  form.cbRotateAround->setCurrentIndex(2);
  EXPECT_FALSE(form.cpRotateCorner->isEnabled());
  EXPECT_TRUE(form.pnRotateFixed->isEnabled());
  form.cbRotateAround->setCurrentIndex(1);
  EXPECT_TRUE(form.cpRotateCorner->isEnabled());
  EXPECT_FALSE(form.pnRotateFixed->isEnabled());
  auto* width = static_cast<TTransformFeatureMetricsWidth*>(Add(form, TFeature::fMetricsWidth));
  EXPECT_DOUBLE_EQ(rotate->Angle(), -30);
  EXPECT_EQ(rotate->AroundType(), 1);
  // Searches for the digits only, so the text matches with or without a minus sign.
  EXPECT_NE(form.lbProgram->item(0)->text().indexOf("30.00"), -1) << form.lbProgram->item(0)->text().toStdString();
  form.cbWidthType->setCurrentIndex(3);
  form.seWidthValue->setValue(12.5);
  form.SelectItem(0);
  EXPECT_DOUBLE_EQ(width->Width(), 12.5) << "a percentage keeps its decimals";
  EXPECT_DOUBLE_EQ(form.seRotateAngle->value(), 30) << "shown as typed again";
  form.SelectItem(1);
  // Type 0 is a fixed value, and switching to it takes the decimals off the control.
  form.cbWidthType->setCurrentIndex(0);
  EXPECT_EQ(form.seWidthValue->decimals(), 0);
  // Sets the step behind the page's back. Leaving, showing and leaving the page again sends the
  // value through a control without decimals, which cannot hold 12.4.
  width->SetWidth(12.4);
  form.SelectItem(0);
  form.SelectItem(1);
  form.SelectItem(0);
  EXPECT_DOUBLE_EQ(width->Width(), 12) << "a fixed value is whole";

  auto* bearings = static_cast<TTransformFeatureMetricsBearings*>(Add(form, TFeature::fMetricsBearings));
  // The type of one side governs only that side's value box, so the right one stays enabled.
  form.cbLeftSideType->setCurrentIndex(3);
  EXPECT_FALSE(form.seLeftSideValue->isEnabled()) << "Do Nothing";
  EXPECT_TRUE(form.seRightSideValue->isEnabled());
  auto* position = static_cast<TTransformFeatureOutlinePosition*>(Add(form, TFeature::fOutlinePosition));
  EXPECT_EQ(bearings->LeftSideType(), 3);
  // Coverage 1 uses the horizontal position alone, so the vertical box is locked.
  form.cbPositionCoverage->setCurrentIndex(1);
  EXPECT_TRUE(form.sePositionHorizontal->isEnabled());
  EXPECT_FALSE(form.sePositionVertical->isEnabled());
  form.cpPositionCorner->SetCorner(TCornerKind::ckRightBottom);
  auto* italic = static_cast<TTransformFeatureEffectsItalic*>(Add(form, TFeature::fEffectsItalic));
  EXPECT_EQ(position->Coverage(), 1);
  EXPECT_EQ(position->AroundCorner(), TCornerKind::ckRightBottom);
  form.seItalicAngle->setValue(12);
  auto* skew = static_cast<TTransformFeatureOutlineSkew*>(Add(form, TFeature::fOutlineSkew));
  EXPECT_DOUBLE_EQ(italic->Angle(), -12);
  // 200 ends up as -75: the sign is turned as for the angles, and the size is held at 75.
  form.seSkewHorizontal->setValue(200);
  auto* comments = static_cast<TTransformFeatureOtherComments*>(Add(form, TFeature::fOtherComments));
  EXPECT_DOUBLE_EQ(skew->Horizontal(), -75) << "through the normalizing setter";
  // The control separates lines by a line feed; the step keeps them with carriage return and line
  // feed.
  form.meComments->setPlainText("first\nsecond");
  form.OKClick();
  EXPECT_EQ(comments->Content(), "first\r\nsecond") << "OK stores the shown page";
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Five validations run first and their messages are checked afterwards by position, so the order
// of the calls here matters.
TEST_F(TransformForm, ValidateButtonsNormalizeAndCount) {
  TFontContainer font;
  font.Init(false, 0);
  while (font.Count() < 3) font.AddGlyph();
  // Glyphs 1 and 2 get the names that the name checks below look for.
  font.Items(1)->SetName("A");
  font.Items(2)->SetName("B");
  TTransformForm form;
  form.fFontContainer = &font;
  form.Initialize();
  std::vector<std::string> messages;
  form.fInformation = [&](const std::string& aText) { messages.push_back(aText); };
  // Errors go into the same list with a prefix, so one turning up in place of a plain message
  // fails the exact comparison.
  form.fShowError = [&](const std::string& aText) { messages.push_back("error: " + aText); };
  Add(form, TFeature::fGlyphOverrideRangeByCodepoints);
  // Four entries with $41 given twice make three characters, and since they adjoin, the box is
  // rewritten as the range $41-$43.
  form.edRangeCharacters->setText("$41 $42 $41 $43");
  // The notation is not held by the form, so it has to be set before validating and is set back to
  // decimal at the end for whatever runs next in the process.
  SetCurrentCodePointNotation(cpnDollarHex);
  form.ValidateCodepoints(form.edRangeCharacters);
  Add(form, TFeature::fGlyphOverrideRangeByGlyphNames);
  form.meRangeGlyphNames->setPlainText("A\nnothere");
  form.ValidateOverrideRangeGlyphNames();
  form.meRangeGlyphNames->setPlainText("nothere");
  form.ValidateOverrideRangeGlyphNames();
  Add(form, TFeature::fGlyphInsertGlyphs);
  // Inserting counts the names the font lacks, the reverse of the range check: A and B both exist,
  // so nothing is new; of A, C and D two are new.
  form.meInsertGlyphNames->setPlainText("A\nB");
  form.ValidateInsertGlyphNames();
  form.meInsertGlyphNames->setPlainText("A\nC\nD");
  form.ValidateInsertGlyphNames();
  // Stops here on a wrong count, since the checks below index the list directly.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0], "Number of characters: 3");
  EXPECT_EQ(form.edRangeCharacters->text().toStdString(), "$41-$43");
  EXPECT_EQ(messages[1], "The number of found glyphs is 1");
  EXPECT_EQ(messages[2], "None of the glyph names match with the font. None will be selected.");
  EXPECT_EQ(messages[3], "All of the glyph names already exist in the font. None will be added.");
  EXPECT_EQ(messages[4], "The number of new glyph names is 2");
  SetCurrentCodePointNotation(cpnDecimal);
}

TEST_F(TransformForm, RangesFollowTheSelectionAndTheFont) {
  TFontContainer font;
  font.Init(false, 0);
  TTransformForm form;
  form.fFontContainer = &font;
  form.SelectedGlyphListCount = 0;
  form.Initialize();
  EXPECT_EQ(form.cbRangeGlyphs->currentText().toStdString(), "All");
  EXPECT_FALSE(form.cbRangeGlyphs->isEnabled());
  EXPECT_FALSE(form.UseRangeSelection());
  // The form is not shown in this test, so isVisible would be false in any case; isHidden tells
  // whether the box itself was hidden.
  EXPECT_TRUE(form.cbRangeLayers->isHidden()) << "a font that is not variable";
  EXPECT_EQ(form.GetTarget(), TSelectionTarget::stActiveLayer);
  // The second form gets no font: the number of selected glyphs alone decides whether the
  // selection is offered.
  TTransformForm selected;
  selected.SelectedGlyphListCount = 4;
  selected.Initialize();
  EXPECT_TRUE(selected.UseRangeSelection());
  EXPECT_TRUE(selected.cbRangeGlyphs->isEnabled());
  for (const auto& [index, target] : {std::pair{0, TSelectionTarget::stActiveLayer},
                                      std::pair{1, TSelectionTarget::stVisibleLayers},
                                      std::pair{2, TSelectionTarget::stAllLayers}}) {
    selected.cbRangeLayers->setCurrentIndex(index);
    EXPECT_EQ(selected.GetTarget(), target);
  }
}

// The tools' wizard, answered by aAnswer once it is shown.
void AnswerTransformWizard(std::function<void(TTransformForm&)> aAnswer) {
  // The wizard blocks its caller, so the answer must be queued before the wizard is opened; the
  // timer fires once the dialog's event loop runs. The callback is captured by value because this
  // function has returned by then.
  QTimer::singleShot(0, [aAnswer] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TTransformForm*>(w); form && form->isVisible()) {
        aAnswer(*form);
        return;
      }
    ADD_FAILURE() << "no transform wizard";
  });
}

TEST_F(TransformForm, OKKeepsTheCurrentScriptAndTheCommandRunsIt) {
  TShellFontTools tools;
  const std::string current = TTransformForm::CurrentScriptFileName();
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.rfind(fHome, 0), 0u) << current;
  TFontContainer font;
  font.Init(false, 0);
  TTransformationJob job;
  // A step is added before cancelling, so there is something that would be written if Cancel
  // stored the script.
  AnswerTransformWizard([](TTransformForm& aForm) {
    Add(aForm, TFeature::fOutlineMove);
    aForm.reject();
  });
  EXPECT_FALSE(tools.ShowTransformForm(font, 0, job));
  EXPECT_FALSE(std::filesystem::exists(current)) << "Cancel writes no current script";
  AnswerTransformWizard([](TTransformForm& aForm) {
    Add(aForm, TFeature::fOutlineMove);
    aForm.seMoveHorizontal->setValue(100);
    aForm.OKClick();
  });
  ASSERT_TRUE(tools.ShowTransformForm(font, 0, job));
  ASSERT_TRUE(std::filesystem::exists(current));
  EXPECT_NE(ReadText(current).find("<Horizontal>100</Horizontal>"), std::string::npos);
  // The job carries the script itself, the same text as the file, and not the file's name.
  EXPECT_EQ(job.TransformProgram, ReadText(current));
  EXPECT_FALSE(job.UseRangeSelection);
  EXPECT_EQ(job.Target, TSelectionTarget::stActiveLayer);
  const std::string before = ReadText(current);
  AnswerTransformWizard([](TTransformForm& aForm) {
    EXPECT_EQ(aForm.lbProgram->count(), 1) << "the current script comes back";
    Add(aForm, TFeature::fOutlineRound);
    aForm.reject();
  });
  EXPECT_FALSE(tools.ShowTransformForm(font, 0, job));
  EXPECT_EQ(ReadText(current), before) << "Cancel leaves the current script";

  // The Transform command: the wizard's job runs on the worker and becomes
  // one undo step.
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TActionStatus status;
  manager->LoadFontFromFileEx(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  // Stands in for the progress dialog: runs the worker, waits until it has ended and turns its
  // final state into the status the command reads.
  TTrueTypeFontManager::SetProgressWorkerRunner([](TProgressThreadEx& aWorker, const std::string&, TActionStatus& aStatus) {
    aWorker.Init();
    aWorker.Start();
    aWorker.WaitFor();
    if (aWorker.FinishedState() == TProgressThreadState::tfCompleted) aStatus.Success();
    else aStatus.Error(aWorker.FinishedText());
  });
  // The former tools are kept and handed back at the end, because they are shared by the whole
  // process.
  std::unique_ptr<TFontTools> saved = SetFontTools(std::make_unique<TShellFontTools>());
  const int32_t a = manager->FontContainer().GlyphIndexByName("A");
  // Looks the glyph up afresh on each call, so the edge is measured on the outline the glyph has
  // at that moment.
  auto inkLeft = [&] {
    return manager->FontContainer().Items(a)->Layers().DefaultMaster()->Outline().BoundingBoxInk().Left;
  };
  const double left = inkLeft();
  // No step is added here: the script accepted earlier in this test is loaded by itself, so the
  // left edge must shift by exactly its 100.
  AnswerTransformWizard([](TTransformForm& aForm) {
    EXPECT_EQ(aForm.cbRangeGlyphs->currentText().toStdString(), "All");
    aForm.OKClick();  // the current script: move by 100
  });
  EXPECT_TRUE(manager->Transform());
  EXPECT_DOUBLE_EQ(inkLeft(), left + 100);
  EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), 1);
  // The manager goes first, while the tools and the runner it worked with are still in place.
  manager.reset();
  SetFontTools(std::move(saved));
  TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
}

TEST_F(TransformForm, GrabsOfEveryPage) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the dialogs";
  // An empty look means this process has nothing to draw itself.
  const std::string look = test::RunForEveryLook();
  if (look.empty()) return;
  // No connection was opened under this name, so the object is not connected to a bus.
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  TTransformForm form;
  // With glyphs selected, the range box is enabled in the pictures.
  form.SelectedGlyphListCount = 2;
  form.Initialize();
  test::GrabShownForLook(form, "transform-empty", look);
  for (int c = 0; c < form.tvAvailableFeatures->topLevelItemCount(); ++c) {
    QTreeWidgetItem* category = form.tvAvailableFeatures->topLevelItem(c);
    for (int s = 0; s < category->childCount(); ++s) {
      form.tvAvailableFeatures->setCurrentItem(category->child(s));
      // Steps are not removed between grabs, so the program list grows from picture to picture.
      // The step's own name makes the file names differ.
      form.AddClick();
      const std::string name = form.ActiveTransformFeature()->GetName();
      test::GrabShownForLook(form, "transform-" + name, look);
    }
  }
}

}  // namespace
}  // namespace vf
