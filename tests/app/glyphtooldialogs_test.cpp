// The glyph tool dialogs of the shell's font tools under the offscreen
// platform: the tags options (add, delete, move, recolour; Cancel leaves the
// font's tags), insert glyphs (the codes it returns and stores, names that
// all exist, the glyph limit, name completion), the glyph chooser (hidden
// glyphs and users, one or several, the filters) and used by (direct users
// only), font information on DejaVu Sans judged by fontTools, its hex view
// and table deletion; each through the controller as the menus reach it,
// and grabs of each (VF_SHELL_GRAB_DIR).
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/documentdialogs.h"
#include "app/fontdocumentservices.h"
#include "app/fontpropertiesform.h"
#include "app/insertglyphform.h"
#include "app/selectcompositeglyphmemberform.h"
#include "app/shelltest.h"
#include "app/tagsform.h"
#include "app/themes.h"
#include "app/usedbyform.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/rawtablelists.h"
#include "fontdata/glyphnames.h"
#include "fontdata/tag.h"
#include "fontdata/tagsettings.h"
#include "layout/opentypefeatureset.h"
#include "foundation/appsettings.h"
#include "foundation/unicodereferencedata.h"
#include "platform/mainthreadqueue.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "support/unicodedata.h"
#include "tools/fonttools.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/overview/resultset.h"
#include "variation/layerinstance.h"
#include "vfpaths.h"

namespace vf {
namespace {

// Exercises each dialog in up to two ways: built directly, with its inputs set and its click
// handlers called, or opened by the controller, with an answer queued before the blocking call.
// Direct runs look at widgets and result members, controller runs at the font, the return value
// and the newest undo step. The fixture installs the shell's font tools for each test and resets
// the stored insert-glyphs choices, which are shared application settings. Expected values for
// used by and font information come from a Python process that reads the same font file.
const char* const kToolSans = "truetype/dejavu/DejaVuSans.ttf";

// Tests that need a real font call LoadSans for a fresh controller, so changes to one font don't
// reach the next test.
class GlyphToolDialogs : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Comes first because Qt widgets can't be constructed without an application object.
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    test::LoadUnicodeDataAndStandardGlyphNames();
  }
  static void TearDownTestSuite() { SetStandardGlyphNames(nullptr); }
  void SetUp() override {
    // The insert dialog starts from these settings and writes its choices back, so without the
    // reset a test would start from whatever an earlier one chose. Position 1 in both boxes stands
    // for "after the last glyph".
    TAppSettings& s = AppSettings();
    s.InsertGlyphsPage = 0;
    s.InsertGlyphsCB1 = s.InsertGlyphsCB2 = 1;
    s.InsertGlyphsRanges = false;
    // The installed tools are what the controller's Show calls reach; the former ones are kept so
    // that TearDown can put them back.
    fPrevious = SetFontTools(std::make_unique<TShellFontTools>());
  }
  void TearDown() override { SetFontTools(std::move(fPrevious)); }

  // DejaVu Sans in a controller.
  std::unique_ptr<TTrueTypeFontManager> LoadSans() {
    const std::string path = test::SystemFont(kToolSans);
    // EXPECT rather than ASSERT: GoogleTest's ASSERT macros return without a value and so don't
    // compile in a function that returns one.
    EXPECT_FALSE(path.empty()) << "DejaVu Sans is not installed";
    auto manager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    manager->LoadFontFromFileEx(path, status);
    EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
    return manager;
  }
  static int32_t Glyph(TTrueTypeFontManager& aManager, const std::string& aName) {
    const int32_t index = aManager.FontContainer().GlyphIndexByName(aName);
    EXPECT_GE(index, 0) << aName;
    return index;
  }
  // Runs aAnswer on the modal dialog of type T once it is shown.
  template <class T>
  static void AnswerModal(std::function<void(T&)> aAnswer, std::string* aShown = nullptr) {
    // A zero timer fires when an event loop next runs, which here is the loop of the modal dialog.
    // So AnswerModal must come before the call that opens the dialog, as that call blocks until
    // the dialog closes. If the active dialog is of another type the cast gives null and the
    // answer isn't run. aShown, and whatever the answer captures by reference, must live until
    // then.
    QTimer::singleShot(0, [aAnswer, aShown] {
      if (auto* form = qobject_cast<T*>(QApplication::activeModalWidget())) {
        if (aShown) *aShown = form->metaObject()->className();
        aAnswer(*form);
      }
    });
    // A dialog the answer missed does not stop the run.
    QTimer::singleShot(5000, [] {
      // Rejecting ends the dialog as Cancel would, so the test fails on its expectations instead
      // of hanging.
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
  }
  // Names in table order, so comparing two of these lists checks the order of the tags as well as
  // their text.
  static std::vector<std::string> TagNames(const TTagSettings& aTags) {
    std::vector<std::string> names;
    for (int i = 0; i < aTags.Count(); ++i) names.push_back(aTags.Items(i).TagDescription());
    return names;
  }

  std::unique_ptr<TFontTools> fPrevious;
};

// --- tags

TEST_F(GlyphToolDialogs, TagsAreAddedDeletedMovedAndRecoloured) {
  TFontContainer font;
  TTagsForm form;
  // The form edits a tag table of its own, read through form.Tags(); the font's table stays as it
  // was throughout this test, as its last check confirms.
  form.Initialize(&font);
  ASSERT_EQ(form.lvTags->topLevelItemCount(), font.Tags().Count());
  const int count = font.Tags().Count();
  // Row 3 is addressed below, after one tag has been added, so the font must start with at least
  // three.
  ASSERT_GE(count, 3);
  // Nothing selected: the editors and every action but Add are off.
  EXPECT_FALSE(form.btnColor->isEnabled());
  EXPECT_FALSE(form.cbName->isEnabled());
  EXPECT_FALSE(form.acDelete->isEnabled());
  EXPECT_FALSE(form.acMoveUp->isEnabled());
  // A new tag is navy, named Tag, and the only selected row.
  form.AddTagClick();
  ASSERT_EQ(form.Tags().Count(), count + 1);
  EXPECT_EQ(form.Tags().Items(count).TagColor(), 0xFF000080u);
  EXPECT_EQ(form.Tags().Items(count).TagDescription(), "Tag");
  ASSERT_EQ(form.lvTags->selectedItems().size(), 1);
  // Rows count from 0, so index count is the last of count + 1 rows: it can go up but not down.
  EXPECT_EQ(form.lvTags->indexOfTopLevelItem(form.lvTags->selectedItems().front()), count);
  EXPECT_TRUE(form.acMoveUp->isEnabled());
  EXPECT_FALSE(form.acMoveDown->isEnabled());
  // Moved to the top it cannot go further up.
  for (int i = 0; i < count; ++i) form.MoveUpClick();
  // Each press moves the tag one row: from index 3, three presses take it through 2 and 1 to 0.
  // The row stays selected, or the later presses would have nothing to move.
  EXPECT_EQ(form.Tags().Items(0).TagDescription(), "Tag");
  EXPECT_FALSE(form.acMoveUp->isEnabled());
  // Puts the new tag at index 1, the first of the two rows selected next.
  form.MoveDownClick();
  EXPECT_EQ(form.Tags().Items(1).TagDescription(), "Tag");
  // Two rows selected: only the first is edited, and nothing moves.
  form.lvTags->clearSelection();
  form.lvTags->topLevelItem(1)->setSelected(true);
  form.lvTags->topLevelItem(3)->setSelected(true);
  EXPECT_FALSE(form.acMoveUp->isEnabled());
  EXPECT_FALSE(form.acMoveDown->isEnabled());
  // Kept to show later that the second selected row is left out of the edit.
  const TAlphaColor third = form.Tags().Items(3).TagColor();
  form.SetSelectedTagColor(QColor(0x12, 0x34, 0x56));
  // Changing the text is enough to rename the tag, with no further confirmation. The ampersand
  // must come through as typed, both in the tag and in the list's text.
  form.cbName->setEditText("Kerned & spaced");
  // The colour is stored with full opacity in the top byte: red 12, green 34, blue 56 become
  // FF123456.
  EXPECT_EQ(form.Tags().Items(1).TagColor(), 0xFF123456u);
  EXPECT_EQ(form.Tags().Items(1).TagDescription(), "Kerned & spaced");
  EXPECT_EQ(form.lvTags->topLevelItem(1)->text(1), "Kerned & spaced");
  EXPECT_EQ(form.Tags().Items(3).TagColor(), third);
  // Both rows go.
  form.DeleteClick();
  // One tag was added and two deleted: count + 1 - 2.
  EXPECT_EQ(form.Tags().Count(), count - 1);
  EXPECT_EQ(form.lvTags->topLevelItemCount(), count - 1);
  const std::vector<std::string> left = TagNames(form.Tags());
  EXPECT_EQ(std::count(left.begin(), left.end(), "Kerned & spaced"), 0);
  // The font's own table has not changed.
  EXPECT_EQ(font.Tags().Count(), count);
}

// The same destructive edit is made twice, ended once by Cancel and once by OK, so the font can
// differ only through the way the dialog was closed.
TEST_F(GlyphToolDialogs, TagsThroughTheControllerChangeOnlyAfterOK) {
  TTrueTypeFontManager manager;
  const std::vector<std::string> before = TagNames(manager.FontContainer().Tags());
  ASSERT_FALSE(before.empty());
  std::string shown;
  AnswerModal<TTagsForm>(
      [](TTagsForm& f) {
        // Leaves the form's table empty at Cancel, so any edit that reached the font would show up
        // in the comparison of names.
        f.AddTagClick();
        f.lvTags->selectAll();
        f.DeleteClick();
        f.btnCancel->click();
      },
      &shown);
  // False means that nothing was committed; the class name in shown proves that the dialog did
  // open and was answered, not merely skipped.
  EXPECT_FALSE(manager.ShowTagsForm());
  EXPECT_EQ(shown, "vf::TTagsForm");
  EXPECT_EQ(TagNames(manager.FontContainer().Tags()), before);
  // Every tag deleted and OK: an empty table, one undo step.
  AnswerModal<TTagsForm>([](TTagsForm& f) {
    f.lvTags->selectAll();
    f.DeleteClick();
    f.btnOK->click();
  });
  EXPECT_TRUE(manager.ShowTagsForm());
  EXPECT_EQ(manager.FontContainer().Tags().Count(), 0);
  EXPECT_EQ(test::NewestUndoStep(manager).Caption, "Change Tags");
  // A single undo must bring back every tag in its old order, although all were deleted together.
  manager.PerformUndo();
  EXPECT_EQ(TagNames(manager.FontContainer().Tags()), before);
}

// --- insert glyphs

TEST_F(GlyphToolDialogs, InsertGlyphsReturnsAndStoresItsChoice) {
  // No font file is loaded here, so the names used below don't run into the glyphs of a real font.
  TFontContainer font;
  {
    // First use: names, after the last glyph; a stored page of 7 is the first page.
    AppSettings().InsertGlyphsPage = 7;
    TFormInsertGlyphs form;
    form.FontContainerList = &font;
    form.Initialize();
    EXPECT_EQ(form.pcInsert->currentIndex(), TFormInsertGlyphs::pgByName);
    EXPECT_EQ(form.seNumberOfGlyphs->value(), 1);
    form.meGlyphNames->setPlainText("a-c\nzed");
    // Calls the handler directly, with no event loop running; the outcome is read from result()
    // instead of from exec().
    form.btnOKClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // Copies the choices from the widgets into the form's public members, so the operation, target
    // and names are read after it.
    form.Finalize();
    EXPECT_EQ(form.InsertGlyphOperation, TInsertGlyphOperation::igoByName);
    // Position 1 comes from the settings made in SetUp, and 1 maps to igtLast.
    EXPECT_EQ(form.InsertGlyphTarget, TInsertGlyphTarget::igtLast);
    // Without "Ranges" a-c is one name.
    EXPECT_EQ(form.GlyphNames, (std::vector<std::string>{"a-c", "zed"}));
  }
  {
    AppSettings().InsertGlyphsRanges = true;
    // Built after the setting is changed, so that the form starts with "Ranges" on. The same text
    // that gave one name above now gives a, b and c.
    TFormInsertGlyphs form;
    form.FontContainerList = &font;
    form.Initialize();
    form.meGlyphNames->setPlainText("a-c");
    // Position 0 is "before the first glyph"; it is stored as InsertGlyphsCB1, apart from the
    // position on the by-number page.
    form.cbInsertByName->setCurrentIndex(0);
    form.btnOKClick();
    form.Finalize();
    EXPECT_EQ(form.GlyphNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(form.InsertGlyphTarget, TInsertGlyphTarget::igtFirst);
  }
  {
    // By number, after each selected glyph, three glyphs; stored for next time.
    TFormInsertGlyphs form;
    form.FontContainerList = &font;
    form.Initialize();
    form.pcInsert->setCurrentIndex(TFormInsertGlyphs::pgByNumber);
    // Position 3 is "after each selected glyph" and is stored as InsertGlyphsCB2.
    form.cbInsertByNumber->setCurrentIndex(3);
    form.seNumberOfGlyphs->setValue(3);
    form.btnOKClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    form.Finalize();
    EXPECT_EQ(form.InsertGlyphOperation, TInsertGlyphOperation::igoByNumber);
    EXPECT_EQ(form.InsertGlyphTarget, TInsertGlyphTarget::igtAfter);
    EXPECT_EQ(form.GetNumberOfGlyphs(), 3);
  }
  // The three settings come from different forms: the page and CB2 from the by-number form just
  // closed, and CB1 from the by-name form before it, whose 0 must survive the later one.
  EXPECT_EQ(AppSettings().InsertGlyphsPage, 1);
  EXPECT_EQ(AppSettings().InsertGlyphsCB1, 0);
  EXPECT_EQ(AppSettings().InsertGlyphsCB2, 3);
  TFormInsertGlyphs again;
  // Works without a font: FontContainerList isn't set on this form, and the stored choices are
  // still restored.
  again.Initialize();
  EXPECT_EQ(again.pcInsert->currentIndex(), TFormInsertGlyphs::pgByNumber);
  EXPECT_EQ(again.cbInsertByNumber->currentIndex(), 3);
  EXPECT_TRUE(again.cbRanges->isChecked());
  // Position 9 lies outside the list and falls back to igtLast, so a damaged setting still gives a
  // usable target.
  const struct {
    int Position;
    TInsertGlyphTarget Target;
  } positions[] = {{0, TInsertGlyphTarget::igtFirst}, {1, TInsertGlyphTarget::igtLast},
                   {2, TInsertGlyphTarget::igtBefore}, {3, TInsertGlyphTarget::igtAfter},
                   {9, TInsertGlyphTarget::igtLast}};
  for (const auto& p : positions) EXPECT_EQ(InsertGlyphTargetFromPosition(p.Position), p.Target) << p.Position;
}

TEST_F(GlyphToolDialogs, InsertGlyphsRefusesNamesThatAllExistAndTooManyGlyphs) {
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  TFontContainer& font = sans->FontContainer();
  std::vector<std::pair<std::string, TMsgDlgType>> shown;
  TFormInsertGlyphs form;
  // Collects messages with their type in place of a message box, which would block the test.
  form.fShowMessage = [&](const std::string& aMessage, TMsgDlgType aType) { shown.emplace_back(aMessage, aType); };
  form.FontContainerList = &font;
  form.Initialize();
  // Blanks and line breaks both separate names, so this is three names, all present in DejaVu
  // Sans.
  form.meGlyphNames->setPlainText("A B\nC");
  form.btnOKClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "All of the glyph names already exist in the font. None will be added.");
  EXPECT_EQ(shown[0].second, TMsgDlgType::mtError);
  // Validating gives the same text as OK but as information, since nothing was refused.
  form.btnValidateClick();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].first, "All of the glyph names already exist in the font. None will be added.");
  EXPECT_EQ(shown[1].second, TMsgDlgType::mtInformation);
  form.meGlyphNames->setPlainText("A B\nC.alt D.alt");
  form.btnValidateClick();
  // A and B exist and aren't counted, which leaves C.alt and D.alt.
  EXPECT_EQ(shown.back().first, "The number of new glyph names is 2");
  // More glyphs than a font holds.
  form.pcInsert->setCurrentIndex(TFormInsertGlyphs::pgByNumber);
  // One glyph too many: the font's count plus this number is kMaxFontGlyphCount + 1. The second
  // try below fills the font exactly and must be accepted, which pins the limit from both sides.
  form.seNumberOfGlyphs->setValue(kMaxFontGlyphCount - font.Count() + 1);
  form.btnOKClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(shown.back().first, "A font can hold at most 65,535 glyphs; the font has " + std::to_string(font.Count()) + ".");
  form.seNumberOfGlyphs->setValue(kMaxFontGlyphCount - font.Count());
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(GlyphToolDialogs, InsertGlyphsThroughTheControllerAddsOrRefuses) {
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  TFontContainer& font = sans->FontContainer();
  const int32_t count = font.Count();
  AnswerModal<TFormInsertGlyphs>([](TFormInsertGlyphs& f) {
    f.pcInsert->setCurrentIndex(TFormInsertGlyphs::pgByName);
    // Position 1 puts the new glyphs after the last one, so they get the indexes count and count +
    // 1 in the order typed.
    f.cbInsertByName->setCurrentIndex(1);
    f.meGlyphNames->setPlainText("A.ss01 B.ss01");
    f.btnOK->click();
  });
  EXPECT_TRUE(sans->ShowInsertGlyphs());
  EXPECT_EQ(font.Count(), count + 2);
  EXPECT_EQ(font.GlyphIndexByName("B.ss01"), count + 1);
  // After each of two selected glyphs, as many glyphs as would pass the limit
  // together: refused by the controller, nothing inserted.
  std::string error;
  // Two copies of the hooks: one gets the recording error handler, the other is put back
  // afterwards.
  TFontDocumentHooks hooks = TTrueTypeFontManager::FontDocumentHooks();
  TFontDocumentHooks saved = hooks;
  hooks.fShowError = [&](const std::string& aMessage) { error = aMessage; };
  TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  sans->SelectedGlyphList().SetSelected(1, true);
  sans->SelectedGlyphList().SetSelected(2, true);
  // Chosen so that the number fits once but not twice, and so passes the dialog's own limit. With
  // 10 places free, half is 6: one insertion of 6 would fit, but after two selected glyphs it
  // makes 12. With 11 free it is again 6, and 12 is still too many.
  const int32_t half = (kMaxFontGlyphCount - font.Count()) / 2 + 1;
  AnswerModal<TFormInsertGlyphs>([half](TFormInsertGlyphs& f) {
    f.pcInsert->setCurrentIndex(TFormInsertGlyphs::pgByNumber);
    // Position 3 inserts after each selected glyph, which is what doubles the number.
    f.cbInsertByNumber->setCurrentIndex(3);
    f.seNumberOfGlyphs->setValue(half);
    f.btnOK->click();
  });
  EXPECT_FALSE(sans->ShowInsertGlyphs());
  // The handler refers to the local variable error, so it has to be taken out before this test
  // returns.
  TTrueTypeFontManager::SetFontDocumentHooks(saved);
  // Still the two glyphs of the first insertion: the refusal comes before any glyph is added, not
  // halfway through.
  EXPECT_EQ(font.Count(), count + 2);
  EXPECT_EQ(error, "A font can hold at most 65,535 glyphs; the font has " + std::to_string(count + 2) + ".");
}

TEST_F(GlyphToolDialogs, GlyphNameCompletionOffersListedNamesAndTakesOne) {
  TFormInsertGlyphs form;
  form.Initialize();
  form.show();
  TGlyphNameEdit& editor = *form.meGlyphNames;
  editor.setFocus();
  editor.setPlainText("A B Agr");
  // Setting the text leaves the cursor at the start, and the token is read backwards from the
  // cursor.
  editor.moveCursor(QTextCursor::End);
  EXPECT_EQ(editor.TokenBeforeCursor(), "Agr");
  // Ctrl+Space opens the list for the token before the cursor.
  QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
  QCompleter& completer = *editor.Completer();
  ASSERT_GT(completer.completionCount(), 0);
  EXPECT_TRUE(completer.popup()->isVisible());
  // An entry carries more than the name, with text in brackets after it; the check further down
  // shows that just the name is inserted.
  const QString first = completer.completionModel()->index(0, 0).data().toString();
  EXPECT_TRUE(first.startsWith("Agrave (")) << first.toStdString();
  // Case matters: "agr" offers nothing that begins with "Agr".
  QTest::keyClick(completer.popup(), Qt::Key_Return);
  // Only the token is replaced: the names before it stay as typed.
  EXPECT_EQ(editor.toPlainText(), "A B Agrave");
  editor.setPlainText("x.agr");
  editor.moveCursor(QTextCursor::End);
  // A dot ends the token too, so completion works on the suffix of a name and not on the whole of
  // "x.agr".
  EXPECT_EQ(editor.TokenBeforeCursor(), "agr");
  editor.ShowCompletion();
  for (int i = 0; i < completer.completionCount(); ++i) {
    completer.setCurrentRow(i);
    // QString::startsWith respects case by default, so an offer such as Agrave would fail here.
    EXPECT_TRUE(completer.currentCompletion().startsWith("agr"));
  }
  form.hide();
}

// --- the glyph chooser and used by

TEST_F(GlyphToolDialogs, TheChooserHidesTheGlyphAndItsUsersWhenAMemberIsReplaced) {
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  TFontContainer& font = sans->FontContainer();
  const int32_t a = Glyph(*sans, "A"), agrave = Glyph(*sans, "Agrave"), b = Glyph(*sans, "B");
  std::vector<int32_t> offered;
  // Starts as true, so that false can only have come from the answer running on the dialog.
  bool multi = true;
  std::string caption;
  AnswerModal<TSelectCompositeGlyphMemberForm>([&](TSelectCompositeGlyphMemberForm& f) {
    // Collected inside the answer, while the form still exists; the checks are made after the call
    // returns.
    caption = f.windowTitle().toStdString();
    multi = f.fGlyphListView->MultiSelect();
    for (int i = 0; i < f.fGlyphListView->ItemCount(); ++i)
      offered.push_back(f.fGlyphListView->GetRowData(i)->GlyphIndex());
    // The row of B, chosen and OK.
    for (int i = 0; i < f.fGlyphListView->ItemCount(); ++i)
      f.fGlyphListView->SetSelected(i, f.fGlyphListView->GetRowData(i)->GlyphIndex() == b);
    f.btnOK->click();
  });
  TSelectedGlyphList chosen;
  // The glyph passed as a is the composite being edited. It is hidden along with its users,
  // because choosing one of them would make the glyph contain itself: Agrave uses A, so A can't
  // take Agrave as a member.
  ASSERT_TRUE(sans->SelectCompositeGlyphMembers(font.LayerInstance(), chosen,
                                                TGlyphMemberFormStyle::gmfsCompositeMemberSingle, a, nullptr));
  EXPECT_EQ(caption, "Select Composite Glyph Member");
  EXPECT_FALSE(multi);
  EXPECT_EQ(chosen.Count(), 1);
  EXPECT_EQ(chosen.Items(0), b);
  const std::set<int32_t> shown(offered.begin(), offered.end());
  EXPECT_EQ(shown.count(a), 0u);
  EXPECT_EQ(shown.count(agrave), 0u);
  EXPECT_EQ(shown.count(b), 1u);
  // UsesGlyph has to hold for A itself as well, since A is hidden too and the sizes below would
  // otherwise differ by one. The sum shows that no other glyph was left out.
  int32_t users = 0;
  for (int32_t g = 0; g < font.Count(); ++g) users += font.Items(g)->UsesGlyph(a) ? 1 : 0;
  EXPECT_EQ(static_cast<int32_t>(offered.size()), font.Count() - users);
  // Cancel: nothing chosen.
  AnswerModal<TSelectCompositeGlyphMemberForm>([](TSelectCompositeGlyphMemberForm& f) { f.btnCancel->click(); });
  // With -1 there is no glyph to hide. Cancel is reported as false.
  EXPECT_FALSE(sans->SelectCompositeGlyphMembers(font.LayerInstance(), chosen,
                                                 TGlyphMemberFormStyle::gmfsCompositeMemberMultiple, -1, nullptr));
}

TEST_F(GlyphToolDialogs, TheChooserFiltersByNameTagAndAnchorAndOffersSeveral) {
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  TFontContainer& font = sans->FontContainer();
  // C and D get the tag that is searched for and E a different one, so the query must tell tags
  // apart and not merely find tagged glyphs.
  font.Items(Glyph(*sans, "C"))->TagObject().SetTagIndex(1);
  font.Items(Glyph(*sans, "D"))->TagObject().SetTagIndex(1);
  font.Items(Glyph(*sans, "E"))->TagObject().SetTagIndex(0);
  TSelectCompositeGlyphMemberForm form;
  // Font, layer and style are set before Initialize, which fills the list and picks the title for
  // the style.
  form.fFontContainer = &font;
  form.fLayer = font.LayerInstance().Layer();
  form.fStyle = TGlyphMemberFormStyle::gmfsKerningGroup;
  form.Initialize();
  EXPECT_EQ(form.windowTitle(), "Select Class Members");
  EXPECT_EQ(form.HelpContext(), 336);
  EXPECT_TRUE(form.fGlyphListView->MultiSelect());
  const int all = form.fGlyphListView->ItemCount();
  EXPECT_EQ(all, font.Count());
  EXPECT_TRUE(form.btnOK->isEnabled());
  // The extra entry comes first and means no filter, so a tag's position is its index plus 1.
  EXPECT_EQ(form.cbTagFilter->count(), font.Tags().Count() + 1);
  // One entry for no filter, then two for each anchor class, base before mark: the first class has
  // positions 1 and 2, the second 3 and 4.
  EXPECT_EQ(form.cbAnchorFilter->count(), 1 + 2 * font.GetFeatureSet().AnchorClasses().Count());
  // A filter of blanks filters nothing; a name part is found in any case.
  form.edFilter->setText("   ");
  EXPECT_EQ(form.fGlyphListView->ItemCount(), all);
  form.edFilter->setText("acute");
  const int acute = form.fGlyphListView->ItemCount();
  EXPECT_GT(acute, 10);
  for (int i = 0; i < acute; ++i)
    EXPECT_NE(QString::fromStdString(form.fGlyphListView->GetRowData(i)->Name()).indexOf("acute", 0, Qt::CaseInsensitive), -1);
  form.edFilter->clear();
  // Tag filter position 2 is the tag at index 1.
  form.cbTagFilter->setCurrentIndex(2);
  // The query is run by hand after a combo box is changed, while a change to edFilter shows in the
  // list at once.
  form.RunQuery();
  std::set<std::string> tagged;
  for (int i = 0; i < form.fGlyphListView->ItemCount(); ++i) tagged.insert(form.fGlyphListView->GetRowData(i)->Name());
  EXPECT_EQ(tagged, (std::set<std::string>{"C", "D"}));
  // Several chosen.
  form.fGlyphListView->SetSelected(0, true);
  form.fGlyphListView->SetSelected(1, true);
  EXPECT_EQ(form.SelectedGlyphIndexes().size(), 2u);
  TSelectedGlyphList list;
  // The list for the caller must hold as many glyphs as the form's own indexes.
  form.GetMultiGlyphSelection(list);
  EXPECT_EQ(list.Count(), 2);
  // Back to no tag filter, so that it can't narrow the anchor results below.
  form.cbTagFilter->setCurrentIndex(0);
  // An anchor side: every glyph offered carries that side of the class.
  ASSERT_GT(font.GetFeatureSet().AnchorClasses().Count(), 0);
  form.cbAnchorFilter->setCurrentIndex(2);  // the first class, its mark side
  form.RunQuery();
  const int marks = form.fGlyphListView->ItemCount();
  form.cbAnchorFilter->setCurrentIndex(1);  // its base side
  form.RunQuery();
  const int bases = form.fGlyphListView->ItemCount();
  EXPECT_GT(marks, 0);
  EXPECT_GT(bases, 0);
  // Rules out a filter that is ignored, since that would offer all the glyphs on both sides.
  EXPECT_LT(marks + bases, all);
  // Nothing found: OK is off.
  form.edFilter->setText("no glyph has this name");
  EXPECT_EQ(form.fGlyphListView->ItemCount(), 0);
  EXPECT_FALSE(form.btnOK->isEnabled());
}

TEST_F(GlyphToolDialogs, UsedByListsDirectUsersOnly) {
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  TFontContainer& font = sans->FontContainer();
  const int32_t a = Glyph(*sans, "A"), agrave = Glyph(*sans, "Agrave");
  // A composite of a composite: it uses A only through Agrave.
  font.DoAddGlyphByDefinition("Agrave.twice=Agrave", font.Count(), true);
  // Brings the indexes up to date before the new glyph is looked up by name.
  font.UpdateIndexes();
  const int32_t twice = Glyph(*sans, "Agrave.twice");
  // Shows that UsesGlyph follows components through other composites. The dialog has to apply a
  // narrower test, or this glyph would appear in its list.
  ASSERT_TRUE(font.Items(twice)->UsesGlyph(a));
  TSelectedGlyphList selected;
  // The form gets a pointer to this list, so the list has to outlive it.
  selected.SetSelected(a, true);
  TUsedByForm form(nullptr, &font);
  form.SelectedGlyphList = &selected;
  form.Initialize();
  std::set<int32_t> listed;
  for (int i = 0; i < form.Count(); ++i) listed.insert(form.Glyph(i)->GlyphIndex());
  // fontTools names the glyphs whose own components include A.
  const test::TProcessResult peer = test::RunPython(R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf = font["glyf"]
for index, name in enumerate(font.getGlyphOrder()):
    glyph = glyf[name]
    if glyph.isComposite() and any(c.glyphName == "A" for c in glyph.components):
        print(index)
)PY",
                                                    {test::SystemFont(kToolSans)});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::set<int32_t> direct;
  for (const std::string& line : test::NonEmptyLines(peer.Output)) direct.insert(std::stoi(line));
  ASSERT_FALSE(direct.empty());
  // Python reads the font from disk and doesn't know Agrave.twice. The indexes still agree because
  // that glyph was added at the end and moved no other.
  EXPECT_EQ(listed, direct);
  EXPECT_EQ(listed.count(agrave), 1u);
  EXPECT_EQ(listed.count(twice), 0u);
  EXPECT_EQ(listed.count(a), 0u);
  // The first row is selected, but only a click picks a glyph.
  EXPECT_EQ(form.lbGlyphs->ItemIndex(), 0);
  EXPECT_EQ(form.NewSelectedGlyph, -1);
  // Takes a row number, while NewSelectedGlyph holds the index of the glyph in that row.
  form.ItemClick(1);
  EXPECT_EQ(form.NewSelectedGlyph, form.Glyph(1)->GlyphIndex());
  // A glyph nobody uses: an empty list, and -1 through the controller.
  TSelectedGlyphList unused;
  unused.SetSelected(twice, true);
  TUsedByForm none(nullptr, &font);
  none.SelectedGlyphList = &unused;
  none.Initialize();
  EXPECT_EQ(none.Count(), 0);
  AnswerModal<TUsedByForm>([](TUsedByForm& f) { f.btnOK->click(); });
  // Closing with OK isn't enough to choose a glyph: with no row to click, the controller returns
  // -1.
  EXPECT_EQ(sans->ShowUsedBy(unused), -1);
  AnswerModal<TUsedByForm>([](TUsedByForm& f) {
    f.lbGlyphs->SetItemIndex(0);
    f.ItemDoubleClick();
  });
  // std::set is ordered, so its first element is the lowest index; the dialog's first row must
  // therefore be the direct user with the lowest glyph index.
  EXPECT_EQ(sans->ShowUsedBy(selected), *direct.begin());
}

// --- font information

TEST_F(GlyphToolDialogs, FontInformationOfDejaVuSansEqualsWhatFontToolsReads) {
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  const test::TProcessResult peer =
      test::RunPython(test::FixtureText("fontinformation_peer.py"), {test::SystemFont(kToolSans)});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  // For each row name, the value and the set of glyphs that reach it.
  std::map<std::string, std::pair<int, std::set<int>>> expected;
  std::istringstream lines(peer.Output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    int value = 0, index = 0;
    // A line holds a name, a value and then any number of glyph indexes; a line without indexes
    // leaves the set empty.
    fields >> name >> value;
    std::set<int> glyphs;
    while (fields >> index) glyphs.insert(index);
    expected[name] = {value, glyphs};
  }
  TFontPropertiesForm form;
  form.fFontContainer = &sans->FontContainer();
  form.fFileName = test::SystemFont(kToolSans);
  // Fills the pages without showing the form, so the font has to be set before it.
  form.FillPages();
  // Finds a row by the text of its first column, since the checks shouldn't depend on the order of
  // rows. It gives null when there is no such row, hence the assertions before a result is used.
  auto row = [&](const char* aName) -> QTreeWidgetItem* {
    const auto found = form.lvCalculated->findItems(aName, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  };
  ASSERT_EQ(form.lvCalculated->topLevelItemCount(), 19);
  ASSERT_NE(row("Number of Glyphs"), nullptr);
  EXPECT_EQ(row("Number of Glyphs")->text(1).toInt(), expected["glyphs"].first);
  // An empty third column marks a row with no glyph to go to.
  EXPECT_TRUE(row("Number of Glyphs")->text(2).isEmpty());
  for (const auto& [rowName, peerName] : {std::pair{"Max. Points", "maxPoints"}, {"Max. Contours", "maxContours"}}) {
    QTreeWidgetItem* item = row(rowName);
    ASSERT_NE(item, nullptr) << rowName;
    EXPECT_EQ(item->text(1).toInt(), expected[peerName].first) << rowName;
    // Several glyphs may share the maximum and the form names one of them, so the test asks
    // whether that one is in the peer's set.
    EXPECT_EQ(expected[peerName].second.count(item->text(2).toInt()), 1u) << rowName << " " << item->text(2).toStdString();
  }
  // Double clicks: nothing for a row without a glyph, the glyph for one with.
  form.CalculatedRowDoubleClicked(0);
  // -1 means that no glyph was picked, and the form stays open.
  EXPECT_EQ(form.fSelectGlyphIndex, -1);
  EXPECT_NE(form.result(), QDialog::Accepted);
  // The handler takes a row number, so the row found by name is turned back into one.
  form.CalculatedRowDoubleClicked(form.lvCalculated->indexOfTopLevelItem(row("Max. Points")));
  EXPECT_EQ(form.fSelectGlyphIndex, row("Max. Points")->text(2).toInt());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // A font without glyphs: no glyph index anywhere.
  TFontContainer empty;
  TFontPropertiesForm none;
  none.fFontContainer = &empty;
  none.FillPages();
  for (int i = 0; i < none.lvCalculated->topLevelItemCount(); ++i)
    EXPECT_TRUE(none.lvCalculated->topLevelItem(i)->text(2).isEmpty()) << i;
}

TEST_F(GlyphToolDialogs, TheHexViewShowsSixteenBytesALineUpTo4096) {
  const std::vector<uint8_t> twenty = {0x00, 0x41, 0xE9, 0x7E, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                       0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x30, 0x31, 0x32, 0x1F};
  // Twenty bytes make one full line of sixteen and one of four. The last byte, 0x1F, is below 32,
  // so the second line's text is "012" followed by a blank.
  const std::vector<std::string> lines = TableHexLines(twenty.data(), 20);
  ASSERT_EQ(lines.size(), 2u);
  // Below 32 a blank, 0xE9 as U+00E9.
  EXPECT_EQ(lines[0], "0000 0041E97E20212223 2425262728292A2B  A\xC3\xA9~ !\"#$%&'()*+");
  // Four bytes and twelve blanks padded to 38, four characters and twelve blanks.
  EXPECT_EQ(lines[1], "0010 3031321F" + std::string(25, ' ') + " 012 " + std::string(12, ' '));
  std::vector<uint8_t> large(5000, 0x20);
  const std::vector<std::string> many = TableHexLines(large.data(), static_cast<int64_t>(large.size()));
  // The 5000 bytes are cut at 4096, and 4096 / 16 is 256 lines. The last one starts at 255 * 16 =
  // 4080, which is 0FF0 in hex.
  EXPECT_EQ(many.size(), 256u);
  EXPECT_EQ(many.back().substr(0, 5), "0FF0 ");
  // A null pointer is accepted when the length is 0, as for an empty table.
  EXPECT_TRUE(TableHexLines(nullptr, 0).empty());
}

TEST_F(GlyphToolDialogs, TablesAreDeletedInTheDialogAndByTheControllerAfterOK) {
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  const TTag tags[3] = {TTag('D', 'S', 'I', 'G'), TTag('L', 'T', 'S', 'H'), TTag('z', 'z', 'z', 'z')};
  // Each table's content is its own four tag letters, which gives the size 4 in the list and makes
  // the hex view tell which table is shown.
  for (const TTag& tag : tags) font.UnknownTables().Add(tag).Stream().WriteBuffer(tag.c.data(), 4);
  {
    TFontPropertiesForm form;
    form.fFontContainer = &font;
    form.FillPages();
    ASSERT_EQ(form.lvTables->topLevelItemCount(), 3);
    EXPECT_EQ(form.lvTables->topLevelItem(0)->text(0), "DSIG");
    EXPECT_EQ(form.lvTables->topLevelItem(0)->text(1), "4");
    // DSIG has a description in the third column, while the made-up tag zzzz has none.
    EXPECT_FALSE(form.lvTables->topLevelItem(0)->text(2).isEmpty());
    EXPECT_TRUE(form.lvTables->topLevelItem(2)->text(2).isEmpty());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    // Deleting the last of three selects the new last.
    form.lvTables->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(form.btnDelete->isEnabled());
    // The letter z is 7A, so this is the content of the selected table.
    EXPECT_TRUE(form.meHex->toPlainText().startsWith("0000 7A7A7A7A"));
    form.btnDeleteClick();
    ASSERT_EQ(form.lvTables->topLevelItemCount(), 2);
    ASSERT_EQ(form.lvTables->selectedItems().size(), 1);
    EXPECT_EQ(form.lvTables->selectedItems().front()->text(0), "LTSH");
    // No row is selected again between these two calls: each deletion moves the selection to a
    // remaining row, and the next one relies on that.
    form.btnDeleteClick();
    form.btnDeleteClick();
    EXPECT_EQ(form.lvTables->topLevelItemCount(), 0);
    EXPECT_FALSE(form.btnDelete->isEnabled());
    EXPECT_TRUE(form.meHex->toPlainText().isEmpty());
    // The form just notes the tags. The font keeps its three tables until the controller acts on
    // the list after OK.
    ASSERT_EQ(form.fDeletedTableTags.size(), 3u);
    EXPECT_EQ(font.UnknownTables().Count(), 3);
  }
  // Through the controller: Esc deletes nothing; OK deletes in one step.
  AnswerModal<TFontPropertiesForm>([](TFontPropertiesForm& f) {
    f.lvTables->topLevelItem(0)->setSelected(true);
    f.btnDeleteClick();
    // QDialog answers the Esc key with reject(), so this takes the same path.
    f.reject();
  });
  // The return value is the glyph to go to, and -1 says that none was picked. It is the same after
  // OK below, so the table count has to show whether anything was deleted.
  EXPECT_EQ(manager.ShowProperties(), -1);
  EXPECT_EQ(font.UnknownTables().Count(), 3);
  AnswerModal<TFontPropertiesForm>([](TFontPropertiesForm& f) {
    f.lvTables->topLevelItem(0)->setSelected(true);
    f.btnDeleteClick();
    f.btnOK->click();
  });
  EXPECT_EQ(manager.ShowProperties(), -1);
  ASSERT_EQ(font.UnknownTables().Count(), 2);
  EXPECT_EQ(font.UnknownTables().TableByTag(tags[0]), nullptr);
  EXPECT_EQ(test::NewestUndoStep(manager).Caption, "Delete Tables");
}

// --- the formula

TEST_F(GlyphToolDialogs, TheFormulaDialogStartsWithTheSelectedGlyphsFormula) {
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  const int32_t agrave = Glyph(*sans, "Agrave");
  // The selection is made before the command, as the dialog takes its starting formula from the
  // selected glyph.
  sans->SelectedGlyphList().SetSelected(agrave, true);
  const std::string expected = sans->FontContainer().Items(agrave)->ToFormula();
  ASSERT_FALSE(expected.empty());
  std::string shown;
  AnswerModal<TFormulaForm>([&](TFormulaForm& f) {
    shown = f.edFormula->text().toStdString();
    f.btnCancel->click();
  });
  // Cancel reports false, and the formula was read while the dialog was still open.
  EXPECT_FALSE(sans->CustomFormula());
  EXPECT_EQ(shown, expected);
}

// --- grabs

TEST_F(GlyphToolDialogs, GrabsOfEveryDialog) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the dialogs";
  const std::string look = test::RunForEveryLook();
  // An empty look means that this process has nothing to draw itself.
  if (look.empty()) return;
  // Built on a connection name that isn't opened here, so the theme is set by the next line and
  // not by the desktop.
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  auto grab = [&](QWidget& aForm, const char* aName) { test::GrabShownForLook(aForm, aName, look); };
  std::unique_ptr<TTrueTypeFontManager> sans = LoadSans();
  TFontContainer& font = sans->FontContainer();
  TTagsForm tags;
  tags.Initialize(&font);
  tags.AddTagClick();
  // Adds to the selection that AddTagClick made, so the picture shows two selected rows.
  tags.lvTags->topLevelItem(1)->setSelected(true);
  grab(tags, "tags");
  TFormInsertGlyphs insert;
  insert.FontContainerList = &font;
  insert.Initialize();
  // Shows three kinds of entry: plain names, a ligature built by a formula, and a range.
  insert.meGlyphNames->setPlainText("A.ss01 B.ss01\nf_f_i=f+f+i\nuni0410-uni0415");
  grab(insert, "insertglyphs-byname");
  insert.pcInsert->setCurrentIndex(TFormInsertGlyphs::pgByNumber);
  grab(insert, "insertglyphs-bynumber");
  TSelectCompositeGlyphMemberForm chooser;
  chooser.fFontContainer = &font;
  chooser.fLayer = font.LayerInstance().Layer();
  chooser.fStyle = TGlyphMemberFormStyle::gmfsCompositeMemberMultiple;
  chooser.Initialize();
  chooser.edFilter->setText("acute");
  grab(chooser, "selectcompositeglyphmember");
  TSelectedGlyphList selected;
  selected.SetSelected(Glyph(*sans, "A"), true);
  TUsedByForm usedBy(nullptr, &font);
  usedBy.SelectedGlyphList = &selected;
  usedBy.Initialize();
  grab(usedBy, "usedby");
  // The length is given explicitly because the data contains zero bytes, which would end a C
  // string at once.
  font.UnknownTables().Add(TTag('D', 'S', 'I', 'G')).Stream().WriteBuffer("\x00\x00\x00\x01\x00\x00\x00\x00", 8);
  TFontPropertiesForm info;
  info.fFontContainer = &font;
  info.fFileName = test::SystemFont(kToolSans);
  info.FillPages();
  grab(info, "fontinformation-calculated");
  info.pcPages->setCurrentIndex(TFontPropertiesForm::pgUnsupportedTables);
  // Selecting the table fills the hex view, which would otherwise be empty in the picture.
  info.lvTables->topLevelItem(0)->setSelected(true);
  grab(info, "fontinformation-tables");
}

}  // namespace
}  // namespace vf
