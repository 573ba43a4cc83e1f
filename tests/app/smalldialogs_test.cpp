// The small editing dialogs, the print option dialogs and the warning
// dialog under the offscreen platform: what each returns, which controls
// each enables, and grabs of every one in the light and dark theme and at
// scale 2 (written to VF_SHELL_GRAB_DIR when that is set).
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/addcharactertoglyphindexmappingform.h"
#include "app/addgaspform.h"
#include "app/advancededitform.h"
#include "app/anchorforms.h"
#include "app/externalsform.h"
#include "app/printforms.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "app/widewarningform.h"
#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/unicodereferencedata.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "vfpaths.h"

namespace vf {
namespace {

class SmallDialogs : public ::testing::Test {
protected:
  // Runs once for each suite, and again for the suite of AnchorDialogs, which inherits it. No
  // widget can be built before the application object exists, and the chooser test reads block and
  // character names from the reference data.
  static void SetUpTestSuite() {
    test::EnsureShellApplication();
    LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
  }
};

// The process id in the name keeps runs at the same time apart. The file is opened without text
// translation, so line breaks reach the disk as given, and the QFile destructor closes it on
// return, before a caller loads it. Removing the file is left to the caller.
std::string WriteDialogTestFile(const std::string& aName, const std::string& aContent) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vf-dialogs-" + std::to_string(::getpid()) + "-" + aName)).string();
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(aContent.data(), static_cast<qint64>(aContent.size()));
  return path;
}

TEST_F(SmallDialogs, FixLineBreaksIsEnabledForBreaksOtherThanCrLfAndFixesThem) {
  // Enabled is expected as soon as one break is not CR LF, so the mixed "one\r\ntwo\nthree"
  // counts, while text with only CR LF or with no break at all does not.
  const struct {
    const char* Text;
    bool Enabled;
  } cases[] = {{"one\ntwo\n", true}, {"one\r\ntwo", false}, {"one\rtwo", true}, {"one\r\ntwo\nthree", true},
               {"one line", false}};
  for (const auto& c : cases) {
    TAdvancedEditForm form;
    const std::string path = WriteDialogTestFile("text.txt", c.Text);
    ASSERT_TRUE(form.LoadFromFile(QString::fromStdString(path)));
    std::filesystem::remove(path);
    EXPECT_EQ(form.btnFixLineBreaks->isEnabled(), c.Enabled) << c.Text;
    // A click on a disabled button does nothing, so in the two disabled cases the text has to come
    // back unchanged.
    form.btnFixLineBreaks->click();
    EXPECT_FALSE(form.btnFixLineBreaks->isEnabled()) << c.Text;
    std::string expected = c.Text;
    // Builds the expected text: a CR LF pair is replaced by itself, a lone CR or LF by a pair.
    // Stepping on by 2 passes the pair just written; without it the search would find the same
    // break for ever. In "one\ntwo\n" the break at 3 becomes a pair, the search goes on at 5 and
    // finds the next one at 8.
    for (size_t at = 0; (at = expected.find_first_of("\r\n", at)) != std::string::npos; at += 2)
      expected.replace(at, expected.compare(at, 2, "\r\n") == 0 ? 2 : 1, "\r\n");
    EXPECT_EQ(form.Text(), expected) << c.Text;
  }
}

TEST_F(SmallDialogs, TextEditorLoadsWithoutLosingCharactersAndSavesUtf8) {
  TAdvancedEditForm form;
  // The literal is split after the byte order mark because a hex escape takes in every hex digit
  // that follows, and the C, a and f of "Caf" are hex digits.
  const std::string path = WriteDialogTestFile("bom.txt", "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n\xE2\x82\xAC");
  ASSERT_TRUE(form.LoadFromFile(QString::fromStdString(path)));
  EXPECT_EQ(form.Text(), "Caf\xC3\xA9\r\n\xE2\x82\xAC");
  // In UTF-8 the byte E9 opens a sequence of three bytes, and here nothing follows it. The text is
  // therefore not valid UTF-8, and the loader has to read the byte as a single é instead of
  // dropping or replacing it.
  const std::string latin1 = WriteDialogTestFile("ansi.txt", "Caf\xE9");
  ASSERT_TRUE(form.LoadFromFile(QString::fromStdString(latin1)));
  EXPECT_EQ(form.Text(), "Caf\xC3\xA9");
  // Writes the text loaded last over the longer first file. Comparing all bytes then shows that é
  // became two bytes, that no byte order mark was added and that nothing of the old content is
  // left behind.
  ASSERT_TRUE(form.SaveToFile(QString::fromStdString(path)));
  QFile saved(QString::fromStdString(path));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), "Caf\xC3\xA9");
  EXPECT_FALSE(form.LoadFromFile("/nonexistent/folder/file.txt"));
  std::filesystem::remove(path);
  std::filesystem::remove(latin1);
}

TEST_F(SmallDialogs, ExternalsTakeTheirTitleFromTheProgramAndStoreTrimmed) {
  TAppSettings& s = AppSettings();
  // The settings object is shared by the whole process, so its six values are kept here and put
  // back at the end. This array and the pointer array below must list the fields in the same
  // order.
  const std::string saved[] = {s.ExternalsTitle1,    s.ExternalsTitle2,    s.ExternalsTitle3,
                               s.ExternalsLocation1, s.ExternalsLocation2, s.ExternalsLocation3};
  // Has to be set before Initialize, which fills the edit fields from the settings.
  s.ExternalsTitle2 = "Old";
  TExternalsForm form;
  form.Initialize();
  EXPECT_EQ(form.edTitle[1]->text(), "Old");
  // Only the last extension is dropped for the title: "Glyph.Checker.exe" gives "Glyph.Checker",
  // not "Glyph". The location keeps the full path, space included.
  form.ProgramChosen(0, "/opt/type tools/Glyph.Checker.exe");
  EXPECT_EQ(form.edTitle[0]->text(), "Glyph.Checker");
  EXPECT_EQ(form.edLocation[0]->text(), "/opt/type tools/Glyph.Checker.exe");
  form.edTitle[2]->setText("  Spaced  ");
  form.edLocation[2]->setText("\t/usr/bin/tool ");
  // Finalize copies the edit fields to the settings and trims them on the way, tabs as well as
  // spaces.
  form.Finalize();
  EXPECT_EQ(s.ExternalsTitle1, "Glyph.Checker");
  EXPECT_EQ(s.ExternalsTitle3, "Spaced");
  EXPECT_EQ(s.ExternalsLocation3, "/usr/bin/tool");
  std::string* fields[] = {&s.ExternalsTitle1,    &s.ExternalsTitle2,    &s.ExternalsTitle3,
                           &s.ExternalsLocation1, &s.ExternalsLocation2, &s.ExternalsLocation3};
  for (int i = 0; i < 6; ++i) *fields[i] = saved[i];
}

TEST_F(SmallDialogs, CharacterChooserShowsThePresetInTheNotationAndReturnsItsCodePoint) {
  // The notation is a global setting that decides how the value column is written. Bare hex is
  // chosen so that 0x41 reads "41", and the former notation is set again at the end.
  const uint8_t notation = CurrentCodePointNotation();
  SetCurrentCodePointNotation(cpnBareHex);
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  // A preset of -1 means no character: a block is still current, but no row is selected and -1
  // comes back. 0x20AC shows that the block follows the preset instead of staying at the first
  // one.
  const struct {
    int32_t Preset;
    const char* Block;
    const char* Row;  // the selected character's value text, empty for none
    int32_t Result;
  } cases[] = {{0x41, "Basic Latin", "41", 65}, {-1, "Basic Latin", "", -1}, {0x20AC, "Currency Symbols", "20AC", 0x20AC}};
  for (const auto& c : cases) {
    TAddCharacterToGlyphIndexMappingForm form;
    form.Initialize(&font);
    // The preset goes in before FillLists, which picks the block and the row from it. Finalize
    // later writes the selected row's code point back to the same field.
    form.SelectedCharacter = c.Preset;
    form.FillLists();
    ASSERT_TRUE(form.lvBlocks->currentItem());
    EXPECT_EQ(form.lvBlocks->currentItem()->text(2), c.Block);
    const QList<QTreeWidgetItem*> rows = form.lvCharacters->selectedItems();
    EXPECT_EQ(rows.isEmpty() ? QString() : rows.first()->text(0), c.Row) << c.Preset;
    // For the letter A the other columns are checked too: column 1 holds the index of the glyph in
    // the font, column 2 the Unicode name.
    if (!rows.isEmpty() && c.Preset == 0x41) {
      TGlyphContainer* a = nullptr;
      ASSERT_TRUE(font.GlyphByCodepoint(0x41, a));
      EXPECT_EQ(rows.first()->text(1), QString::number(font.IndexOf(a)));
      EXPECT_EQ(rows.first()->text(2), "LATIN CAPITAL LETTER A");
    }
    form.Finalize();
    EXPECT_EQ(form.SelectedCharacter, c.Result) << c.Preset;
  }
  SetCurrentCodePointNotation(notation);
}

class AnchorDialogs : public SmallDialogs {
protected:
  // Runs before each test, so each gets a freshly loaded font in which the glyph for A already has
  // a base anchor of class "top" on the default master. The refusal test depends on that anchor.
  void SetUp() override {
    fFont = std::make_unique<TFontContainer>();
    TOpenTypeImporter(*fFont).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(fFont->GlyphByCodepoint('A', fGlyph) && fGlyph);
    fMaster = fFont->DefaultMaster();
    TOpenTypeFeatureSet& set = fFont->GetFeatureSet();
    // The font may bring a class of this name itself, so one is created only when the search finds
    // none.
    fClass = set.AnchorClasses().FindClass("top");
    if (!fClass) fClass = &set.AnchorClasses().CreateClass("top");
    // The false asks for a base anchor, not a mark, and the 0 is its component index. The call
    // returns a reference, so the lines below change the anchor stored in the font.
    TOTGPOSAnchor& anchor = fFont->GlyphAnchors().ForceAnchor(fGlyph, fClass, false, 0, fMaster);
    anchor.fIsNULL = false;
    anchor.fXCoord = 600;
    anchor.fYCoord = 1500;
  }
  // Looks the row up by its text, because the position depends on the other classes in the font.
  // It gives -1 when "top" is not listed; setCurrentRow(-1) then leaves no current row and the
  // checks after it fail.
  int RowOfClass(TFormAddAnchor& aForm) {
    for (int row = 0; row < aForm.lbClasses->count(); ++row)
      if (aForm.lbClasses->item(row)->text() == "top") return row;
    return -1;
  }

  // Owns the font that the three pointers below were taken from; they are of use only as long as
  // it lives.
  std::unique_ptr<TFontContainer> fFont;
  TGlyphContainer* fGlyph = nullptr;
  TFontMaster* fMaster = nullptr;
  TAnchorClass* fClass = nullptr;
};

TEST_F(AnchorDialogs, ASecondBaseAnchorOfOneClassIsRefusedAndAMarkAccepted) {
  TFormAddAnchor form;
  std::vector<std::string> errors;
  // Collects the messages in a list, so the test can count them and needs nobody to answer a
  // message.
  form.fShowError = [&](const std::string& aMessage) { errors.push_back(aMessage); };
  form.Initialize(&fFont->GetFeatureSet(), fGlyph, 10, 20, fMaster);
  EXPECT_EQ(form.lbClasses->currentRow(), 0);  // the entry/exit class comes first
  EXPECT_EQ(form.rbFirst->text(), "Exit");
  EXPECT_EQ(form.rbSecond->text(), "Entry");
  form.lbClasses->setCurrentRow(RowOfClass(form));
  EXPECT_EQ(form.SelectedClass(), fClass);
  EXPECT_EQ(form.rbFirst->text(), "Base");
  // Shown first, because a form that was never shown is not visible anyway and the check after the
  // refused OK would prove nothing.
  form.show();
  form.btnOKClick();
  EXPECT_EQ(errors, std::vector<std::string>{"This anchor already exists. Please provide another anchor."});
  EXPECT_TRUE(form.isVisible());
  // Same class, same glyph, but now a mark: the error count stays at 1 and the dialog closes with
  // Accepted.
  form.rbSecond->setChecked(true);
  form.btnOKClick();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.IsMark());
  EXPECT_EQ(form.ValueX(), 10);
  EXPECT_EQ(form.ValueY(), 20);
}

TEST_F(AnchorDialogs, ALigatureBaseAnchorChoosesItsComponent) {
  TGlyphContainer* ffi = nullptr;
  ASSERT_TRUE(fFont->GlyphByCodepoint(0xFB03, ffi) && ffi);
  // Type and component count are set by hand, so the test does not depend on what the font says
  // about this glyph. Three components give the indexes 0 to 2 expected below.
  ffi->SetOTType(TGlyphOpenTypeType::gotLigature);
  ffi->SetLigaCompCount(3);
  TFormAddAnchor form;
  form.Initialize(&fFont->GetFeatureSet(), ffi, 0, 0, fMaster);
  // isVisible is true only when the parents are shown too, so without this line the component
  // group would count as hidden in every step.
  form.show();
  EXPECT_FALSE(form.gbComponent->isVisible());  // the entry/exit class
  form.lbClasses->setCurrentRow(RowOfClass(form));
  EXPECT_TRUE(form.gbComponent->isVisible());
  EXPECT_EQ(form.seLigatureComponentIndex->minimum(), 0);
  EXPECT_EQ(form.seLigatureComponentIndex->maximum(), 2);
  form.seLigatureComponentIndex->setValue(2);
  // A mark has no component to choose, so the group goes away. Back on the base anchor, the 2
  // entered before must still be there when OK is clicked.
  form.rbSecond->setChecked(true);
  EXPECT_FALSE(form.gbComponent->isVisible());
  form.rbFirst->setChecked(true);
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.fComponentIndex, 2);
}

TEST_F(AnchorDialogs, CoordinatesStayInsideSigned16Bits) {
  TFormAddAnchor add;
  add.Initialize(&fFont->GetFeatureSet(), fGlyph, 40000, -40000, fMaster);
  TFormEditAnchor edit;
  // One step beyond each limit: 32768 must become 32767 and -32769 must become -32768. The 40000
  // and -40000 above do the same from far outside.
  edit.Initialize(32768, -32769);
  for (QSpinBox* box : {add.seXValue, add.seYValue, edit.seXValue, edit.seYValue}) {
    EXPECT_EQ(box->maximum(), 32767);
    EXPECT_EQ(box->minimum(), -32768);
  }
  EXPECT_EQ(add.ValueX(), 32767);
  EXPECT_EQ(add.ValueY(), -32768);
  EXPECT_EQ(edit.ValueX(), 32767);
  EXPECT_EQ(edit.ValueY(), -32768);
}

TEST_F(SmallDialogs, GaspRangeLimitsAndBehaviourBits) {
  TGaspRanges ranges;
  TAddGaspForm first;
  first.GaspRanges = &ranges;
  first.Initialize();
  // With an empty list the first range has to reach the end, so its limit is fixed at 65535 and
  // cannot be edited.
  EXPECT_EQ(first.seUpperLimit->value(), 65535);
  EXPECT_FALSE(first.seUpperLimit->isEnabled());
  EXPECT_EQ(first.windowTitle(), "Insert Range");
  first.cbFSGridfitting->setChecked(true);
  first.cbCTGrayscaleRendering->setChecked(true);
  first.Finalize();
  EXPECT_EQ(first.RangeMaxPPEM, 65535);
  // Each check box stands for one bit of the behaviour, and the two checked boxes add up to 1 + 8
  // = 9.
  EXPECT_EQ(first.RangeGaspBehavior, 9);

  ranges.AddGaspRange(8, 2);
  ranges.AddGaspRange(65535, 15);
  // Index -1 inserts a range: the limit starts at 0 and is free, since the list already has its
  // closing range. Index 0 edits the range up to 8. Index 1 is the closing range, whose limit
  // stays locked at 65535.
  const struct {
    int32_t Index;
    int32_t Limit;
    bool LimitEnabled;
    const char* Title;
    int32_t Behaviour;
  } cases[] = {{-1, 0, true, "Insert Range", 0}, {0, 8, true, "Edit Range", 2}, {1, 65535, false, "Edit Range", 15}};
  for (const auto& c : cases) {
    TAddGaspForm form;
    // The list and the index must be set before Initialize, which takes the title, limit and
    // behaviour from them. Finalize follows without any input, so the values have to come back as
    // they went in.
    form.GaspRanges = &ranges;
    form.GaspRangeIndex = c.Index;
    form.Initialize();
    form.Finalize();
    EXPECT_EQ(form.RangeMaxPPEM, c.Limit) << c.Index;
    EXPECT_EQ(form.seUpperLimit->isEnabled(), c.LimitEnabled) << c.Index;
    EXPECT_EQ(form.windowTitle(), c.Title) << c.Index;
    EXPECT_EQ(form.RangeGaspBehavior, c.Behaviour) << c.Index;
  }
}

TEST_F(SmallDialogs, PrintFontRangeFollowsWhatIsPrintedAndTheSelection) {
  for (const bool allowSelection : {false, true}) {
    TPrintFontForm form;
    form.AllowSelection = allowSelection;
    form.Initialize();
    EXPECT_EQ(form.cbPrintWhat->currentText(), "Glyphs");
    EXPECT_TRUE(form.rbAll->isChecked());
    EXPECT_TRUE(form.rbAll->isEnabled());
    EXPECT_EQ(form.rbSelected->isEnabled(), allowSelection);
    // Properties have no glyph range, so both range buttons are disabled. Going back to glyphs
    // must enable "selected" again only if a selection was allowed, not in every case.
    form.cbPrintWhat->setCurrentIndex(1);
    EXPECT_EQ(form.PrintWhat(), TPrintFontWhat::pfwProperties);
    EXPECT_FALSE(form.rbAll->isEnabled());
    EXPECT_FALSE(form.rbSelected->isEnabled());
    form.cbPrintWhat->setCurrentIndex(0);
    EXPECT_TRUE(form.rbAll->isEnabled());
    EXPECT_EQ(form.rbSelected->isEnabled(), allowSelection);
    if (allowSelection) form.rbSelected->setChecked(true);
    form.Finalize();
    EXPECT_EQ(form.PrintOverviewOptions.PrintSelection, allowSelection);
  }
}

TEST_F(SmallDialogs, PrintGlyphOptionsStartUncheckedAndComeBackAsChecked) {
  TPrintGlyphForm form;
  form.Initialize();
  for (QCheckBox* box : {form.cbPrintBearings, form.cbPrintGrid, form.cbPrintPoints, form.cbFillOutlines})
    EXPECT_FALSE(box->isChecked());
  form.cbPrintPoints->setChecked(true);
  form.cbFillOutlines->setChecked(true);
  form.Finalize();
  EXPECT_FALSE(form.PrintGlyphOptions.PrintGrid);
  EXPECT_FALSE(form.PrintGlyphOptions.PrintBearings);
  EXPECT_TRUE(form.PrintGlyphOptions.PrintPoints);
  EXPECT_TRUE(form.PrintGlyphOptions.FillOutlines);
}

TEST_F(SmallDialogs, WarningDialogResultsAndShowAgain) {
  // A checked box disables No, so "don't show again" can only be combined with Yes or with leaving
  // by Escape. The last case has both: Escape still gives Cancel, and ShowAgain still follows the
  // box.
  const struct {
    bool Check;
    bool Escape;
    TMsgDlgBtn Result;
  } cases[] = {{true, false, TMsgDlgBtn::mbYes}, {false, true, TMsgDlgBtn::mbCancel}, {true, true, TMsgDlgBtn::mbCancel}};
  for (const auto& c : cases) {
    TWideWarningForm form;
    form.MessageString = "Opening 12 fonts may take a while. Continue?";
    form.MessageBeepType = -1;
    form.SetYesNo(true);
    form.show();
    // Lets the pending show and layout events run, since the button positions are read next.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.lbMessage->text().toStdString(), form.MessageString);
    const int centre = form.width() / 2;
    // QRect::right() is the last pixel inside, hence the + 1. The buttons leave a gap of 8 pixels
    // around the centre: in a form 400 wide, Yes ends before 196 and No begins at 204.
    EXPECT_EQ(form.btnYes->geometry().right() + 1, centre - 4);
    EXPECT_EQ(form.btnNo->geometry().left(), centre + 4);
    form.cbDontShowAgain->setChecked(c.Check);
    EXPECT_EQ(form.btnNo->isEnabled(), !c.Check);
    if (c.Escape)
      QTest::keyClick(&form, Qt::Key_Escape);
    else
      form.btnYes->click();
    EXPECT_EQ(form.Result(), c.Result);
    EXPECT_EQ(form.ShowAgain(), !c.Check);
  }
  TWideWarningForm notice;
  notice.SetYesNo(false);
  notice.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(notice.btnYes->text(), "OK");
  EXPECT_FALSE(notice.btnNo->isVisible());
  // A single button sits in the middle; one pixel of tolerance covers the rounding of odd widths.
  EXPECT_NEAR(notice.btnYes->geometry().center().x(), notice.width() / 2, 1);
}

// Every dialog, filled, for a look.
TEST_F(SmallDialogs, GrabsOfEveryDialog) {
  // A child run always goes on, as it was started for the grabs; only the outer run is skipped
  // when no folder is given.
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the dialogs";
  const std::string look = test::RunForEveryLook();
  // An empty look means this is the outer process, where the child runs have already made the
  // grabs.
  if (look.empty()) return;
  // No connection of this name was opened, so the object is not connected and no desktop setting
  // can change the theme.
  TdmMedia media{QDBusConnection("none")};
  // Mode 2 is dark and 1 is light; the "scale2" look is therefore drawn light.
  media.HandleThemes(look == "dark" ? 2 : 1);
  auto grab = [&](QWidget& aForm, const char* aName) { test::GrabShownForLook(aForm, aName, look); };
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  TAdvancedEditForm edit;
  edit.SetText("Copyright (c) 2026 The Type Foundry\nAll rights reserved.");
  grab(edit, "advancededit");
  TExternalsForm externals;
  externals.ProgramChosen(0, "/usr/bin/ttx");
  grab(externals, "externals");
  TAddCharacterToGlyphIndexMappingForm chooser;
  chooser.Initialize(&font);
  chooser.SelectedCharacter = 0x00E9;
  grab(chooser, "selectcharacter");
  TFormAddAnchor add;
  font.GetFeatureSet().AnchorClasses().CreateClass("top");
  font.GetFeatureSet().AnchorClasses().CreateClass("bottom");
  TGlyphContainer* a = nullptr;
  font.GlyphByCodepoint('A', a);
  add.Initialize(&font.GetFeatureSet(), a, 600, 1500, font.DefaultMaster());
  grab(add, "addanchor");
  // Declared before the form that uses it, as are the other font and the ranges: locals are
  // destroyed in reverse order, so each form goes before its data.
  TFontContainer empty;
  TFormAddAnchor firstAnchor;  // nothing but the entry/exit class: the hint shows
  firstAnchor.Initialize(&empty.GetFeatureSet(), nullptr, 0, 0, nullptr);
  // The form is not shown yet, so isVisible would be false; isVisibleTo tells whether the hint
  // would show along with the form.
  EXPECT_TRUE(firstAnchor.lbHint->isVisibleTo(&firstAnchor));
  grab(firstAnchor, "addanchor-first");
  TFormEditAnchor editAnchor;
  editAnchor.Initialize(-120, 1480);
  grab(editAnchor, "editanchor");
  TGaspRanges ranges;
  ranges.AddGaspRange(8, 2);
  ranges.AddGaspRange(65535, 15);
  TAddGaspForm gasp;
  gasp.GaspRanges = &ranges;
  gasp.GaspRangeIndex = 0;
  gasp.Initialize();
  grab(gasp, "gasp");
  TPrintGlyphForm printGlyph;
  grab(printGlyph, "printglyph");
  TPrintFontForm printFont;
  printFont.Initialize();
  grab(printFont, "printfont");
  TWideWarningForm warning;
  warning.setWindowTitle("Open Fonts");
  warning.MessageString = "You are about to open 12 fonts. This may take a while. Do you want to continue?";
  warning.MessageBeepType = -1;
  warning.SetYesNo(true);
  grab(warning, "warning");
}

}  // namespace
}  // namespace vf
