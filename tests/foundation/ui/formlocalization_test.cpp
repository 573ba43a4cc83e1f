/*
 * Writes small language files into scratch folders, loads them and checks how a switch of language
 * changes the texts of live forms, and which English texts are collected from them. A text is
 * found by a key made of the form's or frame's class name, the control's object name and, where
 * needed, a property such as Hint or Items[0]. The language manager is shared by the whole
 * process, so each test begins with a reset, then loads a folder, installs the localizer and picks
 * a language, in that order. Forms created afterwards are localized when shown, open ones on each
 * switch.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/languagemanager.h"
#include "foundation/snippets.h"
#include "foundation/ui/baseform.h"
#include "foundation/ui/formlocalizer.h"
#include "foundation/ui/localizationhandlers.h"
#include "support/fixtures.h"
#include "uitest.h"

namespace vf::test {

// An identifier and its English text. The language files and the collector hold it under the
// identifier with "Snippets." in front.
constexpr TSnippetRec sGlyphCount{"GlyphProperties.Count", "Glyphs in font"};

// A form with one control for each case the tests look at. Its keys start with
// Forms.GlyphPropertiesDialog, the class name without the leading T, so renaming the class or an
// object name breaks the match with the language files below.
class TGlyphPropertiesDialog : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TGlyphPropertiesDialog(QWidget* aOwner = nullptr) : TQSBaseForm(aOwner) {
    setWindowTitle("Glyph properties");
    auto* layout = new QVBoxLayout(this);
    lblName = Add<QLabel>("lblName", "Glyph name:");
    edtName = Add<QLineEdit>("edtName");
    edtName->setPlaceholderText("Type a name");
    // A hint of dots only counts as no text; the collect test expects no Hint entry for this
    // field.
    edtName->setToolTip("...");
    chkKeep = Add<QCheckBox>("chkKeep", "Keep outline");
    cbCategory = Add<QComboBox>("cbCategory");
    cbCategory->addItems({"Letter", "Mark", "Number"});
    // An index other than the first shows whether replacing the item texts keeps the selection.
    cbCategory->setCurrentIndex(2);
    grpOptions = Add<QGroupBox>("grpOptions", "Options");
    auto* tabs = Add<QTabWidget>("tabs");
    auto* page = new QWidget;
    // The title of a tab is looked up by the object name of its page, not by the tab widget's.
    page->setObjectName("tsGeneral");
    tabs->addTab(page, "General");
    // An unnamed panel: its own children still belong to the form.
    auto* panel = Add<QWidget>("");
    // Made without Add, since its parent is the panel and it must not enter the form's layout.
    btnInner = new QPushButton("Inner", panel);
    btnInner->setObjectName("btnInner");
    tvGlyphs = Add<QTreeWidget>("tvGlyphs");
    tvGlyphs->setHeaderLabels({"Name", "Unicode"});
    new QTreeWidgetItem(tvGlyphs, QStringList{"A"});
    btnIcon = Add<QPushButton>("btnIcon", "i");
    // Narrow enough to pass for an icon-only button: its text is not collected, but a translation
    // found for it is still applied.
    btnIcon->setFixedWidth(22);
    btnOk = Add<QPushButton>("btnOk", "&Apply");
    btnCancel = Add<QPushButton>("btnCancel", "Cancel");
    // Without an object name no key leads to this label; only LanguageChanged fills it.
    lblStatus = Add<QLabel>("", "");
    // The action and the menu are children of the form but not part of fAdded, so they stay out of
    // the layout.
    actRename = new QAction("&Rename", this);
    actRename->setObjectName("actRename");
    mnuMore = new QMenu("More", this);
    mnuMore->setObjectName("mnuMore");
    // Named on purpose: the collect test can then show that a separator is skipped for being one,
    // not for lacking a name.
    QAction* sep = mnuMore->addSeparator();
    sep->setObjectName("sepOne");
    for (QWidget* w : fAdded) layout->addWidget(w);
    // Fills the status label for the first time and brings fLanguageChanges to 1. It has to come
    // after lblStatus is created.
    LanguageChanged(LanguageManager().Lang());
  }

  // Texts built in code have no key of their own on the form and must be fetched again here after
  // each switch. The argument is not needed, because GetSnippetText answers in the current
  // language.
  void LanguageChanged(const std::string&) override {
    lblStatus->setText(QString::fromStdString(GetSnippetText(sGlyphCount)));
    ++fLanguageChanges;
  }

  // Passes the form as the last constructor argument, where Qt widgets take their parent, so the
  // form owns the widget. The order of the calls is the order in the layout; an empty name leaves
  // the widget unnamed.
  template <class W, class... A>
  W* Add(const char* aName, A... aArgs) {
    W* w = new W(aArgs..., this);
    w->setObjectName(aName);
    fAdded.push_back(w);
    return w;
  }

  std::vector<QWidget*> fAdded;
  // Owned through Qt's parent chain; the pointers only give the tests access and must not be
  // deleted.
  QLabel *lblName, *lblStatus;
  QLineEdit* edtName;
  QCheckBox* chkKeep;
  QComboBox* cbCategory;
  QGroupBox* grpOptions;
  QTreeWidget* tvGlyphs;
  QPushButton *btnInner, *btnIcon, *btnOk, *btnCancel;
  QAction* actRename;
  QMenu* mnuMore;
  // Counts the constructor's own call too, so a form that was never notified stands at 1.
  int fLanguageChanges = 0;
};

// Gives UTF-8, so the results compare directly with the escaped bytes in the expected strings.
std::string S(const QString& s) { return s.toStdString(); }

// A frame keeps its own keys, starting with Frames.GlyphFrame, even when it lies inside a form.
class TGlyphFrame : public TQSBaseFrame {
  Q_OBJECT
public:
  explicit TGlyphFrame(QWidget* aParent) : TQSBaseFrame(aParent) {
    btnPick = new QPushButton("Pick", this);
    btnPick->setObjectName("btnPick");
  }
  QPushButton* btnPick;
};

// Combines a nested frame with a slider, a kind of control that no handler covers.
class TFramedDialog : public TQSBaseForm {
  Q_OBJECT
public:
  TFramedDialog() {
    frame = new TGlyphFrame(this);
    sldZoom = new QSlider(this);
    sldZoom->setObjectName("sldZoom");
    sldZoom->setToolTip("Zoom");
  }
  TGlyphFrame* frame;
  QSlider* sldZoom;
};

class FormLocalizationTest : public ::testing::Test {
protected:
  // The reset comes first, so that nothing loaded or collected by an earlier test is left. The
  // three files have gaps on purpose: what a language lacks decides which fallback a test sees.
  void SetUp() override {
    EnsureApplication();
    ResetLanguageManagerForTesting();
    const std::string folder = MakeScratchFolder("formlang");
    WriteTextFile(folder + "/lang.en",
                  "_meta.locale = \"en\";\n_meta.language = \"English\";\n"
                  "Forms.GlyphPropertiesDialog = \"Glyph properties\";\n"
                  "Forms.GlyphPropertiesDialog.btnOk = \"&Apply\";\n"
                  "Forms.GlyphPropertiesDialog.lblName = \"Glyph name:\";\n"
                  "Snippets.GlyphProperties.Count = \"Glyphs in font\";\n");
    // btnCancel has only a Globals entry here and chkKeep only a hint. The letters b and e after
    // \xBC are escaped as well, since a hex escape takes in every hex digit that follows and would
    // swallow them.
    WriteTextFile(folder + "/lang.de",
                  "_meta.locale = \"de\";\n_meta.language = \"Deutsch\";\n"
                  "Forms.GlyphPropertiesDialog = \"Glypheneigenschaften\";\n"
                  "Forms.GlyphPropertiesDialog.btnOk = \"\xC3\x9C&bernehmen\";\n"
                  "Forms.GlyphPropertiesDialog.btnOk.Hint = \"\xC3\x84nderungen \xC3\xBC\x62\x65rnehmen\";\n"
                  "Forms.GlyphPropertiesDialog.btnIcon = \"I\";\n"
                  "Forms.GlyphPropertiesDialog.btnInner = \"Innen\";\n"
                  "Forms.GlyphPropertiesDialog.lblName = \"Glyphenname:\";\n"
                  "Forms.GlyphPropertiesDialog.edtName.TextPrompt = \"Namen eingeben\";\n"
                  "Forms.GlyphPropertiesDialog.chkKeep.Hint = \"Umriss behalten\";\n"
                  "Forms.GlyphPropertiesDialog.cbCategory.Items[0] = \"Buchstabe\";\n"
                  "Forms.GlyphPropertiesDialog.cbCategory.Items[1] = \"Zeichen\";\n"
                  "Forms.GlyphPropertiesDialog.cbCategory.Items[2] = \"Ziffer\";\n"
                  "Forms.GlyphPropertiesDialog.grpOptions = \"Optionen\";\n"
                  "Forms.GlyphPropertiesDialog.tsGeneral = \"Allgemein\";\n"
                  "Forms.GlyphPropertiesDialog.tvGlyphs.Columns[0] = \"Name\";\n"
                  "Forms.GlyphPropertiesDialog.tvGlyphs.Columns[1] = \"Unicode-Wert\";\n"
                  "Forms.GlyphPropertiesDialog.actRename = \"&Umbenennen\";\n"
                  "Forms.GlyphPropertiesDialog.mnuMore = \"Mehr\";\n"
                  "Globals.btnCancel = \"Abbrechen\";\n"
                  "Snippets.GlyphProperties.Count = \"Glyphen im Font\";\n"
                  "Snippets.GlobalMsgDlgYes = \"&Ja\";\n"
                  "Snippets.GlobalMsgDlgNo = \"&Nein\";\n");
    // Has no btnOk, lblName or snippet, so those must come from the English file.
    WriteTextFile(folder + "/lang.fr",
                  "_meta.locale = \"fr\";\n_meta.language = \"Fran\xC3\xA7\x61is\";\n"
                  "Forms.GlyphPropertiesDialog = \"Propri\xC3\xA9t\xC3\xA9s du glyphe\";\n"
                  "Forms.GlyphPropertiesDialog.cbCategory.Items[0] = \"Lettre\";\n"
                  "Forms.GlyphPropertiesDialog.cbCategory.Items[1] = \"Marque\";\n");
    LanguageManager().Load(folder);
    TFormLocalizer::Install();
    // With false as the second argument the switch is done before the call returns; with true it
    // waits for the event loop.
    ASSERT_TRUE(LanguageManager().TrySetLang("en", false));
  }
  void TearDown() override { ResetLanguageManagerForTesting(); }
};

// Goes through English, German, French and German again on one open dialog, so each step also
// shows what the language before it leaves behind.
TEST_F(FormLocalizationTest, GermanRetitlesAnOpenDialogAndSwitchesRelocalizeIt) {
  TGlyphPropertiesDialog dialog;
  dialog.show();
  EXPECT_EQ(S(dialog.windowTitle()), "Glyph properties");

  ASSERT_TRUE(LanguageManager().TrySetLang("de", false));
  EXPECT_EQ(S(dialog.windowTitle()), "Glypheneigenschaften");
  EXPECT_EQ(S(dialog.btnOk->text()), "\xC3\x9C&bernehmen");
  EXPECT_EQ(S(dialog.btnOk->toolTip()), "\xC3\x84nderungen \xC3\xBC\x62\x65rnehmen");
  EXPECT_EQ(S(dialog.btnCancel->text()), "Abbrechen");  // through Globals
  EXPECT_EQ(S(dialog.btnIcon->text()), "I");            // applied though never collected
  EXPECT_EQ(S(dialog.btnInner->text()), "Innen");       // inside an unnamed panel
  EXPECT_EQ(S(dialog.lblName->text()), "Glyphenname:");
  EXPECT_EQ(S(dialog.edtName->placeholderText()), "Namen eingeben");
  EXPECT_EQ(S(dialog.chkKeep->text()), "Keep outline");  // only the hint was translated
  EXPECT_EQ(S(dialog.chkKeep->toolTip()), "Umriss behalten");
  EXPECT_EQ(S(dialog.cbCategory->itemText(0)), "Buchstabe");
  // Replacing the item texts must not move the selection from the third entry.
  EXPECT_EQ(dialog.cbCategory->currentIndex(), 2);
  EXPECT_EQ(S(dialog.grpOptions->title()), "Optionen");
  EXPECT_EQ(S(static_cast<QTabWidget*>(dialog.findChild<QTabWidget*>("tabs"))->tabText(0)), "Allgemein");
  EXPECT_EQ(S(dialog.tvGlyphs->headerItem()->text(1)), "Unicode-Wert");
  EXPECT_EQ(S(dialog.actRename->text()), "&Umbenennen");
  EXPECT_EQ(S(dialog.mnuMore->title()), "Mehr");
  EXPECT_EQ(S(dialog.lblStatus->text()), "Glyphen im Font");  // refreshed by LanguageChanged

  // Only the grab is checked; the saved picture is there to be looked at.
  QImage shot = dialog.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  shot.save(QString::fromStdString(MakeScratchFolder("shots") + "/german_dialog.png"));

  // French has two of the three combo entries: the items stay as they were.
  ASSERT_TRUE(LanguageManager().TrySetLang("fr", false));
  EXPECT_EQ(S(dialog.windowTitle()), "Propri\xC3\xA9t\xC3\xA9s du glyphe");
  EXPECT_EQ(S(dialog.cbCategory->itemText(0)), "Buchstabe");
  // Falls back to English rather than keeping the German text, unlike the combo items above, which
  // are replaced as a full set or not at all.
  EXPECT_EQ(S(dialog.btnOk->text()), "&Apply");  // from the English file
  EXPECT_EQ(S(dialog.lblStatus->text()), "Glyphs in font");

  // A deferred switch happens once the event loop runs.
  ASSERT_TRUE(LanguageManager().TrySetLang("de", true));
  // Still the French state: that file has no lblName, so the label shows the English entry until
  // events are processed.
  EXPECT_EQ(S(dialog.lblName->text()), "Glyph name:");
  QApplication::processEvents();
  EXPECT_EQ(S(dialog.lblName->text()), "Glyphenname:");

  // A form created after the switch shows the new language without notice.
  TGlyphPropertiesDialog later;
  later.show();
  EXPECT_EQ(S(later.windowTitle()), "Glypheneigenschaften");
  // The one change is the constructor's own call; showing the form translates it without calling
  // LanguageChanged.
  EXPECT_EQ(later.fLanguageChanges, 1);
}

// Showing the form is enough to have its texts recorded, together with the sizes of the controls.
TEST_F(FormLocalizationTest, CollectModeRecordsTheEnglishTexts) {
  TGlyphPropertiesDialog dialog;
  dialog.resize(400, 600);
  dialog.show();
  TTranslationRepository& repo = LanguageManager().Collector();
  auto text = [&](const std::string& aKey, const std::string& aProperty = "Text") -> std::string {
    const TTranslationElement* e = repo.FindElement(aKey);
    const TTranslationProperty* p = e ? e->FindProperty(aProperty) : nullptr;
    return p ? p->fText : "<none>";
  };
  const std::string f = "Forms.GlyphPropertiesDialog";
  EXPECT_EQ(text(f), "Glyph properties");
  EXPECT_EQ(text(f + ".btnOk"), "&Apply");
  // The button fills the width of a 400 pixel form, so its recorded width must lie well above the
  // 22 of the icon button.
  EXPECT_GT(repo.FindElement(f + ".btnOk")->fWidth, 22u);
  EXPECT_EQ(text(f + ".btnIcon"), "<none>");  // an icon-only button reports no text
  EXPECT_EQ(text(f + ".edtName", "TextPrompt"), "Type a name");
  EXPECT_EQ(text(f + ".edtName", "Hint"), "<none>");  // "..." is no text
  EXPECT_EQ(text(f + ".cbCategory", "Items[2]"), "Number");
  EXPECT_EQ(text(f + ".tvGlyphs", "Columns[1]"), "Unicode");
  EXPECT_EQ(text(f + ".tsGeneral"), "General");
  EXPECT_EQ(text(f + ".actRename"), "&Rename");
  EXPECT_EQ(repo.FindElement(f + ".sepOne"), nullptr);  // separators report nothing
  EXPECT_EQ(text("Snippets.GlyphProperties.Count"), "Glyphs in font");

  // Collected again on the next switch: counted, not updated.
  ASSERT_TRUE(LanguageManager().TrySetLang("de", false));
  // One touch from before the switch and one from the switch itself. The recorded text has to stay
  // English although the button now shows German.
  EXPECT_EQ(repo.FindElement(f + ".btnOk")->fTouched, 2);
  EXPECT_EQ(text(f + ".btnOk"), "&Apply");
}

TEST_F(FormLocalizationTest, BracketCheckShowsEnglishEntriesInBrackets) {
  // Drops the languages of the fixture, so that only the two files written here count.
  ResetLanguageManagerForTesting();
  const std::string folder = MakeScratchFolder("formlang-check");
  WriteTextFile(folder + "/lang.en",
                "_meta.locale = \"en\";\nForms.GlyphPropertiesDialog.btnOk = \"&Apply\";\n"
                "Forms.GlyphPropertiesDialog.btnOk.Hint = \"Apply changes\";\n");
  // Holds a locale and no texts: whatever appears in brackets was taken from the English file.
  WriteTextFile(folder + "/lang.check", "_meta.locale = \"[--]\";\n");
  LanguageManager().Load(folder);
  TFormLocalizer::Install();
  ASSERT_TRUE(LanguageManager().TrySetLang(kBracketCheckLocale, false));
  TGlyphPropertiesDialog dialog;
  dialog.show();
  EXPECT_EQ(S(dialog.btnOk->text()), "[&Apply]");
  EXPECT_EQ(S(dialog.btnOk->toolTip()), "[Apply changes]");
  // There is no English entry for this label, so it keeps the text from the constructor, without
  // brackets.
  EXPECT_EQ(S(dialog.lblName->text()), "Glyph name:");
  // A snippet without an entry is marked with exclamation marks around its built-in text.
  EXPECT_EQ(S(dialog.lblStatus->text()), "!Glyphs in font!");
}

TEST_F(FormLocalizationTest, FramesHaveTheirOwnKeysAndUnknownKindsAreLeftAlone) {
  ResetLanguageManagerForTesting();
  const std::string folder = MakeScratchFolder("formlang-frame");
  // The slider has entries for both text and hint, so its unchanged tooltip cannot come from a
  // missing translation. There is no English file here at all.
  WriteTextFile(folder + "/lang.de",
                "_meta.locale = \"de\";\n"
                "Frames.GlyphFrame.btnPick = \"W\xC3\xA4hlen\";\n"
                "Forms.FramedDialog.sldZoom = \"Zoom-Text\";\n"
                "Forms.FramedDialog.sldZoom.Hint = \"Vergr\xC3\xB6\xC3\x9F\x65rung\";\n");
  LanguageManager().Load(folder);
  TFormLocalizer::Install();
  ASSERT_TRUE(LanguageManager().TrySetLang("de", false));
  TFramedDialog dialog;
  dialog.show();
  EXPECT_EQ(S(dialog.frame->btnPick->text()), "W\xC3\xA4hlen");
  EXPECT_EQ(S(dialog.sldZoom->toolTip()), "Zoom");  // no handler knows sliders
  // Choosing the language already in use succeeds and runs through the forms again, which the
  // second touch of the frame's button shows.
  ASSERT_TRUE(LanguageManager().TrySetLang("de", false));
  EXPECT_EQ(LanguageManager().Collector().FindElement("Frames.GlyphFrame.btnPick")->fTouched, 2);
}

// Compares sizes only with each other, as the exact numbers depend on the font.
TEST_F(FormLocalizationTest, TextMeasurerMeasuresAt96Dpi) {
  TTextMeasurer measure = TFormLocalizer::TextMeasurer();
  TTextExtent one = measure("Apply", false, 1000, 20);
  TTextExtent two = measure("Apply Apply", false, 1000, 20);
  EXPECT_GT(one.fWidth, 0);
  EXPECT_GT(two.fWidth, one.fWidth);
  // The width leaves room for one "Apply" and 4 pixels more, so with wrapping on the four words
  // need several lines and the height must grow.
  TTextExtent wrapped = measure("Apply Apply Apply Apply", true, one.fWidth + 4, 200);
  EXPECT_GT(wrapped.fHeight, one.fHeight);
}

}  // namespace vf::test

#include "formlocalization_test.moc"
