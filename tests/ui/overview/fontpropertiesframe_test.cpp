// The font properties frame on DejaVu Sans: an edit left or confirmed makes
// one undo step, an unchanged one none; the version, embedding and date
// fields convert as a type designer expects (dates judged by Python's
// datetime); unreadable numbers send nothing; link buttons open only web
// and mail addresses; the localized-name dialog round-trips its list and
// refuses bad files. The edited font, exported, is judged by fontTools and
// the sanitizer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "fontdata/namingrules.h"
#include "foundation/appsettings.h"
#include "foundation/ui/weblinks.h"
#include "ui/overview/codepagerangeform.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/tag.h"
#include "fontpropertiespeer.h"
#include "overviewharness.h"
#include "project/fontactions.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "ui/overview/fontpropertiesframe.h"
#include "ui/overview/fontpropertyvalues.h"
#include "ui/overview/localizededitform.h"

namespace vf {
namespace {

using P = TUniversalFontProperty;

// Tests compare this count before and after an edit, so steps already on the list do not matter.
// The cast to int lets it be compared with the int counts the tests keep.
int PropertiesUndoCount(TTrueTypeFontManager& aManager) {
  return static_cast<int>(aManager.UndoRedoRepeat().UndoList().Count());
}

// Joins a real manager to the frame under test: Commit carries a field's value from the frame to
// the manager and back into the fields. The manager is declared before the frame, so the frame,
// which was given its address, is destroyed first.
struct TPropertiesFrameFixture : ::testing::Test {
  void SetUp() override {
    test::OverviewHarnessApplication();
    const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    // A fatal failure in SetUp keeps the test body from running, so no test meets a null fFrame.
    ASSERT_FALSE(path.empty()) << "DejaVu Sans is not installed";
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(path);
    fFrame = std::make_unique<TFontPropertiesFrame>(nullptr);
    fFrame->resize(420, 900);
    fFrame->Initialize();
    fFrame->SetFontManager(&fManager);
    // Messages and links are recorded instead of shown or opened. Both hooks capture the fixture,
    // which owns the frame and so outlives it.
    fFrame->OnMessage = [this](const QString& aText, bool) { fMessages.push_back(aText); };
    fFrame->OnOpenUrl = [this](const QUrl& aUrl) { fOpened.push_back(aUrl); };
  }
  // Types aText into aEdit as a user would and leaves it.
  bool Leave(QLineEdit* aEdit, const QString& aText) {
    aEdit->setText(aText);
    // QLineEdit::setText clears the modified mark, so it has to be set after the text; without it
    // the field would look untouched.
    aEdit->setModified(true);
    return Commit(aEdit);
  }
  // False means the frame had nothing to send; the manager and the refresh are then skipped, so a
  // wrong text and its error hint stay in place for the test to look at. True says only that data
  // was sent, not that an undo step was made.
  bool Commit(QWidget* aControl) {
    TChangedFontData data;
    if (!fFrame->DetermineChangedFontData(aControl, data)) return false;
    fManager.ActionFontPropertyChange(data);
    // The refresh writes the stored value back into the fields, so later checks see the stored
    // form and not the typed one, such as 005 after typing 5.
    fFrame->RefreshAll(2);
    return true;
  }
  // Gives the live metrics, not a copy. A test writing through it goes past
  // ActionFontPropertyChange, so it has to call RefreshAll before it reads the fields.
  TGlobalMetrics& Metrics() { return fManager.FontContainer().GlobalMetrics(); }

  TTrueTypeFontManager fManager;
  std::unique_ptr<TFontPropertiesFrame> fFrame;
  std::vector<QString> fMessages;
  std::vector<QUrl> fOpened;
};

TEST_F(TPropertiesFrameFixture, AnEditMakesOneUndoStepAndAnUnchangedOneNone) {
  // No refresh has run yet: setting the manager in SetUp must already have filled the fields.
  EXPECT_EQ(fFrame->edFontPreferredFamily->text().toStdString(), Metrics().fFontName.GetDefaultName());
  const int before = PropertiesUndoCount(fManager);
  // Left without typing: nothing; typed the same text: no step.
  EXPECT_FALSE(Commit(fFrame->edFontPreferredFamily));
  // The result is ignored on purpose; whether data was sent is open here, and only the undo count
  // is judged.
  Leave(fFrame->edFontPreferredFamily, fFrame->edFontPreferredFamily->text());
  EXPECT_EQ(PropertiesUndoCount(fManager), before);
  Leave(fFrame->edFontPreferredFamily, QStringLiteral("Vellum Sans"));
  EXPECT_EQ(PropertiesUndoCount(fManager), before + 1);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set Font Name");
  EXPECT_EQ(Metrics().fFontName.GetDefaultName(), "Vellum Sans");
  EXPECT_EQ(fFrame->edFontPreferredFamily->text(), QStringLiteral("Vellum Sans"));
}

TEST_F(TPropertiesFrameFixture, RevisionEmbeddingAndUnreadableNumbers) {
  fFrame->edFontRevisionMajor->setText(QStringLiteral("1"));
  // The major number was set without the modified mark and is not left itself. Leaving the minor
  // field must still store both, since the two texts form one revision.
  ASSERT_TRUE(Leave(fFrame->edFontRevisionMinor, QStringLiteral("5")));
  EXPECT_EQ(Metrics().fFontRevision.Major, 1);
  EXPECT_EQ(Metrics().fFontRevision.Minor, 328);  // 5 x 65.536, rounded
  EXPECT_EQ(fFrame->edFontRevisionMajor->text(), QStringLiteral("1"));
  // Shown as thousandths: 328 / 65.536 is 5.005, cut to 5 and padded to three digits. Without the
  // zeros the revision 1.005 would read as 1.5.
  EXPECT_EQ(fFrame->edFontRevisionMinor->text(), QStringLiteral("005"));
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set Font Revision");
  // A minor number of 1000 stores fraction 0.
  ASSERT_TRUE(Leave(fFrame->edFontRevisionMinor, QStringLiteral("1000")));
  // 1000 x 65.536 is 65536, whose low 16 bits are 0.
  EXPECT_EQ(Metrics().fFontRevision.Minor, 0);

  fFrame->cbFontEmbedding->setCurrentText(QStringLiteral("Editable (read-write)"));
  fFrame->cbFontEmbeddingNoSubsetting->setChecked(true);
  fFrame->cbFontEmbeddingBitmapOnly->setChecked(true);
  // Leaving the box sends the two check boxes with it, as all three make one fsType value.
  ASSERT_TRUE(Commit(fFrame->cbFontEmbedding));
  // 0x0008 for editable, 0x0100 for no subsetting and 0x0200 for bitmaps only add up to 0x0308.
  EXPECT_EQ(Metrics().fFontEmbedding, 0x0308);
  Metrics().fFontEmbedding = 0x000A;  // bits 1 and 3
  fFrame->RefreshAll(2);
  // With the restricted bit (0x0002) and the editable bit (0x0008) both set, the box shows the
  // more permissive of the two.
  EXPECT_EQ(fFrame->cbFontEmbedding->currentText(), QStringLiteral("Editable (read-write)"));

  // Unreadable or out-of-range numbers send nothing, keep the value and say so.
  const int upm = Metrics().fUnitsPerEm;
  const int steps = PropertiesUndoCount(fManager);
  // The digits in front do not count: a number followed by letters is refused whole, not read as
  // 12.
  EXPECT_FALSE(Leave(fFrame->edFontUnitsPerEm, QStringLiteral("12abc")));
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edFontUnitsPerEm).isEmpty());
  // The major number is the signed 16-bit half of a 16.16 value, so 32767 is its limit.
  EXPECT_FALSE(Leave(fFrame->edFontRevisionMajor, QStringLiteral("40000")));
  EXPECT_FALSE(fFrame->ErrorHint(fFrame->edFontRevisionMajor).isEmpty());
  EXPECT_EQ(Metrics().fUnitsPerEm, upm);
  EXPECT_EQ(PropertiesUndoCount(fManager), steps);
  ASSERT_TRUE(Leave(fFrame->edFontUnitsPerEm, QStringLiteral("1000")));
  EXPECT_EQ(Metrics().fUnitsPerEm, 1000);
  // A readable entry also takes away the hint left by the refused one.
  EXPECT_TRUE(fFrame->ErrorHint(fFrame->edFontUnitsPerEm).isEmpty());
}

TEST(FontPropertyValues, TypedNumbersAndLinks) {
  // Blanks around the word and its case do not matter; inf and -inf stand for the two ends of the
  // fixed range.
  EXPECT_TRUE(ReadFixedText(QStringLiteral(" inf "))->IsMax());
  EXPECT_TRUE(ReadFixedText(QStringLiteral("-Inf"))->IsMin());
  EXPECT_FALSE(ReadFixedText(QStringLiteral("12x")));
  EXPECT_FALSE(ReadFixedText(QStringLiteral("40000")));
  // The slope is run over rise: atan(1/5) is 11.3099 degrees, negative because a font's italic
  // angle counts counter-clockwise from the vertical.
  EXPECT_NEAR(ReadSlopeText(QStringLiteral("1/5")).value(), -11.3099, 1e-4);
  // A rise of zero is a case of its own: the result is exactly 90 and no division by zero is
  // reported as unreadable.
  EXPECT_EQ(ReadSlopeText(QStringLiteral("3/0")).value(), 90.0);
  EXPECT_EQ(ReadSlopeText(QStringLiteral("0/7")).value(), 0.0);
  EXPECT_FALSE(ReadSlopeText(QStringLiteral("steep")));
  // The first argument is the place in the embedding box, not the bit: 1 gives 0x0008, and the two
  // flags add 0x0100 and 0x0200.
  EXPECT_EQ(FsTypeOfEmbedding(1, true, true), 0x0308);
  // Place 3 gives 2, the restricted bit, so the places run opposite to the bit values.
  EXPECT_EQ(FsTypeOfEmbedding(3, false, false), 2);

  const std::map<std::string, bool> links = {
      {"  https://example.org/fonts  ", true}, {"http://example.org", true}, {"mailto:type@example.org", true},
      {"file:///etc/passwd", false},           {"javascript:alert(1)", false}, {"/usr/bin/xterm", false},
      {"https://", false},                     {"example.org", false},         {"mailto:", false},
      {"ftp://example.org", false},            {"", false}};
  for (const auto& [text, safe] : links) EXPECT_EQ(SafeLinkUrl(QString::fromStdString(text)).has_value(), safe) << text;
}

TEST_F(TPropertiesFrameFixture, LinkButtonsOpenOnlyWebAndMailAddresses) {
  // The text is set but never committed, so the button has to work from what the field shows and
  // not from the stored name.
  fFrame->edFontVendorLink->setText(QStringLiteral(" https://example.org/vendor "));
  fFrame->btnFontVendorLinkOpen->click();
  ASSERT_EQ(fOpened.size(), 1u);
  EXPECT_EQ(fOpened[0].toString(), QStringLiteral("https://example.org/vendor"));
  fFrame->edFontVendorLink->setText(QStringLiteral("file:///etc/passwd"));
  fFrame->btnFontVendorLinkOpen->click();
  // The count stays at 1 because the file address was refused, and the refusal gives exactly one
  // message.
  EXPECT_EQ(fOpened.size(), 1u);
  EXPECT_EQ(fMessages.size(), 1u);
}

TEST_F(TPropertiesFrameFixture, ALongUrlShowsCutAndStaysStoredWhenUntouched) {
  // 20 characters of address and 1100 letters make 1120, which is 96 more than the field shows.
  const std::string longUrl = "https://example.org/" + std::string(1100, 'a');
  Metrics().fNameVendorURL.SetDefaultName(longUrl);
  fFrame->RefreshAll(2);
  EXPECT_EQ(fFrame->edFontVendorLink->text().size(), 1024);
  // The field holds only the cut text. Were it sent without the modified mark, merely leaving the
  // field would shorten the stored address.
  EXPECT_FALSE(Commit(fFrame->edFontVendorLink));
  EXPECT_EQ(Metrics().fNameVendorURL.GetDefaultName(), longUrl);
}

TEST_F(TPropertiesFrameFixture, DatesAreLocalTimeAsPythonReadsThem) {
  // The pointer from getenv may no longer be valid once setenv runs, so the text is copied first;
  // afterwards the pointer only tells whether TZ was set at all.
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  // The time zone belongs to the whole process, and tzset makes the C library take up the new
  // value. A fixed zone with summer time keeps the cases the same on every machine.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // The cases avoid the hour that is skipped on 31 March and the one that comes twice on 27
  // October, where a local time has no single answer; 03:00:01 is just past the repeated hour.
  struct TDateCase {
    int Y, M, D, H, Mi, S;
  };
  // Either side of the spring and autumn changes of 2024.
  for (const TDateCase& c : {TDateCase{2024, 3, 30, 12, 0, 0}, TDateCase{2024, 3, 31, 4, 30, 15},
                             TDateCase{2024, 10, 26, 23, 59, 59}, TDateCase{2024, 10, 27, 3, 0, 1}}) {
    const test::TProcessResult r = test::RunProcess(
        {test::DebianPython(), test::FixturePath("fontproperties_peer.py"), "seconds", std::to_string(c.Y),
         std::to_string(c.M), std::to_string(c.D), std::to_string(c.H), std::to_string(c.Mi), std::to_string(c.S)});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    fFrame->dtFontCreatedDate->setDate(QDate(c.Y, c.M, c.D));
    fFrame->dtFontCreatedTime->setTime(QTime(c.H, c.Mi, c.S));
    // Only the time field is left, yet the date set beside it must go along, as both make one
    // stored number of seconds.
    ASSERT_TRUE(Commit(fFrame->dtFontCreatedTime));
    EXPECT_EQ(Metrics().fCreated, std::stoll(r.Output)) << c.M << "-" << c.D;
    // Commit has refreshed the fields, so this checks the way back from seconds to local date and
    // time.
    EXPECT_EQ(fFrame->dtFontCreatedDate->date(), QDate(c.Y, c.M, c.D));
    EXPECT_EQ(fFrame->dtFontCreatedTime->time(), QTime(c.H, c.Mi, c.S));
  }
  // An unset TZ is not the same as an empty one, so it is removed again rather than set to an
  // empty text.
  if (saved)
    setenv("TZ", old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(TPropertiesFrameFixture, LocalizedNamesRoundTripAndExportInTheirLanguages) {
  int shown = 0;
  // Takes the place of running the dialog: the hook gets the finished form, works its controls,
  // and its result stands for OK or Cancel.
  fFrame->OnExecuteDialog = [&](QDialog& aDialog) {
    // A cast to a reference throws if the frame opens another kind of dialog, so the test fails
    // instead of going on.
    auto& aForm = dynamic_cast<TLocalizedEditForm&>(aDialog);
    ++shown;
    EXPECT_EQ(aForm.windowTitle(), QStringLiteral("Font Designer"));
    // The new row is added at the end and becomes the selected one; the language and content set
    // next go into it.
    aForm.AddEntry();
    aForm.cbLanguageID->setEditText(QStringLiteral("1031"));
    aForm.edContent->setText(QStringLiteral("Gestalterin"));
    EXPECT_EQ(aForm.vstLocalizedNames->topLevelItem(aForm.SingleNameList().Count() - 1)->text(0).isEmpty(), false);
    return true;
  };
  fFrame->EditLocalizedNames(P::ufpFontDesigner);
  ASSERT_EQ(shown, 1);
  EXPECT_EQ(Metrics().fNameDesigner.NameByLanguage(1031), "Gestalterin");
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set Font Designer");
  fFrame->RefreshAll(2);
  EXPECT_EQ(fFrame->NameButton(P::ufpFontDesigner)->text(), QStringLiteral("+1"));
  // OK without a change sends nothing.
  const int steps = PropertiesUndoCount(fManager);
  // Returning true without touching the form plays an OK on an unchanged list.
  fFrame->OnExecuteDialog = [](QDialog&) { return true; };
  fFrame->EditLocalizedNames(P::ufpFontDesigner);
  EXPECT_EQ(PropertiesUndoCount(fManager), steps);

  fFrame->edFontRevisionMajor->setText(QStringLiteral("3"));
  // 7 x 65.536 is 458.75, stored as 459; the peer must read this back as 3.007.
  Leave(fFrame->edFontRevisionMinor, QStringLiteral("7"));
  // Place 2 stands for fsType 4; with 256 for no subsetting the export has to show 260.
  fFrame->cbFontEmbedding->setCurrentIndex(2);
  fFrame->cbFontEmbeddingNoSubsetting->setChecked(true);
  Commit(fFrame->cbFontEmbeddingNoSubsetting);
  fFrame->cbFontVendorID->setEditText(QStringLiteral("VLMF"));
  Commit(fFrame->cbFontVendorID);
  Leave(fFrame->edFontVendorLink, QStringLiteral("https://example.org/vellum"));
  Metrics().fCodePageRange1 = 1;
  // The top bit of the second word is the one a signed 32-bit number would turn negative; the peer
  // must print 2147483648.
  Metrics().fCodePageRange2 = 0x80000000u;

  const test::TScratch scratch("fontproperties_export");
  const test::TFontPropertiesPeerLines peer =
      test::ExportAndReadFontProperties(fManager.FontContainer(), TExportVar::evSingleInstance, "dump", scratch);
  EXPECT_TRUE(peer.Has("revision 3.007")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("fsType 260")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("vendor VLMF")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("coderanges 1 2147483648")) << peer.fOutput;
  // Name 9 is the designer and 11 the vendor URL; 1031 is German and 1033 US English, so the added
  // name must come out under its own language.
  EXPECT_TRUE(peer.Has("name 9 1031 Gestalterin")) << peer.fOutput;
  EXPECT_TRUE(peer.Has("name 11 1033 https://example.org/vellum")) << peer.fOutput;
}

struct TLocalizedFormFixture : ::testing::Test {
  void SetUp() override {
    test::OverviewHarnessApplication();
    fSavedMessage = TLocalizedEditForm::ShowMessage;
    // ShowMessage is shared by all forms of this type. The recorder captures the fixture, so
    // TearDown must put the saved function back before the fixture is gone.
    TLocalizedEditForm::ShowMessage = [this](QWidget*, const QString& aText) { fFormMessages.push_back(aText); };
  }
  void TearDown() override { TLocalizedEditForm::ShowMessage = fSavedMessage; }
  std::function<void(QWidget*, const QString&)> fSavedMessage;
  std::vector<QString> fFormMessages;
};

TEST_F(TLocalizedFormFixture, SelectsEnglishRefusesRowsWithoutLanguageAndBadFiles) {
  TLocalizedEditForm form;
  // Has to be set before Initialize; the content is then edited in mmContent, where line breaks
  // are possible, and not in edContent.
  form.SingleLine = false;
  // German comes first, so the selection of row 1 below shows that English was looked for and not
  // simply the first row taken.
  form.SingleNameList().AddName(1031, "Lizenz");
  form.SingleNameList().AddName(1033, "License");
  form.Initialize();
  ASSERT_EQ(form.vstLocalizedNames->selectedItems().size(), 1);
  EXPECT_EQ(form.vstLocalizedNames->indexOfTopLevelItem(form.vstLocalizedNames->selectedItems()[0]), 1);
  EXPECT_EQ(form.mmContent->toPlainText(), QStringLiteral("License"));
  EXPECT_FALSE(form.btnFixLineBreaks->isEnabled());
  form.mmContent->setPlainText(QStringLiteral("Line one\nLine two"));
  // Changing the text writes straight into the selected entry; no separate step stores it.
  EXPECT_EQ(form.SingleNameList().Get(1).Value, "Line one\nLine two");

  const test::TScratch scratch("localized_form_files");
  QString error;
  const QString good = QString::fromStdString(scratch.fPath + "/good.txt");
  form.mmContent->setPlainText(QStringLiteral("Lizenz \u00fcber Schrift"));
  ASSERT_TRUE(form.SaveContentToFile(good, error)) << error.toStdString();
  // The file holds plain UTF-8 without a byte order mark. The literal is split because the b after
  // \xbc is a hexadecimal digit and would become part of the escape.
  EXPECT_EQ(test::ReadFileText(good.toStdString()), "Lizenz \xc3\xbc" "ber Schrift");
  // Another text in between, so the check after loading cannot pass on what was there before.
  form.mmContent->setPlainText(QStringLiteral("changed"));
  ASSERT_TRUE(form.LoadContentFromFile(good, error));
  EXPECT_EQ(form.mmContent->toPlainText(), QStringLiteral("Lizenz \u00fcber Schrift"));

  const std::string latin1 = scratch.fPath + "/latin1.txt", big = scratch.fPath + "/big.txt";
  // A lone 0xfc byte cannot occur in UTF-8, so the file must be refused and not loaded with a
  // replaced character.
  test::WriteFileText(latin1, "Lizenz \xfc" "ber");
  // One byte more than 1 MiB, the smallest size beyond that limit.
  test::WriteFileText(big, std::string(1024 * 1024 + 1, 'a'));
  for (const std::string& bad : {latin1, big, scratch.fPath + "/missing.txt"}) {
    error.clear();
    EXPECT_FALSE(form.LoadContentFromFile(QString::fromStdString(bad), error)) << bad;
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(form.mmContent->toPlainText(), QStringLiteral("Lizenz \u00fcber Schrift"));
  }

  form.AddEntry();
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  ASSERT_EQ(fFormMessages.size(), 1u);
  // Rows are counted from 1 for the user: the entry without a language has index 2. The message
  // matters here, as Rejected is also the result of a dialog that was never closed.
  EXPECT_TRUE(fFormMessages[0].contains(QStringLiteral("Row 3"))) << fFormMessages[0].toStdString();
  form.cbLanguageID->setEditText(QStringLiteral("no number"));
  // An unreadable language is kept as -1 and shown as an empty cell, the state for which accept
  // refuses the row.
  EXPECT_EQ(form.SingleNameList().Get(2).Language, -1);
  EXPECT_TRUE(form.vstLocalizedNames->topLevelItem(2)->text(0).isEmpty());
  form.DeleteSelected();
  EXPECT_EQ(form.SingleNameList().Count(), 2);
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(TPropertiesFrameFixture, CoverageListsRangesAndTheCodePageDialogKeepsBitsWhenSorted) {
  // Bits 0 and 1 are the first two ranges; the other words are cleared so that nothing else from
  // the font is listed.
  Metrics().fUnicodeRange1 = 0x3, Metrics().fUnicodeRange2 = Metrics().fUnicodeRange3 = Metrics().fUnicodeRange4 = 0;
  Metrics().fCodePageRange1 = Metrics().fCodePageRange2 = 0;
  fFrame->RefreshAll(2);
  ASSERT_EQ(fFrame->lbUnicodeRanges->count(), 2);
  EXPECT_EQ(fFrame->lbUnicodeRanges->item(0)->text(), QStringLiteral("Basic Latin"));
  EXPECT_EQ(fFrame->lbUnicodeRanges->item(1)->text(), QStringLiteral("Latin-1 Supplement"));
  EXPECT_EQ(fFrame->lbCodePageRanges->count(), 0);

  // The setting belongs to the application and not to the frame, so it is kept here and put back
  // at the end for other tests.
  const bool savedSort = AppSettings().CodePageRangesSort;
  fFrame->btnCodePageCRToggleSort->click();
  EXPECT_TRUE(AppSettings().CodePageRangesSort);
  fFrame->OnExecuteDialog = [](QDialog& aDialog) {
    auto& form = dynamic_cast<TCodePageRangeForm&>(aDialog);
    const QList<QListWidgetItem*> found = form.clbRanges->findItems(QStringLiteral("US (437)"), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1);
    EXPECT_NE(form.clbRanges->row(found.value(0)), 63);  // sorted away from its bit position
    found.value(0)->setCheckState(Qt::Checked);
    form.btnOKClick();
    return form.result() == QDialog::Accepted;
  };
  fFrame->btnEditCodePageCharacterRanges->click();
  // Bit 63 of the pair is bit 31 of the second word. The bit has to come from the item itself;
  // taking it from the row would set another one in the sorted list.
  EXPECT_EQ(Metrics().fCodePageRange2, 0x80000000u);
  EXPECT_EQ(Metrics().fCodePageRange1, 0u);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Set " + UniversalFontPropertyCaption(P::ufpFontCodePageRanges));
  fFrame->RefreshAll(2);
  EXPECT_EQ(fFrame->lbCodePageRanges->count(), 1);
  fFrame->btnCodePageCRToggleSort->click();
  AppSettings().CodePageRangesSort = savedSort;

  // Calculating twice: the second finds the ranges unchanged.
  fFrame->btnCalculateUnicodeCharacterRanges->click();
  EXPECT_TRUE(Metrics().fUnicodeRange1 & 0x3);
  const int steps = PropertiesUndoCount(fManager);
  fFrame->btnCalculateUnicodeCharacterRanges->click();
  EXPECT_EQ(PropertiesUndoCount(fManager), steps);

  fFrame->RefreshAll(2);
  // The click alone makes the change here: the frame sends it itself, without Commit.
  fFrame->cbFontLastResort->click();
  EXPECT_TRUE(Metrics().LastResort());
  EXPECT_EQ(PropertiesUndoCount(fManager), steps + 1);
}

// A grab of aWidget shows it: the widget's size at its pixel ratio, and more
// than a blank background (its labels, frames and fields are drawn).
void ExpectPropertiesGrabShows(const QWidget& aWidget, const QImage& aImage, const char* aName) {
  SCOPED_TRACE(aName);
  // A fatal assertion needs a function returning void and leaves only this function, so the caller
  // goes on to its next picture.
  ASSERT_FALSE(aImage.isNull());
  EXPECT_EQ(aImage.size(), aWidget.size() * aImage.devicePixelRatio());
  std::map<QRgb, int> colours;
  for (int y = 0; y < aImage.height(); ++y)
    for (int x = 0; x < aImage.width(); ++x) ++colours[aImage.pixel(x, y)];
  int background = 0;
  // The most frequent colour is taken as the background, so no theme colour has to be known.
  for (const auto& [colour, count] : colours) background = std::max(background, count);
  const int pixels = aImage.width() * aImage.height();
  EXPECT_GT(colours.size(), 16u);
  // More than two percent must differ from the background: for 420 x 900 pixels that is more than
  // 7560 of 378000.
  EXPECT_GT(pixels - background, pixels / 50);
}

TEST_F(TPropertiesFrameFixture, PagesAsImages) {
  fFrame->show();
  // Layout and painting wait in the event queue; without this the grab could show the state before
  // them.
  QApplication::processEvents();
  const QImage font = fFrame->grab().toImage();
  ExpectPropertiesGrabShows(*fFrame, font, "font page");
  test::GrabOverviewImage(font, "fontproperties_font");
  fFrame->sbFont->verticalScrollBar()->setValue(fFrame->sbFont->verticalScrollBar()->maximum());
  QApplication::processEvents();
  const QImage coverage = fFrame->grab().toImage();
  ExpectPropertiesGrabShows(*fFrame, coverage, "coverage");
  EXPECT_NE(coverage, font) << "the scrolled page shows the same";
  test::GrabOverviewImage(coverage, "fontproperties_coverage");
  TLocalizedEditForm form;
  form.SingleNameList().Assign(Metrics().fNameCopyright);
  form.SingleNameList().AddName(1031, "Urheberrecht");
  form.Initialize();
  form.show();
  QApplication::processEvents();
  const QImage localized = form.grab().toImage();
  ExpectPropertiesGrabShows(form, localized, "localized names");
  test::GrabOverviewImage(localized, "fontproperties_localized");
  // Neither Initialize nor SetFontManager is called: the bare frame must be able to draw itself
  // too.
  TFontPropertiesFrame empty(nullptr);
  empty.resize(420, 700);
  empty.show();
  QApplication::processEvents();
  const QImage none = empty.grab().toImage();
  ExpectPropertiesGrabShows(empty, none, "no font");
  test::GrabOverviewImage(none, "fontproperties_nofont");
}

// The export options' boxes show what the exporter will read from the
// project's settings: keys absent, switched off, switched on, and a box
// clicked.
TEST_F(TPropertiesFrameFixture, ExportOptionBoxesShowWhatTheExporterDoes) {
  using C = TExportAutoCalc;
  const std::pair<QCheckBox*, C> boxes[] = {{fFrame->cbAutoUpdateModifiedTimestamp, C::eacModified},
                                            {fFrame->cbAutoUpdateCharacterRanges, C::eacCharRanges},
                                            {fFrame->cbAutoUpdateAdditionalMetrics, C::eacMetrics},
                                            {fFrame->cbAutoUpdateFontFamNames, C::eacFamilyNames},
                                            {fFrame->cbAutoUpdateExtendedNaming, C::eacExtendedNames}};
  TMemIniFileEx& settings = fManager.Project().ExportSettings();
  // The exporter's options are built anew from the settings on each call, so the boxes are
  // compared with what an export at this moment would read.
  const auto expectSame = [&](const std::string& aCase) {
    const TIniFileTTFExportOptions exporter(settings, "options.ttf");
    for (const auto& [box, calc] : boxes)
      EXPECT_EQ(box->isChecked(), exporter.AutoCalcs.Contains(calc)) << aCase << ": " << box->text().toStdString();
  };
  for (const char* text : {"", "[options]\nautometrics=1\nautomodified=0\n",
                           "[options]\nautocharranges=0\nautocalcnaming=0\nautocalcnaming2=0\nautometrics=0\n"}) {
    // The settings change behind the frame's back, so the boxes follow only after the refresh.
    settings.LoadFromText(text);
    fFrame->RefreshAll(2);
    expectSame(text);
  }
  settings.LoadFromText("");
  fFrame->RefreshAll(2);
  EXPECT_FALSE(fFrame->cbAutoUpdateAdditionalMetrics->isChecked());
  // The click must write through to the settings at once, as the next line reads them without any
  // commit.
  fFrame->cbAutoUpdateAdditionalMetrics->click();
  EXPECT_TRUE(TIniFileTTFExportOptions(settings, "options.ttf").AutoCalcs.Contains(C::eacMetrics));
  // Refreshing reads the boxes from the settings again, so a click that changed only the box would
  // show up here.
  fFrame->RefreshAll(2);
  expectSame("clicked");
}

}  // namespace
}  // namespace vf
