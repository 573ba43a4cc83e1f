// The glyph properties panel over real fonts: values shared or differing
// between the selected glyphs, the name and code-point checks, the vertical
// metrics rows, and one controller action per committed field.
#include "ui/glyphedit/glyphpropertiesframe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/progressthread.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "panelgrab.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"

namespace vf {
namespace {

// Select is the heart of the fixture: it sends a glyph selection through the manager and the
// overview to fInfo and refills the frame. Tests then read the widgets, or edit one and call
// CommitField, and look for the result in the font and the undo list. The frame is declared last,
// so it is destroyed before the objects it was filled from.
class GlyphPropertiesFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt needs the application object before the first widget is constructed, so this comes ahead
    // of the frame.
    test::PanelTestApp();
    fFrame = std::make_unique<TGlyphPropertiesFrame>(nullptr);
    TMainThreadQueue::SetMainThread();
    const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    // A skip leaves fManager and fPanel null; GoogleTest then does not run the test body.
    if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(sans, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    fPanel = std::make_unique<TDockPanelFont>();
    fInfo.Activate(&test::ShowPanelOverview(*fPanel, *fManager));
  }
  // The name has to exist in the font, because Glyph uses the index without checking it.
  int32_t Index(const std::string& aName) { return fManager->FontContainer().GlyphIndexByName(aName); }
  TGlyphContainer& Glyph(const std::string& aName) { return *fManager->FontContainer().Items(Index(aName)); }
  // Also serves as a refresh: calling it with the same names reloads the fields after the font was
  // changed directly. An empty list clears the selection.
  void Select(std::initializer_list<const char*> aNames) {
    TSelectedGlyphList& selection = fManager->SelectedGlyphList();
    selection.Clear();
    for (const char* name : aNames) selection.SetSelected(Index(name), true);
    test::SelectControllerGlyphsInOverview(*fPanel->FrameFont());
    fInfo.Invalidate();
    fFrame->SetData(fInfo);
  }
  int UndoSteps() { return fManager->UndoRedoRepeat().UndoList().Count(); }

  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TDockPanelFont> fPanel;
  TActiveFormInfo fInfo;
  std::unique_ptr<TGlyphPropertiesFrame> fFrame;
};

TEST_F(GlyphPropertiesFrameTest, DifferingValuesReadMultipleAndSharedOnesAreShown) {
  Glyph("A").fGlyphNote = "wide";
  Glyph("W").fGlyphNote = "narrow";
  Select({"A", "W"});
  EXPECT_TRUE(fFrame->isEnabled());
  // Unlike the note and the advance, the name field does not go blank for two glyphs; it shows the
  // first one's name.
  EXPECT_EQ(fFrame->edName->text(), QStringLiteral("A"));
  EXPECT_TRUE(fFrame->mmGlyphNote->toPlainText().isEmpty());
  EXPECT_FALSE(fFrame->lblGlyphNoteMultiple->isHidden());
  EXPECT_TRUE(fFrame->edAW->text().isEmpty());
  EXPECT_EQ(fFrame->edAW->placeholderText(), QStringLiteral("Multiple"));
  // The field is blank because the advances differ, while the label beside it still gives the
  // first glyph's value.
  EXPECT_EQ(fFrame->lblValueAW->text(), QString::number(1401));  // A's own advance in DejaVu Sans

  // Both notes are now equal, but the panel keeps showing the old state until Select fills it
  // again.
  Glyph("W").fGlyphNote = "wide";
  Select({"A", "W"});
  EXPECT_EQ(fFrame->mmGlyphNote->toPlainText(), QStringLiteral("wide"));
  EXPECT_TRUE(fFrame->lblGlyphNoteMultiple->isHidden());

  // Without vertical metrics the AH, TSB and BSB rows are hidden.
  EXPECT_TRUE(fFrame->pnlVertMet->isHidden());
  fManager->FontContainer().SetIncludesVertical(true);
  // The font's setting alone does not alter the panel; the rows appear with this refill.
  Select({"A"});
  EXPECT_FALSE(fFrame->pnlVertMet->isHidden());
  EXPECT_EQ(fFrame->edAW->text(), QString::number(1401));

  // Nothing selected: empty fields and "--" values.
  Select({});
  EXPECT_FALSE(fFrame->isEnabled());
  EXPECT_TRUE(fFrame->edName->text().isEmpty());
  EXPECT_EQ(fFrame->lblValueLSB->text(), QStringLiteral("--"));
}

TEST_F(GlyphPropertiesFrameTest, NamesAndCodePointsAreCheckedAsTheyAreTyped) {
  Select({"A"});
  // Kept so that the last step can put it back and show that the error goes away.
  const std::string ownCodePoints = fFrame->edCodePoints->text().toStdString();
  EXPECT_FALSE(ownCodePoints.empty());
  EXPECT_NE(fFrame->lblUnicodeName->text().toStdString().find(" - "), std::string::npos);
  EXPECT_FALSE(fFrame->ErrorShown(fFrame->edName));
  EXPECT_FALSE(fFrame->ErrorShown(fFrame->edCodePoints));

  // An empty hint stands for a name without an error. The last row types the glyph's own name,
  // which must not count as already used.
  struct TNameCase {
    const char* Text;
    std::string Hint;
  } const names[] = {
      {"", "Glyph name should not be empty"},
      {"A\"x", "Double quotation marks are not allowed in the glyph name"},
      {"B", "This name is also used by glyph " + std::to_string(Index("B"))},
      {"A", ""},
  };
  for (const TNameCase& c : names) {
    // Setting the text is enough to run the check; no field is committed in this test, so the font
    // keeps its names and code points.
    fFrame->edName->setText(QString::fromUtf8(c.Text));
    EXPECT_EQ(fFrame->ErrorShown(fFrame->edName), !c.Hint.empty()) << c.Text;
    EXPECT_EQ(fFrame->ErrorHint(fFrame->edName), c.Hint) << c.Text;
  }

  // B's code point is mapped to B: the hint names it in the program's notation.
  Select({"B"});
  // The text is taken from the panel while B is selected, so it is already in the notation the
  // field accepts.
  const QString codePointOfB = fFrame->edCodePoints->text();
  Select({"A"});
  fFrame->edCodePoints->setText(codePointOfB);
  EXPECT_TRUE(fFrame->ErrorShown(fFrame->edCodePoints));
  EXPECT_EQ(fFrame->ErrorHint(fFrame->edCodePoints), "Code-point (" + codePointOfB.toStdString() +
                                                       ") is already mapped to glyph (" + Glyph("B").DisplayName() +
                                                       ").");
  fFrame->edCodePoints->setText(QStringLiteral("not a code point"));
  EXPECT_TRUE(fFrame->ErrorShown(fFrame->edCodePoints));
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edCodePoints).empty());
  fFrame->edCodePoints->setText(QString::fromStdString(ownCodePoints));
  EXPECT_FALSE(fFrame->ErrorShown(fFrame->edCodePoints));
}

TEST_F(GlyphPropertiesFrameTest, EachCommittedFieldMakesOneControllerAction) {
  Select({"A"});
  const int before = UndoSteps();
  // Unchanged fields commit nothing.
  for (QWidget* field : std::initializer_list<QWidget*>{fFrame->edName, fFrame->edAW, fFrame->mmGlyphNote})
    EXPECT_TRUE(fFrame->CommitField(field));
  EXPECT_EQ(UndoSteps(), before);

  fFrame->edName->setText(QStringLiteral("A.alt"));
  // QLineEdit's setText clears the modified flag, so the flag is set after the text. With the two
  // lines swapped, the commit would see an unchanged field.
  fFrame->edName->setModified(true);
  EXPECT_TRUE(fFrame->CommitField(fFrame->edName));
  EXPECT_EQ(Glyph("A.alt").Name(), "A.alt");
  EXPECT_EQ(UndoSteps(), before + 1);
  // The glyph has to be found by its new name from here on, and the refill brings the fields in
  // line with the font before the next edit.
  Select({"A.alt"});

  fFrame->edAW->setText(QStringLiteral("1500"));
  fFrame->edAW->setModified(true);
  EXPECT_TRUE(fFrame->CommitField(fFrame->edAW));
  EXPECT_EQ(UndoSteps(), before + 2);
  Select({"A.alt"});
  EXPECT_EQ(fFrame->lblValueAW->text(), QStringLiteral("1500"));

  fFrame->mmGlyphNote->setPlainText(QStringLiteral("checked"));
  fFrame->mmGlyphNote->document()->setModified(true);  // as typing does
  EXPECT_TRUE(fFrame->CommitField(fFrame->mmGlyphNote));
  EXPECT_EQ(Glyph("A.alt").fGlyphNote, "checked");
  EXPECT_EQ(UndoSteps(), before + 3);

  fFrame->cbGlyphType->setCurrentIndex(4);  // Mark
  // A combo box has no modified flag of its own, so the frame uses a dynamic property for it.
  fFrame->cbGlyphType->setProperty("modified", true);
  EXPECT_TRUE(fFrame->CommitField(fFrame->cbGlyphType));
  EXPECT_EQ(Glyph("A.alt").OTType(), TGlyphOpenTypeType::gotMark);
  EXPECT_EQ(UndoSteps(), before + 4);

  // A label is not an editable field of the panel; false tells it apart from a field that was
  // merely unchanged.
  EXPECT_FALSE(fFrame->CommitField(fFrame->lblUnicodeName));
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST_F(GlyphPropertiesFrameTest, TheDockedPanelIsGrabbedWhenAsked) {
  if (!test::PanelGrabFolder()) GTEST_SKIP() << "set VF_GRAB_DIR to grab the panel";
  Glyph("A").fGlyphNote = "wide";
  Glyph("W").fGlyphNote = "narrow";
  fManager->FontContainer().SetIncludesVertical(true);
  // The grab makes its own frame inside the dock and fills that one; fFrame plays no part.
  test::GrabDockedPanel(
      "glyphproperties", [](QWidget* aDock) { return new TGlyphPropertiesFrame(aDock); },
      [this](QWidget& aPanel) {
        auto& frame = static_cast<TGlyphPropertiesFrame&>(aPanel);
        TSelectedGlyphList& selection = fManager->SelectedGlyphList();
        selection.Clear();
        selection.SetSelected(Index("A"), true);
        // A and W have different notes and advances, so the picture shows the fields in their
        // "Multiple" state, with the vertical rows visible.
        selection.SetSelected(Index("W"), true);
        fInfo.Invalidate();
        frame.SetData(fInfo);
        // Typed after SetData, which would otherwise overwrite it, so the picture also contains a
        // field with an error.
        frame.edCodePoints->setText(QStringLiteral("not a code point"));
      },
      420, 520);
}

}  // namespace
}  // namespace vf
