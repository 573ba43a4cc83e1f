// The Transform, Background and Find panels over a glyph window whose
// controller is a recording stand-in: expressions in the position fields, the
// lock, the skew, the working point across a restart, the background values,
// the search history, and the Samples panel's fallback font.
#include "app/toolpanelforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <numbers>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "shelltest.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/colorbutton.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/searchquery.h"

namespace vf {
namespace {

// A selection of a box from (100, 0) to (300, 500) whose working point,
// scale, angle and skew the applied operations change as the real controller
// would.
class TRecordingGlyphController : public TControllerGlyph {
public:
  // One logged call: the name and up to two numbers. Both numbers default to 0, so calls without
  // arguments, such as "paste", can be pushed with the name alone. The working point passed to an
  // operation is not logged.
  struct TCall {
    std::string Name;
    double A = 0, B = 0;
  };
  // Holds the calls in order of arrival. Only operations that push here are counted; the plain
  // background setters change their field and leave the log alone, so tests check those through
  // the fields.
  std::vector<TCall> fCalls;
  // What the panel is told about the selection. Tests also write it directly to set up a case,
  // then call SetData so that the frame reads it again. Angle and skew are in radians, while the
  // panel shows degrees.
  TSelectionMetrics fMetrics;
  bool fBackgroundVisible = false, fBackgroundMono = false;
  double fBackgroundX = 0, fBackgroundY = 0, fBackgroundScale = 1;
  TAlphaColor fBackgroundColor = 0xFF000000;
  std::string fBackgroundFile;
  // Raised by the image loads and the paste when set.
  std::string fImageError;

  // Matches the box above: its centre is ((100 + 300) / 2, (0 + 500) / 2) = (200, 250), its width
  // 200 and its height 500.
  TRecordingGlyphController() {
    fMetrics.Valid = true;
    fMetrics.WorkingPoint = {200, 250};
    fMetrics.Width = 200;
    fMetrics.Height = 500;
  }
  // The overrides from here to StartNewEllipse leave no trace in fCalls, so a test cannot tell
  // from the log whether the panel used them.
  bool AllowCutToClipboard() const override { return false; }
  bool AllowCopyToClipboard() const override { return false; }
  bool AllowPasteOutlineFromClipboard() const override { return false; }
  bool AllowPasteImageFromClipboard() const override { return false; }
  bool CanDelete() const override { return false; }
  std::string GetStatus() const override { return {}; }
  void SelectAll() override {}
  void DeselectSelection() override {}
  void DeleteSelection() override {}
  void GlyphPrevious() override {}
  void GlyphNext() override {}
  void CenterAndZoomGlyph() override {}
  void ZoomToSelection(double) override {}
  void StartNewRectangle() override {}
  void StartNewEllipse() override {}
  // The requested working point is ignored: the same metrics come back whichever corner the frame
  // has chosen.
  void CalcSelectionMetrics(TWorkingPoint, TSelectionMetrics& aMetrics) override { aMetrics = fMetrics; }
  // The coordinates are an absolute target for the working point, not an offset, so they replace
  // the stored point.
  void ApplyPosition(TWorkingPoint, double aX, double aY) override {
    fCalls.push_back({"position", aX, aY});
    fMetrics.WorkingPoint = {aX, aY};
  }
  // The arguments are factors, so they multiply: a width of 200 with factor 2 becomes 400. The
  // working point stays put because scaling happens around it.
  void ApplyScale(TWorkingPoint, double aX, double aY) override {
    fCalls.push_back({"scale", aX, aY});
    fMetrics.Width *= aX;
    fMetrics.Height *= aY;
    fMetrics.ScaleX *= aX;
    fMetrics.ScaleY *= aY;
  }
  // The argument arrives and is logged in degrees but accumulates in radians: 90 adds pi / 2 to
  // Angle.
  void ApplyRotation(TWorkingPoint, double aDegrees) override {
    fCalls.push_back({"rotate", aDegrees, 0});
    fMetrics.Angle += aDegrees * std::numbers::pi / 180;
  }
  // Unlike the rotation, the amounts are already radians and are added unconverted. They are
  // differences to the present skew, not new totals. The vertical amount is logged only.
  void ApplySkew2(TWorkingPoint, double aX, double aY) override {
    fCalls.push_back({"skew", aX, aY});
    fMetrics.SkewX += aX;
  }
  // Sets values unlike the initial ones, so a test can see whether the panel reads the controller
  // again after the click.
  void BackgroundFromGlyph() override {
    fCalls.push_back({"fromglyph"});
    fBackgroundX = 12;
    fBackgroundY = -40;
    fBackgroundScale = 0.5;
  }
  std::string BackgroundFilename() const override { return fBackgroundFile; }
  // Throws before the assignment, so a refused file leaves the former name in place.
  void SetBackgroundFilename(const std::string& aValue) override {
    if (!fImageError.empty()) throw std::runtime_error(fImageError);
    fBackgroundFile = aValue;
  }
  // Throws before logging, so a refused paste adds nothing to fCalls. Visibility is not touched
  // here; when it changes after a paste, the panel did it.
  void BackgroundPaste() override {
    if (!fImageError.empty()) throw std::runtime_error(fImageError);
    fCalls.push_back({"paste"});
  }
  void ConvertBackgroundImage() override { fCalls.push_back({"convert"}); }
  bool BackgroundVisible() const override { return fBackgroundVisible; }
  void SetBackgroundVisible(bool aValue) override { fBackgroundVisible = aValue; }
  double BackgroundXPos() const override { return fBackgroundX; }
  void SetBackgroundXPos(double aValue) override { fBackgroundX = aValue; }
  double BackgroundYPos() const override { return fBackgroundY; }
  void SetBackgroundYPos(double aValue) override { fBackgroundY = aValue; }
  double BackgroundScale() const override { return fBackgroundScale; }
  void SetBackgroundScale(double aValue) override { fBackgroundScale = aValue; }
  bool BackgroundMono() const override { return fBackgroundMono; }
  void SetBackgroundMono(bool aValue) override { fBackgroundMono = aValue; }
  TAlphaColor BackgroundMonoColor() const override { return fBackgroundColor; }
  void SetBackgroundMonoColor(TAlphaColor aValue) override { fBackgroundColor = aValue; }
};

// Builds a real font overview and glyph window on DejaVu Sans, then replaces the glyph window's
// controller with the recording one. The frames under test get only fInfo and find the window and
// its controller through it, so what a test does to a frame shows up in fController.
class ToolPanels : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    // Skipping returns from SetUp at once with the panel pointers still null. TearDown runs all
    // the same, hence its null checks.
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(font, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    fPanel = std::make_unique<TDockPanelFont>();
    TFrameFont& frame = fPanel->CreateFrameFont();
    fPanel->SetFontManager(fManager.get());
    frame.Initialize();
    fGlyphPanel = std::make_unique<TDockPanelGlyph>(frame);
    TFrameGlyph& glyph = fGlyphPanel->FrameGlyph();
    glyph.SelectGlyph(36);
    auto controller = std::make_unique<TRecordingGlyphController>();
    // The raw pointer is taken before the move, after which the local unique_ptr no longer holds
    // the controller.
    fController = controller.get();
    glyph.SetController(std::move(controller));
    // The glyph frame is activated last, so it is the active window when a test starts. Tests of
    // the overview close it and activate the font frame again.
    fInfo.Activate(&frame);
    fInfo.Activate(&glyph);
  }
  void TearDown() override {
    // Both frames are signed off from fInfo while they still exist, the glyph frame first, in the
    // reverse order of activation.
    if (fGlyphPanel) fInfo.Closed(&fGlyphPanel->FrameGlyph());
    if (fPanel) fInfo.Closed(fPanel->FrameFont());
  }
  // Types aText into aField as the user does and presses Enter.
  static void Enter(QLineEdit* aField, const QString& aText) {
    // Selecting everything makes the typed text replace the old one; otherwise "100+20" would be
    // inserted into "200". Key events are used rather than setText so that the field sees an edit
    // by the user.
    aField->setFocus();
    aField->selectAll();
    QTest::keyClicks(aField, aText);
    QTest::keyClick(aField, Qt::Key_Return);
  }

  // Members are destroyed in reverse order of declaration: fInfo first, then the glyph window, the
  // font panel it was built on, and last the manager that panel uses. Keep this order when adding
  // members.
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TDockPanelFont> fPanel;
  std::unique_ptr<TDockPanelGlyph> fGlyphPanel;
  // Not owned; valid only as long as the glyph window keeps this controller.
  TRecordingGlyphController* fController = nullptr;
  TActiveFormInfo fInfo;
};

TEST_F(ToolPanels, AnExpressionInXMovesTheWorkingPointAndUnchangedFieldsApplyNothing) {
  TTransformFrame frame(fInfo, nullptr);
  frame.show();
  frame.SetData();
  EXPECT_EQ(frame.edTransformPosX->text(), "200");
  EXPECT_EQ(frame.edTransformScaleH->text(), "100 %");
  // 100 + 20 gives 120 for X. Y was not edited, yet the position call carries both coordinates, so
  // the unchanged 250 goes along.
  Enter(frame.edTransformPosX, QStringLiteral("100+20"));
  ASSERT_EQ(fController->fCalls.size(), 1u);
  EXPECT_EQ(fController->fCalls[0].Name, "position");
  EXPECT_DOUBLE_EQ(fController->fCalls[0].A, 120);
  EXPECT_DOUBLE_EQ(fController->fCalls[0].B, 250);
  EXPECT_EQ(frame.edTransformPosX->text(), "120");
  // Enter again without a change, and a malformed text: nothing applied.
  std::vector<std::string> errors;
  frame.OnError = [&](const std::string& aMessage) { errors.push_back(aMessage); };
  // The field already shows 120, the controller's value, so this Return must not add a call. The
  // unfinished "12*(" then accounts for the single error.
  QTest::keyClick(frame.edTransformPosX, Qt::Key_Return);
  Enter(frame.edTransformPosY, QStringLiteral("12*("));
  EXPECT_EQ(fController->fCalls.size(), 1u);
  EXPECT_EQ(errors.size(), 1u);
  // The size applies as factors around the working point.
  Enter(frame.edTransformSizeH, QStringLiteral("400"));
  ASSERT_EQ(fController->fCalls.size(), 2u);
  EXPECT_EQ(fController->fCalls[1].Name, "scale");
  // 400 typed over a width of 200 gives the factor 400 / 200 = 2.
  EXPECT_DOUBLE_EQ(fController->fCalls[1].A, 2);
}

TEST_F(ToolPanels, TheLockKeepsTheAspectAndSkewAppliesOnlyTheDifference) {
  TTransformFrame frame(fInfo, nullptr);
  frame.show();
  frame.cbTransformLockAspectRatio->setChecked(true);
  frame.SetData();
  frame.edTransformScaleH->setFocus();
  frame.edTransformScaleH->selectAll();
  QTest::keyClicks(frame.edTransformScaleH, QStringLiteral("50"));
  // The vertical field follows while typing, before Return has applied anything. Return then sends
  // one scale call with both factors at 0.5, not one call per field.
  EXPECT_EQ(frame.edTransformScaleV->text(), "50 %");
  QTest::keyClick(frame.edTransformScaleH, Qt::Key_Return);
  ASSERT_EQ(fController->fCalls.size(), 1u);
  EXPECT_DOUBLE_EQ(fController->fCalls[0].A, 0.5);
  EXPECT_DOUBLE_EQ(fController->fCalls[0].B, 0.5);
  // Without the lock the other field stays.
  frame.cbTransformLockAspectRatio->setChecked(false);
  frame.edTransformSizeH->setFocus();
  frame.edTransformSizeH->selectAll();
  QTest::keyClicks(frame.edTransformSizeH, QStringLiteral("10"));
  // The height is 250 because the locked scaling above halved 500; typing a new width leaves it
  // alone now that the lock is off.
  EXPECT_EQ(frame.edTransformSizeV->text(), "250");
  QTest::keyClick(frame.edTransformSizeH, Qt::Key_Escape);

  // Emptied so that the skew checks below count from zero.
  fController->fCalls.clear();
  fController->fMetrics.SkewX = 15 * std::numbers::pi / 180;
  frame.SetData();
  EXPECT_EQ(frame.edTransformSkewH->text(), "15 \u00B0");
  Enter(frame.edTransformSkewH, QStringLiteral("15"));
  // Retyping the value already shown is a difference of 0 and applies nothing.
  EXPECT_TRUE(fController->fCalls.empty());
  Enter(frame.edTransformSkewH, QStringLiteral("20"));
  ASSERT_EQ(fController->fCalls.size(), 1u);
  EXPECT_EQ(fController->fCalls[0].Name, "skew");
  // From 15 to 20 degrees only the missing 5 are sent, in radians, about 0.0873. The vertical skew
  // was not edited, so its difference is 0.
  EXPECT_NEAR(fController->fCalls[0].A, 5 * std::numbers::pi / 180, 1e-9);
  EXPECT_EQ(fController->fCalls[0].B, 0);
}

TEST_F(ToolPanels, ASinglePointLeavesOnlyThePositionAndColourModesDisableAll) {
  TTransformFrame frame(fInfo, nullptr);
  // A selection without width and height stands for a single point: it can be moved, but there is
  // no extent to scale, rotate or skew, so those fields are disabled and emptied.
  fController->fMetrics.Width = 0;
  fController->fMetrics.Height = 0;
  frame.SetData();
  EXPECT_TRUE(frame.edTransformPosX->isEnabled());
  EXPECT_TRUE(frame.edTransformPosY->isEnabled());
  for (QLineEdit* field : {frame.edTransformSizeH, frame.edTransformScaleV, frame.edTransformRotate, frame.edTransformSkewH}) {
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(field->text().isEmpty());
  }
  EXPECT_FALSE(frame.cbTransformLockAspectRatio->isEnabled());
  // The metrics are still valid here; the selection mode alone switches off the position fields
  // too.
  fGlyphPanel->FrameGlyph().SetSelectionMode(TElementSelectionMode::smColorCOLR);
  frame.SetData();
  EXPECT_FALSE(frame.edTransformPosX->isEnabled());
  EXPECT_TRUE(frame.edTransformPosX->text().isEmpty());
}

TEST_F(ToolPanels, TheWorkingPointAndTheLockSurviveARestart) {
  {
    TTransformFrame frame(fInfo, nullptr);
    frame.LoadSettings();
    // The buttons are indexed by the TWorkingPoint value. The enumerator says top where the
    // button's object name says bottom; the check on objectName below pins this pairing.
    frame.fCorners[static_cast<int>(TWorkingPoint::wpRightTop)]->setChecked(true);  // the right-bottom button
    frame.cbTransformLockAspectRatio->setChecked(false);
    frame.SaveSettings();
  }
  // Plays the restart in memory: the settings pass through their JSON text between the first frame
  // and the second.
  AppSettings().LoadFromJsonText(AppSettings().SaveToJsonText());
  TTransformFrame again(fInfo, nullptr);
  again.LoadSettings();
  EXPECT_EQ(again.WorkingPoint(), TWorkingPoint::wpRightTop);
  EXPECT_EQ(again.fCorners[static_cast<int>(TWorkingPoint::wpRightTop)]->objectName(), "rbPositionRightBottom");
  EXPECT_FALSE(again.cbTransformLockAspectRatio->isChecked());
  // The settings object is shared by the whole process, so the values this test changed are set to
  // centre and locked for the tests that follow.
  AppSettings().TransformWorkingPoint = static_cast<int32_t>(TWorkingPoint::wpCenter);
  AppSettings().TransformLockAspectRatio = true;
}

TEST_F(ToolPanels, TheBackgroundPanelEditsTheControllersValues) {
  TBackgroundFrame frame(fInfo, nullptr);
  frame.SetData();
  EXPECT_TRUE(frame.edBackgroundScale->isEnabled());
  frame.edBackgroundXPos->setValue(30);
  // The field is in percent and the controller's value is a factor: 250 becomes 2.5, and further
  // down 0.5 is shown as 50.
  frame.edBackgroundScale->setValue(250);
  frame.cbBackgroundImageVisible->setChecked(true);
  EXPECT_EQ(fController->fBackgroundX, 30);
  EXPECT_DOUBLE_EQ(fController->fBackgroundScale, 2.5);
  EXPECT_TRUE(fController->fBackgroundVisible);
  // The alpha of 40 is dropped: the stored colour is fully opaque, 0xFFFFFF00. Choosing a colour
  // also turns mono on and keeps the colour in the settings.
  frame.ChooseMonoColor(QColor(255, 255, 0, 40));
  EXPECT_EQ(fController->fBackgroundColor, 0xFFFFFF00u);
  EXPECT_TRUE(fController->fBackgroundMono);
  EXPECT_TRUE(frame.cbBackgroundImageMono->isChecked());
  EXPECT_EQ(AppSettings().BackgroundInitColor, 0xFFFFFF00u);
  frame.btnBackgroundImageFromGlyph->click();
  EXPECT_EQ(frame.edBackgroundXPos->value(), 12);
  EXPECT_EQ(frame.edBackgroundYPos->value(), -40);
  EXPECT_DOUBLE_EQ(frame.edBackgroundScale->value(), 50);
  // The recording controller only stores the name, so no image has to exist at this path.
  frame.LoadFile("/tmp/none.png");
  EXPECT_EQ(fController->fBackgroundFile, "/tmp/none.png");
  // Without a glyph window the panel is disabled.
  fInfo.Closed(&fGlyphPanel->FrameGlyph());
  frame.SetData();
  EXPECT_FALSE(frame.edBackgroundScale->isEnabled());
}

TEST_F(ToolPanels, TheBackgroundButtonsReachTheControllerAndARefusedImageIsReported) {
  TBackgroundFrame frame(fInfo, nullptr);
  std::vector<std::string> errors;
  frame.OnError = [&errors](const std::string& aMessage) { errors.push_back(aMessage); };
  frame.SetData();
  frame.btnBackgroundImagePaste->click();
  ASSERT_FALSE(fController->fCalls.empty());
  EXPECT_EQ(fController->fCalls.back().Name, "paste");
  // The recording paste leaves visibility alone, so this shows that the panel itself makes a
  // pasted image visible.
  EXPECT_TRUE(fController->fBackgroundVisible);
  EXPECT_TRUE(frame.cbBackgroundImageVisible->isChecked());
  frame.btnBackgroundImageConvertToContours->click();
  EXPECT_EQ(fController->fCalls.back().Name, "convert");
  EXPECT_TRUE(errors.empty());

  // A refused paste or load is reported; nothing else changes.
  fController->fBackgroundVisible = false;
  // Brings the check box in line with the field just reset, so that a wrongly shown image would be
  // noticed below.
  frame.SetData();
  fController->fImageError = "The clipboard holds no image.";
  const size_t calls = fController->fCalls.size();
  frame.btnBackgroundImagePaste->click();
  frame.LoadFile("/tmp/broken.png");
  // One message for the paste and one for the load, each the exception's own text.
  EXPECT_EQ(errors, (std::vector<std::string>{"The clipboard holds no image.", "The clipboard holds no image."}));
  EXPECT_EQ(fController->fCalls.size(), calls);
  EXPECT_FALSE(fController->fBackgroundVisible);
  EXPECT_TRUE(fController->fBackgroundFile.empty());
  EXPECT_FALSE(frame.cbBackgroundImageVisible->isChecked());
}

TEST_F(ToolPanels, FindKeepsAHistoryAndBlanksSearchNothing) {
  TFindFrame frame(fInfo, nullptr);
  std::vector<std::string> searched;
  // Replaces the glyph window's search, so Find ends here and the text it passes on can be
  // compared. The flags must be whole words alone, as only that box is checked.
  fGlyphPanel->FrameGlyph().fFind = [&](TFrameGlyph&, const std::string& aText, uint8_t aFields, uint8_t,
                                        uint8_t aFlags) {
    searched.push_back(aText);
    EXPECT_EQ(aFields, cAllSearchFields);
    EXPECT_EQ(aFlags, sflWholeWords);
  };
  frame.cbFindWholeWords->setChecked(true);
  const auto next = static_cast<uint8_t>(TSearchPerformAction::spaFindNext);
  frame.Find(next);  // empty: nothing
  frame.cbSearchText->setEditText(QStringLiteral("   "));
  frame.Find(next);
  EXPECT_TRUE(searched.empty());
  // Blanks are not searched for but do enter the history, whereas the empty text before them left
  // no entry.
  EXPECT_EQ(frame.History(), QStringList{QStringLiteral("   ")});
  frame.cbSearchText->setEditText(QStringLiteral(" A "));
  frame.Find(next);
  frame.cbSearchText->setEditText(QStringLiteral("   "));
  frame.Find(next);
  // The search gets the trimmed "A", while the history keeps " A " as typed.
  EXPECT_EQ(searched, std::vector<std::string>{"A"});
  // The newest entry comes first, and the repeated blanks move to the front instead of appearing
  // twice.
  EXPECT_EQ(frame.History(), (QStringList{QStringLiteral("   "), QStringLiteral(" A ")}));

  // In the overview the next matching glyph becomes the selection.
  fInfo.Closed(&fGlyphPanel->FrameGlyph());
  // With the glyph window closed, Find has to work on the overview, where the result is read from
  // the selected glyph and not from the callback above.
  fInfo.Activate(fPanel->FrameFont());
  frame.cbFindWholeWords->setChecked(true);
  frame.cbSearchText->setEditText(QStringLiteral("B"));
  frame.Find(next);
  TGlyphContainer* selected = fInfo.SelectedGlyph();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Name(), "B");
}

}  // namespace
}  // namespace vf
