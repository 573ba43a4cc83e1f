// The font test window and the text samples editor: samples from their file
// or built in, free edits that survive to the next test, the size, style and
// reading order remembered, printing through a text document into a PDF
// (read back by poppler), and the editor's list moves with the chosen
// sample following them.
#include <QApplication>
#include <QDBusConnection>
#include <QFontInfo>
#include <QPrinter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/fontdocumentservices.h"
#include "app/fonttestform.h"
#include "app/sampletextform.h"
#include "app/shellprinting.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "project/truetypefontmanager.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/fonttools.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

// Tests play "the next test" by making a second window with NewForm. What passes from one to the
// other goes through the samples file, AppSettings and the stored placement, not through the
// window objects.
class FontTestForm : public ::testing::Test {
protected:
  void SetUp() override {
    fHome = test::MakeScratchFolder("fonttestform");
    test::UseShellHome(fHome);
    fSamplesFile = fHome + "/TextSamples.dat";
    // The settings are shared by the whole process and Finalize writes to them, so each test
    // starts from these values; the wheel test counts on the size 24.
    TAppSettings& s = AppSettings();
    s.PreviewFontSize = 24;
    s.FontTestUnderline = false;
    s.FontTestStrikeThrough = false;
    s.FontTestRightToLeftReadingOrder = false;
  }
  // A window on DejaVu Sans and the scratch samples file.
  std::unique_ptr<TFontTestForm> NewForm() {
    // The fields are filled before Initialize, which loads the samples from that file and puts the
    // font's name to use. Errors are collected in fErrors instead of being shown, so no message
    // box can hold up a test.
    auto form = std::make_unique<TFontTestForm>();
    form->TheFontName = "DejaVu Sans";
    form->fTextSamplesFileName = fSamplesFile;
    form->fShowError = [this](const std::string& aMessage) { fErrors.push_back(aMessage); };
    form->Initialize();
    return form;
  }
  std::string fHome, fSamplesFile;
  std::vector<std::string> fErrors;
};

// The built-in samples by index are Default 0, Lorem Ipsum 1, Pangrams 2, From Any to Zanily 3,
// Greek 4 and Geometric Shapes 5. Other tests here rely on these positions.
TEST_F(FontTestForm, WithoutASamplesFileTheBuiltInSamplesAreShown) {
  const auto form = NewForm();
  EXPECT_EQ(form->cbTextSamples->count(), 6);
  EXPECT_EQ(form->cbTextSamples->currentIndex(), 0);
  EXPECT_EQ(form->cbTextSamples->currentText().toStdString(), "Default");
  EXPECT_TRUE(form->mmFontTest->toPlainText().startsWith("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n"));
  // The cursor stays at the start, so a long sample shows its beginning.
  EXPECT_EQ(form->mmFontTest->textCursor().position(), 0);
  EXPECT_EQ(form->mmFontTest->font().family().toStdString(), "DejaVu Sans");
  EXPECT_EQ(form->mmFontTest->font().pointSize(), 24);
  EXPECT_EQ(form->lblFontColorWarning->text().toStdString(),
            "While this Test Font dialog is open, you can also use your font in other software. The font has a "
            "temporary name: DejaVu Sans");
  // An empty file is no better than none.
  test::WriteFileBytes(fSamplesFile, {});
  // The first window is still open, but this one reads the file afresh in its own Initialize.
  EXPECT_EQ(NewForm()->cbTextSamples->count(), 6);
}

TEST_F(FontTestForm, AFreeEditIsKeptForTheNextTest) {
  {
    const auto form = NewForm();
    // Index 2 is Pangrams. The test sets the box and then calls SampleSelected, which shows the
    // sample's text and makes it the current one.
    form->cbTextSamples->setCurrentIndex(2);
    form->SampleSelected(2);
    EXPECT_EQ(form->mmFontTest->toPlainText().toStdString().rfind("The quick brown fox", 0), 0u);
    EXPECT_EQ(form->TextSamples().ItemIndex(), 2);
    const QString pangrams = form->mmFontTest->toPlainText();
    form->mmFontTest->moveCursor(QTextCursor::End);
    // One typed character is enough to part the text from its sample: the index drops to -1 in the
    // box and in the samples, while the title stays as a hint of where the text came from.
    form->mmFontTest->insertPlainText("!");
    EXPECT_EQ(form->cbTextSamples->currentIndex(), -1);
    EXPECT_EQ(form->TextSamples().ItemIndex(), -1);
    EXPECT_EQ(form->TextSamples().CurrentTitle(), "Pangrams");
    // Typing back the sample's text does not choose it again.
    form->mmFontTest->setPlainText(pangrams);
    EXPECT_EQ(form->TextSamples().ItemIndex(), -1);
    form->mmFontTest->setPlainText("Sphinx of black quartz,\njudge my vow.");
    // Finalize writes the free text and its title to the samples file; the window made below has
    // no other source for them.
    form->Finalize();
  }
  EXPECT_TRUE(fErrors.empty());
  const auto again = NewForm();
  EXPECT_EQ(again->cbTextSamples->currentIndex(), -1);
  // With no index chosen the box has no entry to show, so the kept title appears as its
  // placeholder.
  EXPECT_EQ(again->cbTextSamples->placeholderText().toStdString(), "Pangrams");
  EXPECT_EQ(again->mmFontTest->toPlainText().toStdString(), "Sphinx of black quartz,\njudge my vow.");
  // Choosing a sample shows it and chooses it.
  again->cbTextSamples->setCurrentIndex(4);
  again->SampleSelected(4);
  EXPECT_EQ(again->TextSamples().ItemIndex(), 4);
  EXPECT_EQ(again->TextSamples().CurrentTitle(), "Greek");
}

TEST_F(FontTestForm, TheBoxAddsASampleTitledByItsFirstCharacters) {
  const auto form = NewForm();
  form->mmFontTest->setPlainText("  Hamburgefonstiv\nline two\nthree");
  form->AddToTextSamples();
  // Six built-in samples and the new one; the assertion guards the read of index 6 below.
  ASSERT_EQ(form->cbTextSamples->count(), 7);
  EXPECT_EQ(form->cbTextSamples->currentIndex(), 6);
  const TTextSample& added = form->TextSamples().GetTextSample(6);
  // The first 20 characters are two blanks, the 15 letters of the word, the line break and "li".
  // Trimming takes only the blanks at the ends, so the line break stays inside the title.
  EXPECT_EQ(added.Title, "Hamburgefonstiv\nli");  // 20 characters, then trimmed
  // The text itself is not trimmed: its first line keeps both blanks.
  EXPECT_EQ(added.Text, (std::vector<std::string>{"  Hamburgefonstiv", "line two", "three"}));
  EXPECT_EQ(form->TextSamples().ItemIndex(), 6);
}

TEST_F(FontTestForm, SizeStyleAndReadingOrderAreRemembered) {
  {
    const auto form = NewForm();
    // Ctrl with three notches of the wheel up: 24 becomes 27.
    QWidget* viewport = form->mmFontTest->viewport();
    for (int notch = 0; notch < 3; ++notch) {
      // An angle delta of 120 is one notch of a usual wheel, and each notch with Ctrl adds one
      // point. The event goes to the viewport because that is where a scroll area receives its
      // wheel events.
      QWheelEvent wheel(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &wheel);
    }
    EXPECT_EQ(form->seFontSize->value(), 27);
    EXPECT_EQ(form->mmFontTest->font().pointSize(), 27);
    form->seFontSize->setValue(600);  // the box stops at 512
    EXPECT_EQ(form->seFontSize->value(), 512);
    form->seFontSize->setValue(48);
    // The buttons and the menu item act on the box at once; Finalize is needed only to carry the
    // choices over to the settings.
    form->btnFontTestUnderline->setChecked(true);
    form->btnFontTestStrikeThrough->setChecked(true);
    form->miRightToLeft->setChecked(true);
    EXPECT_TRUE(form->mmFontTest->font().underline());
    EXPECT_TRUE(form->mmFontTest->font().strikeOut());
    EXPECT_EQ(form->mmFontTest->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
    form->Finalize();
  }
  const TAppSettings& s = AppSettings();
  EXPECT_EQ(s.PreviewFontSize, 48);
  EXPECT_TRUE(s.FontTestUnderline);
  EXPECT_TRUE(s.FontTestStrikeThrough);
  EXPECT_TRUE(s.FontTestRightToLeftReadingOrder);
  // Built from the settings alone, this window must start with 48 points, underlined and right to
  // left.
  const auto again = NewForm();
  EXPECT_EQ(again->mmFontTest->font().pointSize(), 48);
  EXPECT_TRUE(again->mmFontTest->font().underline());
  EXPECT_TRUE(again->miRightToLeft->isChecked());
  EXPECT_EQ(again->mmFontTest->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
}

TEST_F(FontTestForm, ThePlacementIsKeptUnderTheTestWindowsKey) {
  std::string stored;
  {
    const auto form = NewForm();
    form->resize(700, 400);
    form->show();
    QTest::qWait(20);
    // Closing with reject is enough to store the placement; Finalize is not called here.
    form->reject();
  }
  ASSERT_TRUE(ReadUserRegistryString(kFontTestPositionKey, "Position", stored));
  // The key is spelled out so that a changed constant fails here: under another key, placements
  // stored earlier would no longer be found.
  EXPECT_EQ(kFontTestPositionKey, std::string("Software\\Quillstone\\Vellumforge\\15.0\\Position\\Test Window"));
  // The stored string holds width and height side by side, so 700 by 400 appears as "700,400"; the
  // position is left unchecked.
  EXPECT_NE(stored.find("700,400"), std::string::npos) << stored;
  const auto again = NewForm();
  again->show();
  QTest::qWait(20);
  EXPECT_EQ(again->size(), QSize(700, 400));
  again->reject();
}

TEST_F(FontTestForm, AColourFontShowsTheWarningInRed) {
  // Built by hand rather than with NewForm, because ShowColorWarning must be set before Initialize
  // chooses the warning's text and colour.
  TFontTestForm form;
  form.TheFontName = "DejaVu Sans";
  form.fTextSamplesFileName = fSamplesFile;
  form.ShowColorWarning = true;
  form.Initialize();
  EXPECT_EQ(form.lblFontColorWarning->text().toStdString().rfind("Unfortunately this test dialog does not support", 0),
            0u);
  EXPECT_NE(form.lblFontColorWarning->styleSheet().indexOf("red"), -1);
}

TEST_F(FontTestForm, ASampleTooLongForTheFileIsNotSavedAndSaysSo) {
  // The file has known contents beforehand, so the last check can tell a refused save from one
  // that emptied or rewrote it.
  test::WriteFileText(fSamplesFile, "keep");
  const auto form = NewForm();
  form->mmFontTest->setPlainText(QString(40000, QLatin1Char('x')));
  form->Finalize();
  ASSERT_EQ(fErrors.size(), 1u);
  // The count in the message is two above the 40000 characters set, just as the editor reports
  // 33002 for 33000.
  EXPECT_NE(fErrors[0].find("The current text has 40002 characters"), std::string::npos) << fErrors[0];
  // The length must be checked before the file is opened for writing, or the old samples would be
  // lost with the refused ones.
  EXPECT_EQ(test::ReadFileText(fSamplesFile), "keep");
}

TEST_F(FontTestForm, PrintingSetsTheTextInTheBoxsFont) {
  const std::string pdf = fHome + "/test.pdf";
  // A reference to the shell's shared printer, the one Print uses; the format and file name set
  // here send the output to the PDF.
  QPrinter& printer = ShellPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  const auto form = NewForm();
  form->mmFontTest->setPlainText("Sphinx of black quartz\njudge my vow");
  bool asked = false;
  // The assignment also yields the value returned: it notes that the question was put and answers
  // yes.
  form->fConfirmPrint = [&](QPrinter&) { return asked = true; };
  form->Print();
  EXPECT_TRUE(asked);
  const test::TProcessResult text = test::PdfToText(pdf);
  ASSERT_EQ(text.ExitCode, 0) << text.Errors;
  // Each line is searched for on its own, so the way the reader breaks or spaces the page does not
  // matter.
  EXPECT_NE(text.Output.find("Sphinx of black quartz"), std::string::npos) << text.Output;
  EXPECT_NE(text.Output.find("judge my vow"), std::string::npos) << text.Output;
  const test::TProcessResult info = test::RunProcess({"/usr/bin/pdfinfo", pdf});
  EXPECT_NE(info.Output.find("Vellumforge -- Testing font"), std::string::npos) << info.Output;
  const test::TProcessResult fonts = test::RunProcess({"/usr/bin/pdffonts", pdf});
  EXPECT_NE(fonts.Output.find("DejaVuSans"), std::string::npos) << fonts.Output;
  // Declined, nothing is printed.
  std::filesystem::remove(pdf);
  form->fConfirmPrint = [](QPrinter&) { return false; };
  form->Print();
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(FontTestForm, EditedSamplesComeBackOnOkOnly) {
  const auto form = NewForm();
  // Stands in for the editor: it changes the samples it is given, and its return value says
  // whether OK was pressed. Deleting Default moves Pangrams from 2 to 1, so index 1 chooses it.
  form->fEditTextSamples = [](TTextSamples& aSamples) {
    aSamples.Delete(0);
    aSamples.SetItemIndex(1);
    return true;
  };
  form->EditTextSamples();
  EXPECT_EQ(form->cbTextSamples->count(), 5);
  EXPECT_EQ(form->cbTextSamples->currentText().toStdString(), "Pangrams");
  EXPECT_EQ(form->mmFontTest->toPlainText().toStdString().rfind("The quick brown fox", 0), 0u);
  // Cancelled after clearing everything, yet five samples remain: the callback works on a copy
  // that the window takes over only when it returns true.
  form->fEditTextSamples = [](TTextSamples& aSamples) {
    aSamples.Clear();
    return false;
  };
  form->EditTextSamples();
  EXPECT_EQ(form->cbTextSamples->count(), 5);
}

// --- the editor

class SampleTextEditor : public ::testing::Test {
protected:
  // Two positions matter in these tests: ItemIndex is the sample chosen in the test window, here
  // Pangrams at 2, and SelectedIndex is the row being edited, which starts at 0. The samples and
  // the choice are set before Initialize, which fills the list from them.
  void SetUp() override {
    test::EnsureShellApplication();
    fForm = std::make_unique<TSampleTextForm>();
    fForm->TheTextSamples.RebuildTextSamples();
    fForm->TheTextSamples.SetItemIndex(2);
    fForm->Initialize();
  }
  // Clears first so that exactly one row is selected. The row must exist, since topLevelItem
  // returns null outside the list.
  void Select(int aRow) {
    fForm->vtTextSamples->clearSelection();
    fForm->vtTextSamples->topLevelItem(aRow)->setSelected(true);
  }
  // Read from the samples and not from the list widget, so it shows the order that would be saved.
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (int32_t i = 0; i < fForm->TheTextSamples.Count(); ++i) titles.push_back(fForm->TheTextSamples.GetTextSample(i).Title);
    return titles;
  }
  std::unique_ptr<TSampleTextForm> fForm;
};

TEST_F(SampleTextEditor, TheMoveButtonsFollowTheSelection) {
  // Row 0 is selected although sample 2 is the chosen one; the buttons go by the row.
  EXPECT_EQ(fForm->vtTextSamples->SelectedIndex(), 0);
  EXPECT_FALSE(fForm->btnMoveUp->isEnabled());
  EXPECT_TRUE(fForm->btnMoveDown->isEnabled());
  EXPECT_EQ(fForm->edTextSampleTitle->text().toStdString(), "Default");
  Select(5);
  EXPECT_TRUE(fForm->btnMoveUp->isEnabled());
  EXPECT_FALSE(fForm->btnMoveDown->isEnabled());
  // With no row selected there is nothing to edit, so the fields are disabled or emptied and
  // Delete is off.
  fForm->vtTextSamples->clearSelection();
  EXPECT_FALSE(fForm->btnDelete->isEnabled());
  EXPECT_FALSE(fForm->edTextSampleTitle->isEnabled());
  EXPECT_TRUE(fForm->mmTextSample->toPlainText().isEmpty());
}

TEST_F(SampleTextEditor, TheChosenSampleFollowsTheMoves) {
  // The chosen one (Pangrams, 2) down by one: still chosen, at 3.
  Select(2);
  fForm->btnMoveDown->click();
  EXPECT_EQ(fForm->TheTextSamples.ItemIndex(), 3);
  EXPECT_EQ(fForm->TheTextSamples.GetTextSample(3).Title, "Pangrams");
  EXPECT_EQ(fForm->vtTextSamples->topLevelItem(3)->text(0).toStdString(), "Pangrams");
  EXPECT_EQ(fForm->vtTextSamples->SelectedIndex(), 3);
  // The one above it (Lorem Ipsum, 1) moved below it: the chosen index drops.
  Select(1);
  // The selection moves along with the row, so three clicks carry Lorem Ipsum from 1 to 4. The
  // second click passes Pangrams and lowers its index from 3 to 2; the other two leave it alone.
  fForm->btnMoveDown->click();
  fForm->btnMoveDown->click();
  fForm->btnMoveDown->click();
  EXPECT_EQ(fForm->TheTextSamples.ItemIndex(), 2);
  EXPECT_EQ(fForm->TheTextSamples.GetTextSample(2).Title, "Pangrams");
  // And back above it: it rises again.
  fForm->btnMoveUp->click();
  fForm->btnMoveUp->click();
  fForm->btnMoveUp->click();
  EXPECT_EQ(fForm->TheTextSamples.ItemIndex(), 3);
  // The three moves up undid the three down, so only the very first move remains: Pangrams and
  // From Any to Zanily have changed places.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Default", "Lorem Ipsum", "From Any to Zanily", "Pangrams", "Greek",
                                                "Geometric Shapes"}));
  EXPECT_EQ(fForm->TheTextSamples.CurrentTitle(), "Pangrams");
}

TEST_F(SampleTextEditor, DeletingTheChosenSampleKeepsItsTextAsAFreeEdit) {
  Select(0);
  fForm->btnDelete->click();  // below the chosen one
  // Deleting row 0 shifts the chosen sample from 2 to 1; it is still Pangrams, which the next
  // selection picks.
  EXPECT_EQ(fForm->TheTextSamples.ItemIndex(), 1);
  Select(1);
  fForm->btnDelete->click();
  EXPECT_EQ(fForm->TheTextSamples.ItemIndex(), -1);
  // The chosen sample is gone, so no index is left, but its five lines live on as the current
  // text. The star marks a title that no longer belongs to a sample in the list.
  EXPECT_EQ(fForm->TheTextSamples.CurrentTitle(), "Pangrams*");
  EXPECT_EQ(fForm->TheTextSamples.CurrentText().size(), 5u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Lorem Ipsum", "From Any to Zanily", "Greek", "Geometric Shapes"}));
  // The next row is selected.
  EXPECT_EQ(fForm->vtTextSamples->SelectedIndex(), 1);
  EXPECT_EQ(fForm->edTextSampleTitle->text().toStdString(), "From Any to Zanily");
}

TEST_F(SampleTextEditor, EditsChangeTheSampleAndTheChosenOnesText) {
  fForm->btnAdd->click();
  EXPECT_EQ(fForm->TheTextSamples.Count(), 7);
  // A new sample goes to the end and is selected, ready for its title to be typed; the chosen
  // sample stays at 2.
  EXPECT_EQ(fForm->vtTextSamples->SelectedIndex(), 6);
  EXPECT_EQ(fForm->edTextSampleTitle->text().toStdString(), "New sample text");
  QTest::keyClicks(fForm->edTextSampleTitle, "!");
  EXPECT_EQ(fForm->TheTextSamples.GetTextSample(6).Title, "New sample text!");
  EXPECT_EQ(fForm->vtTextSamples->topLevelItem(6)->text(0).toStdString(), "New sample text!");
  EXPECT_EQ(fForm->TheTextSamples.CurrentTitle(), "Pangrams");  // the title edit leaves it
  // Row 2 is the chosen sample, so its edit also reaches the current text. Row 3 further down is
  // not, and its edit must leave the current text as it was.
  Select(2);
  fForm->mmTextSample->setPlainText("one\ntwo");
  EXPECT_EQ(fForm->TheTextSamples.GetTextSample(2).Text, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(fForm->TheTextSamples.CurrentText(), (std::vector<std::string>{"one", "two"}));
  Select(3);
  fForm->mmTextSample->setPlainText("three");
  EXPECT_EQ(fForm->TheTextSamples.CurrentText(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(SampleTextEditor, TextFilesAreLoadedAndSavedAsUtf16) {
  const std::string folder = test::MakeScratchFolder("sampletexts");
  // UTF-8 input with both kinds of line end. The break at the very end closes the second line and
  // does not add an empty third.
  test::WriteFileText(folder + "/in.txt", "caf\xC3\xA9\r\nline\n");
  std::string startedIn;
  // The callbacks take the place of the file dialogs: they return true for a chosen file and hand
  // its name back through the last parameter.
  fForm->fChooseOpenFile = [&](const std::string&, const std::string& aFolder, std::string& aFileName) {
    startedIn = aFolder;
    aFileName = folder + "/in.txt";
    return true;
  };
  fForm->fChooseSaveFile = [&](const std::string& aFilter, const std::string& aFolder, std::string& aFileName) {
    EXPECT_EQ(aFilter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    startedIn = aFolder;
    aFileName = folder + "/out.txt";
    return true;
  };
  Select(1);
  fForm->btnLoad->click();
  EXPECT_EQ(fForm->TheTextSamples.GetTextSample(1).Text, (std::vector<std::string>{"caf\u00E9", "line"}));
  fForm->btnSave->click();
  // Both callbacks note the folder they are offered and the save came last, so this shows that
  // saving starts in the folder of the file just loaded.
  EXPECT_EQ(startedIn, folder);
  // A file that cannot be read is reported and changes nothing.
  std::vector<std::string> shown;
  fForm->fShowError = [&](const std::string& aMessage) { shown.push_back(aMessage); };
  fForm->fChooseOpenFile = [&](const std::string&, const std::string&, std::string& aFileName) {
    aFileName = folder + "/missing.txt";
    return true;
  };
  fForm->btnLoad->click();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(fForm->TheTextSamples.GetTextSample(1).Text, (std::vector<std::string>{"caf\u00E9", "line"}));
  // FF FE is the byte order mark of little-endian UTF-16, so each character here takes two bytes,
  // low byte first: E9 00 for the accented letter. The last line also ends with CR LF. The failed
  // load above wrote nothing here.
  EXPECT_EQ(test::ReadFileBytes(folder + "/out.txt"),
            (std::vector<uint8_t>{0xFF, 0xFE, 'c', 0, 'a', 0, 'f', 0, 0xE9, 0, '\r', 0, '\n', 0, 'l', 0, 'i', 0, 'n', 0,
                                  'e', 0, '\r', 0, '\n', 0}));
}

TEST_F(SampleTextEditor, OkIsRefusedForASampleTooLongForTheFile) {
  std::vector<std::string> shown;
  fForm->fShowError = [&](const std::string& aMessage) { shown.push_back(aMessage); };
  // Row 3 is not the chosen sample, so OK has to check the whole list and not just the current
  // text.
  Select(3);
  fForm->mmTextSample->setPlainText(QString(33000, QLatin1Char('y')));
  fForm->btnOK->click();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("The text sample \"From Any to Zanily\" has 33002 characters"), std::string::npos) << shown[0];
  // The refusal leaves the dialog's result unset, so the same window can be corrected and accepted
  // below.
  EXPECT_NE(fForm->result(), QDialog::Accepted);
  fForm->mmTextSample->setPlainText("short");
  fForm->btnOK->click();
  EXPECT_EQ(fForm->result(), QDialog::Accepted);
}

// The window with a font installed for the test, through the controller's
// test command, and the editor, for a look.
TEST(FontTestWindow, GrabsOfTheTestWindowAndTheEditor) {
  test::EnsureShellApplication();
  bool skip = false;
  const std::string look = test::GrabLookOrRunChildren(skip);
  if (skip) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the windows";
  if (look.empty()) return;
  const std::string home = test::MakeScratchFolder("fonttest-grab");
  test::UseShellHome(home);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  InstallFontDocumentServices(nullptr);
  // Only the window is replaced; installing and removing the font stay with TShellFontTools. The
  // grabs are made inside ShowFontTestForm because the font is there only until that call returns.
  class TGrabbingTools : public TShellFontTools {
  public:
    void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool aColour) override {
      TFontTestForm form;
      form.TheFontName = aFontName;
      form.setWindowTitle(QString::fromStdString(aCaption));
      form.ShowColorWarning = aColour;
      form.Initialize();
      form.cbTextSamples->setCurrentIndex(2);
      form.SampleSelected(2);
      form.resize(820, 420);
      form.show();
      // Shown without a modal loop, so the call returns without a user; the wait gives the window
      // time to be laid out and painted.
      QTest::qWait(100);
      // QFontInfo names the font really in use, while QFont would just repeat the family asked
      // for, even if another had been substituted.
      fFamily = QFontInfo(form.mmFontTest->font()).family().toStdString();
      test::GrabForLook(form, QString::fromStdString("fonttest-" + fLook));
      form.hide();
      TSampleTextForm editor;
      editor.TheTextSamples.Assign(form.TextSamples());
      editor.Initialize();
      editor.PrepareScreenshot();
      test::GrabShownForLook(editor, "sampletexts", fLook);
    }
    std::string fLook, fFamily;
  };
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(test::SystemFont("truetype/dejavu/DejaVuSerif.ttf"), status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  auto tools = std::make_unique<TGrabbingTools>();
  // Taken before the move, as SetFontTools becomes the owner. The reference is good until
  // SetFontTools(nullptr) below, so the family is compared before that call.
  TGrabbingTools& grabbing = *tools;
  grabbing.fLook = look;
  SetFontTools(std::move(tools));
  status = manager.TestFontDesktop();
  EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
  // The box shows the installed test font itself, not a stand-in.
  EXPECT_EQ(grabbing.fFamily, manager.LastTestFontName());
  SetFontTools(nullptr);
  RemoveFontDocumentServices();
}

}  // namespace
}  // namespace vf
