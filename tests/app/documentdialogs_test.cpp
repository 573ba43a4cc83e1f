// The option dialogs behind the controller's hooks under the offscreen
// platform: the codes paste special returns and stores, the export options
// and their save dialog, the glyph names found, replaced or typed, the
// hooks reaching the dialogs, and grabs of each (VF_SHELL_GRAB_DIR).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/documentdialogs.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "project/clipboardaccess.h"
#include "support/mapclipboard.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"

namespace vf {
namespace {

class DocumentDialogs : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureShellApplication(); }
  // Puts the stored choices back to those of a first use. The settings outlive each test and each
  // dialog, and the paste test also calls this by hand between its cases.
  void SetUp() override {
    TAppSettings& s = AppSettings();
    s.PasteSpecialDestination = 0;
    s.PasteSpecialGlyphName = s.PasteSpecialNoteTagExport = s.PasteSpecialGlyphOTType = false;
    s.PasteSpecialExpressions = s.PasteSpecialColorOutlines = s.PasteSpecialCodepoints = false;
    s.PasteSpecialCodepointsOption = 0;
    s.PasteSpecialAllLayers = s.PasteSpecialOutlineData = s.PasteSpecialOutlineDecompose = false;
    s.PasteSpecialMetrics = s.PasteSpecialAnchors = s.PasteSpecialMask = false;
    s.PasteSpecialMetricsOption = 0;
    s.GlyphNamesHistorySearch.clear();
    s.GlyphNamesOptionsCS = true;
    s.GlyphNamesOptionsRE = false;
  }
};

TEST_F(DocumentDialogs, PasteSpecialReturnsAndStoresTheChosenCodes) {
  using G = TGlyphPropertyFlag;
  using M = TMetricsPropertyFlag;
  // Choose works the controls as a user would; the other fields are the codes the dialog must
  // return for them.
  struct TCase {
    const char* Name;
    std::function<void(TPasteSpecialForm&)> Choose;
    TPasteDestination Destination;
    TGlyphPropertyFlags Glyph;
    TMetricsPropertyFlags Metrics;
    TCharacterPropertyFlag Characters;
  };
  // The odd cases matter most. Decompose without Outline adds nothing, while Metrics with no box
  // ticked still gives gpMetrics with an empty set of metrics. All layers replaces gpActiveLayer
  // instead of joining it.
  const TCase cases[] = {
      {"first use", [](TPasteSpecialForm&) {}, TPasteDestination::pdSelection, {G::gpActiveLayer}, {},
       TCharacterPropertyFlag::cpfNone},
      {"decompose without outline",
       [](TPasteSpecialForm& f) { f.cbDecompose->setChecked(true); }, TPasteDestination::pdSelection,
       {G::gpActiveLayer}, {}, TCharacterPropertyFlag::cpfNone},
      {"metrics without boxes", [](TPasteSpecialForm& f) { f.cbMetrics->setChecked(true); },
       TPasteDestination::pdSelection, {G::gpActiveLayer, G::gpMetrics}, {}, TCharacterPropertyFlag::cpfNone},
      {"add code points",
       [](TPasteSpecialForm& f) {
         f.cbCodepoints->setChecked(true);
         f.rbAddCodepoints->setChecked(true);
       },
       TPasteDestination::pdSelection, {G::gpActiveLayer}, {}, TCharacterPropertyFlag::cpfAdd},
      {"new glyphs ignoring matches, outline decomposed, two metrics, all layers",
       [](TPasteSpecialForm& f) {
         // The destination comes from two controls together: New glyphs with Ignore matching
         // ticked gives pdNewGlyphsAndIgnoreMatching.
         f.rbNewGlyphs->setChecked(true);
         f.cbIgnoreMatching->setChecked(true);
         f.cbOutline->setChecked(true);
         f.cbDecompose->setChecked(true);
         f.cbMetrics->setChecked(true);
         // The boxes are found by position: the first one stands for mpLSB and the sixth for mpAH.
         f.cbMetric[0]->setChecked(true);
         f.cbMetric[5]->setChecked(true);
         f.cbAllLayers->setChecked(true);
         f.cbGlyphName->setChecked(true);
       },
       TPasteDestination::pdNewGlyphsAndIgnoreMatching,
       {G::gpAllLayers, G::gpfName, G::gpOutline, G::gpOutlineDecomposed, G::gpMetrics}, {M::mpLSB, M::mpAH},
       TCharacterPropertyFlag::cpfNone},
  };
  for (const TCase& c : cases) {
    // Finalize has stored the choices of the case before, and the dialog would start from them
    // without this reset.
    SetUp();
    TPasteSpecialForm form;
    form.Initialize(false);
    EXPECT_FALSE(form.cbAddNonMatching->isEnabled()) << c.Name;
    c.Choose(form);
    EXPECT_EQ(form.GetPasteDestination(), c.Destination) << c.Name;
    EXPECT_TRUE(form.GetPasteGlyphOption() == c.Glyph) << c.Name;
    EXPECT_TRUE(form.GetPasteMetricsOption() == c.Metrics) << c.Name;
    EXPECT_EQ(form.GetPasteCharacterOption(), c.Characters) << c.Name;
    form.Finalize();
    // The stored choice comes back in a new dialog.
    TPasteSpecialForm again;
    // Opened with the other argument on purpose: the stored codes must come back the same either
    // way.
    again.Initialize(true);
    EXPECT_EQ(again.GetPasteDestination(), c.Destination) << c.Name;
    EXPECT_TRUE(again.GetPasteGlyphOption() == c.Glyph) << c.Name;
    EXPECT_TRUE(again.GetPasteMetricsOption() == c.Metrics) << c.Name;
    EXPECT_EQ(again.GetPasteCharacterOption(), c.Characters) << c.Name;
  }
  // Left behind by the last case, whose destination is stored as 4. The order of the cases
  // therefore matters to this line.
  EXPECT_EQ(AppSettings().PasteSpecialDestination, 4);
  SetUp();
  TPasteSpecialForm codepoints;
  codepoints.Initialize(false);
  codepoints.cbCodepoints->setChecked(true);
  codepoints.rbAddCodepoints->setChecked(true);
  codepoints.Finalize();
  EXPECT_EQ(AppSettings().PasteSpecialCodepointsOption, 2);
}

TEST_F(DocumentDialogs, ExportOptionsFollowTheControlsAndAFileNeedsTheSaveDialog) {
  TAppSettings& s = AppSettings();
  // These have to be set before the form is made, because its constructor reads them; there is no
  // separate Initialize. The fixture does not reset them, so the test sets each one it depends on.
  s.ExportGlyphPropertiesScope = 3;
  s.ExportGlyphPropertiesColumns = 11;
  s.ExportGlyphPropertiesDelimiter = U'|';
  s.ExportGlyphPropertiesEnclosure = 2;
  s.ExportGlyphPropertiesFileFormat = 0;
  TExportGlyphPropertiesForm form;
  EXPECT_EQ(form.Scope(), TExportScope::esMarkedForExportWeb);
  EXPECT_EQ(form.Columns(), 11u);
  // The stored delimiter is a character, and the dialog has to find its row again: the bar is at
  // index 3.
  EXPECT_EQ(form.cbSeparator->currentIndex(), 3);
  EXPECT_EQ(form.Delimiter(), U'|');
  EXPECT_EQ(form.Enclosure(), TExportFieldEnclosure::feSingleQuote);
  // The condensed layout has no use for a choice of columns, so the group is switched off.
  form.rbCondensed->setChecked(true);
  EXPECT_FALSE(form.gbColumns->isEnabled());
  form.rbFlatList->setChecked(true);
  // Index 2 is the tab. It is a fixed separator, so the field for a custom one is disabled.
  form.cbSeparator->setCurrentIndex(2);
  EXPECT_FALSE(form.edCustomSeparator->isEnabled());
  form.rbFile->setChecked(true);
  std::vector<std::string> asked;
  bool answer = false;
  // The hook notes what it was asked and writes a name even when it answers false, so the first
  // click also shows that a cancelled name does not end the dialog. It holds answer by reference,
  // and the second click sees the new value.
  form.fChooseSaveFile = [&](const std::string& aFilter, const std::string& aExt, std::string& aFileName) {
    asked = {aFilter, aExt, aFileName};
    aFileName = "/tmp/out.tsv";
    return answer;
  };
  form.btnOKClick();
  // The suggested name and the filter fit the chosen separator: a tab leads to TSV.
  EXPECT_EQ(asked, (std::vector<std::string>{"TSV files (*.tsv)|*.tsv|All files (*.*)|*.*", "tsv",
                                             "GlyphProperties.tsv"}));
  EXPECT_NE(form.result(), QDialog::Accepted) << "a cancelled save keeps the dialog open";
  // The settings are written only once the dialog is accepted; until then the bar from the start
  // is still stored although the tab is selected.
  EXPECT_EQ(AppSettings().ExportGlyphPropertiesDelimiter, U'|') << "nothing stored yet";
  answer = true;
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const TExportOptions options = form.Options();
  EXPECT_EQ(options.FileFormat, TExportFileFormat::ffFile);
  EXPECT_EQ(options.OutputPath, "/tmp/out.tsv");
  EXPECT_EQ(options.Delimiter, U'\t');
  EXPECT_EQ(AppSettings().ExportGlyphPropertiesDelimiter, U'\t');
  EXPECT_EQ(AppSettings().ExportGlyphPropertiesEnclosure, 2);
}

TEST_F(DocumentDialogs, GlyphNamesAreFoundReplacedOrTyped) {
  TFontContainer font;
  font.Init(false, 0);
  // Two names end in .sc, one in .SC and two in neither, so each search has something to find and
  // something to leave alone.
  const std::vector<std::string> names = {".notdef", "a.sc", "b.sc", "c", "A.SC"};
  while (font.Count() < static_cast<int32_t>(names.size())) font.AddGlyph();
  for (int32_t i = 0; i < font.Count(); ++i) font.Items(i)->SetName(names[static_cast<size_t>(i)]);
  TSelectedGlyphList none;
  struct TCase {
    const char* Name;
    const char* Find;
    const char* Replace;
    bool CaseSensitive, Regex;
    std::vector<int32_t> Glyphs;
    std::vector<std::string> NewNames;
    const char* Information;
  };
  // In the first expression a.sc matches with the group holding a, and \1.alt makes it a.alt; the
  // lone c does not match. The next one replaces the whole match, so two glyphs both become x and
  // the dialog lets the duplicate through. A broken or empty search changes nothing, and the label
  // goes back to counting the names.
  const TCase cases[] = {
      {"plain, case sensitive", ".sc", ".smcp", true, false, {1, 2}, {"a.smcp", "b.smcp"}, "Changing 2 out of 5"},
      {"plain, any case", ".sc", ".smcp", false, false, {1, 2, 4}, {"a.smcp", "b.smcp", "A.smcp"},
       "Changing 3 out of 5"},
      {"expression", "^([a-c])\\.sc$", "\\1.alt", true, true, {1, 2}, {"a.alt", "b.alt"}, "Changing 2 out of 5"},
      {"expression with a group", "^(.)\\.sc$", "x", true, true, {1, 2}, {"x", "x"}, "Changing 2 out of 5"},
      {"broken expression", "([a", "x", true, true, {}, {}, "Editing 5 glyph names"},
      {"empty search", "", "x", true, false, {}, {}, "Editing 5 glyph names"},
  };
  for (const TCase& c : cases) {
    TGlyphNameForm form;
    form.Initialize(&font, &none, false);
    // With nothing selected the dialog starts on the whole font; with a selection, as further
    // down, it starts on the selected glyphs.
    EXPECT_TRUE(form.rbGlobal->isChecked()) << c.Name;
    form.cbCaseSensitive->setChecked(c.CaseSensitive);
    form.cbRegularExpressions->setChecked(c.Regex);
    form.cbReplace->setEditText(c.Replace);
    form.cbFind->setEditText(c.Find);
    std::vector<int32_t> glyphs;
    std::vector<std::string> newNames;
    // The two lists run in parallel and hold only the glyphs whose names change: newNames[i]
    // belongs to glyph glyphs[i].
    form.GetNewGlyphNames(glyphs, newNames);
    EXPECT_EQ(glyphs, c.Glyphs) << c.Name;
    EXPECT_EQ(newNames, c.NewNames) << c.Name;
    EXPECT_EQ(form.lbInformation->text().toStdString(), c.Information) << c.Name;
  }
  // Free text over the two selected glyphs: line i names row i.
  TSelectedGlyphList two;
  // Selected as 3, then 1, yet the lines follow the glyph index: a.sc for glyph 1 comes first,
  // then c for glyph 3.
  two.SetSelected(3, true);
  two.SetSelected(1, true);
  TGlyphNameForm typed;
  typed.Initialize(&font, &two, true);
  EXPECT_TRUE(typed.rbSelected->isChecked());
  EXPECT_EQ(typed.meNames->toPlainText().toStdString(), "a.sc\nc");
  // The first line leaves its name as it was and is not reported. The second renames glyph 3, and
  // the third has no glyph to go with and is dropped.
  typed.meNames->setPlainText("a.sc\nc.alt\nignored");
  std::vector<int32_t> glyphs;
  std::vector<std::string> newNames;
  typed.GetNewGlyphNames(glyphs, newNames);
  EXPECT_EQ(glyphs, std::vector<int32_t>{3});
  EXPECT_EQ(newNames, std::vector<std::string>{"c.alt"});
  // The search history keeps the newest fifteen, the last one first.
  for (int i = 0; i < 17; ++i) {
    TGlyphNameForm find;
    find.Initialize(&font, &none, false);
    // Searches 0 to 15 are stored in turn, then 0 once more. Storing 15 pushes out the first 0,
    // and the last round brings it back to the front, leaving 0, 15, 14 and so on down to 2.
    find.cbFind->setEditText(QString::number(i % 16));
    find.Finalize();
  }
  const std::string history = AppSettings().GlyphNamesHistorySearch;
  // The 1 is the first digit of 15, the search before last. Fifteen entries need fourteen line
  // breaks, so there is none after the last.
  EXPECT_EQ(history.substr(0, 3), "0\n1");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 14);
}

// The "+" menu appends its pattern to the search text; the fourth item once
// inserted "[^aei0-9]" under its caption "[^ace0..9]". The rows are 28
// pixels high at 96 pixels per inch, and a broken pattern changes nothing.
TEST_F(DocumentDialogs, GlyphNamePatternsAreAppendedAsTheirCaptionsSay) {
  TFontContainer font;
  font.Init(false, 0);
  while (font.Count() < 4) font.AddGlyph();
  const std::vector<std::string> names = {"a1", "b2", "e3", "x9"};
  for (int32_t i = 0; i < font.Count(); ++i) font.Items(i)->SetName(names[static_cast<size_t>(i)]);
  TSelectedGlyphList none;
  TGlyphNameForm form;
  form.Initialize(&font, &none, false);
  form.cbRegularExpressions->setChecked(true);
  // The pattern button goes with regular expressions, which were switched on just above.
  EXPECT_TRUE(form.btnPattern->isEnabled());
  const QList<QAction*> items = form.pmPatterns->actions();
  // The loop below indexes six items, so a menu of another length has to stop the test here.
  ASSERT_EQ(items.size(), 6);
  const char* const appended[] = {"^", "$", "[aeiou]", "[^ace0-9]", "\\s", "\\."};
  // Grows along with the search text, so each step checks that an item adds to the end and does
  // not replace what is there.
  std::string expected;
  for (int i = 0; i < 6; ++i) {
    items[i]->trigger();
    expected += appended[i];
    EXPECT_EQ(form.cbFind->currentText().toStdString(), expected) << items[i]->text().toStdString();
  }
  EXPECT_EQ(items[3]->text().toStdString(), "anything but a,c,e and 0..9 [^ace0..9]");
  // The class matches whatever is not a, c, e or a digit. In b2 it takes the b and gives _2, in x9
  // the x and gives _9; a1 and e3 consist of excluded characters alone and stay as they are.
  form.cbFind->setEditText("[^ace0-9]");
  form.cbReplace->setEditText("_");
  std::vector<int32_t> glyphs;
  std::vector<std::string> newNames;
  form.GetNewGlyphNames(glyphs, newNames);
  EXPECT_EQ(glyphs, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(newNames, (std::vector<std::string>{"_2", "_9"}));
  form.cbFind->setEditText("[");
  // The lists still hold the two results from before, so finding them empty shows that the call
  // clears them even when the pattern cannot be used.
  form.GetNewGlyphNames(glyphs, newNames);
  EXPECT_TRUE(glyphs.empty());
  const int rowHeight = form.lvGlyphs->sizeHintForRow(0);
  // The height follows the screen's resolution: 28 pixels at 96 per inch would be 42 at 144.
  EXPECT_EQ(rowHeight, static_cast<int>(std::lround(28 * form.lvGlyphs->logicalDpiY() / 96.0)));
}

TEST_F(DocumentDialogs, AnEmptyFormulaIsRefusedAndBlanksAreNot) {
  TFormulaForm form;
  std::vector<std::string> shown;
  // Collects the message in place of a modal box, which would hold up the test.
  form.fShowError = [&](const std::string& aMessage) { shown.push_back(aMessage); };
  form.btnOKClick();
  EXPECT_EQ(shown, std::vector<std::string>{"Please provide a valid formula."});
  EXPECT_NE(form.result(), QDialog::Accepted);
  // Only a text without any characters is refused. Two blanks are not trimmed away, so the dialog
  // accepts them and shows no second message.
  form.edFormula->setText("  ");
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(DocumentDialogs, TheHooksShowTheDialogsForTheController) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // The manager's class keeps a plain pointer to this clipboard, so it has to outlive every use
  // and is taken out again at the end of the test.
  test::TMapClipboard clipboard;
  QWidget owner;
  // The dialogs get owner as their parent window, so the hooks are removed below while it still
  // exists.
  InstallDocumentDialogs(&owner);
  TTrueTypeFontManager::SetClipboard(&clipboard);
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(path);
  const int32_t a = manager.FontContainer().GlyphIndexByName("A");
  // One glyph is copied, which is why the paste further down must add exactly one.
  manager.SelectedGlyphList().SetSelected(a, true);
  manager.CopySelectedGlyphs();
  // The modal paste-special dialog, answered by a click on OK: new glyphs.
  AppSettings().PasteSpecialDestination = 3;
  // The click has to be arranged before PasteSelectedGlyphs, which blocks while the dialog is
  // open. The timer fires inside the dialog's own event loop, finds the active modal window and
  // presses its button; a window of another type is left alone.
  std::string shown;
  QTimer::singleShot(0, [&] {
    if (auto* form = qobject_cast<TPasteSpecialForm*>(QApplication::activeModalWidget())) {
      shown = form->windowTitle().toStdString();
      form->btnOK->click();
    }
  });
  // Taken before the paste; with destination 3 stored as the choice, OK adds the copied glyph as a
  // new one instead of overwriting the selection.
  const int32_t count = manager.FontContainer().Count();
  EXPECT_TRUE(manager.PasteSelectedGlyphs(true));
  EXPECT_EQ(shown, "Paste Special");
  EXPECT_EQ(manager.FontContainer().Count(), count + 1);
  // The glyph-name dialog in free-text mode, cancelled: nothing renamed.
  QTimer::singleShot(0, [&] {
    if (auto* form = qobject_cast<TGlyphNameForm*>(QApplication::activeModalWidget())) {
      shown = form->windowTitle().toStdString();
      form->btnCancel->click();
    }
  });
  // Cancelling comes back as false. The title left in shown by the timer proves that the dialog
  // was really opened.
  EXPECT_FALSE(manager.ChangeGlyphNames(true));
  EXPECT_EQ(shown, "Edit Glyph Names");
  RemoveDocumentDialogs();
  TTrueTypeFontManager::SetClipboard(nullptr);
}

// Every dialog, filled, for a look.
TEST_F(DocumentDialogs, GrabsOfEveryDialog) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the dialogs";
  // As with the raster dialog, an empty answer leaves nothing to draw in this process.
  const std::string look = test::RunForEveryLook();
  if (look.empty()) return;
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  auto grab = [&](QWidget& aForm, const char* aName) { test::GrabShownForLook(aForm, aName, look); };
  TPasteSpecialForm paste;
  // Written before Initialize, which fills the controls from the stored settings, so that the
  // picture shows a dialog in use.
  AppSettings().PasteSpecialDestination = 1;
  AppSettings().PasteSpecialOutlineData = true;
  AppSettings().PasteSpecialMetrics = true;
  AppSettings().PasteSpecialMetricsOption = 5;
  paste.Initialize(false);
  grab(paste, "pastespecial");
  TExportGlyphPropertiesForm exportForm;
  grab(exportForm, "exportglyphproperties");
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  TSelectedGlyphList selection;
  // Eight glyphs, 36 to 43, to go with the eight letters that the pattern below looks for.
  for (int32_t g = 36; g < 44; ++g) selection.SetSelected(g, true);
  TGlyphNameForm find;
  find.Initialize(&font, &selection, false);
  find.cbFind->setEditText("^([A-H])$");
  find.cbRegularExpressions->setChecked(true);
  // The group puts the letter back, so A would become A.ss01.
  find.cbReplace->setEditText("\\1.ss01");
  grab(find, "glyphnames-find");
  TGlyphNameForm typed;
  typed.Initialize(&font, &selection, true);
  // A and D get new names here while B and C keep theirs, so the picture shows changed and
  // unchanged rows together.
  typed.meNames->setPlainText("A.alt\nB\nC\nD.alt");
  grab(typed, "glyphnames-edit");
  TFormulaForm formula;
  formula.edFormula->setText("A+acutecomb");
  grab(formula, "formula");
}

}  // namespace
}  // namespace vf
