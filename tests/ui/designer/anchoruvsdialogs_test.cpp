// The anchor manager and the Unicode variation sequence dialogs, on their
// own and through the font controller: each use is one undo step, the
// variation sequences reach the exported cmap (fontTools reads it back) and
// the .uvs files round-trip through the dialog.
#include <QTest>

#include <cctype>
#include <filesystem>

#include "font/univarsequences.h"
#include "foundation/codepointnotation.h"
#include "foundation/inifile.h"
#include "project/vellumforgeproject.h"
#include "outline/anchorclasses.h"
#include "support/undostep.h"
#include "ui/designer/anchormanagerform.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/uvsform.h"

namespace vf {
namespace {

const char* const cDejaVu = "truetype/dejavu/DejaVuSans.ttf";

// Runs each test on DejaVu Sans with the real designer dialogs installed, so that the controller's
// Show calls open the forms under test.
class AnchorUVSDialogsTest : public test::DesignerTest {
protected:
  void SetUp() override {
    DesignerTest::SetUp();
    // The call hands back the forms that were installed before; they are kept for TearDown.
    fSavedForms = SetDesignerForms(std::make_unique<TOpenTypeDesignerForms>(nullptr, TDesignerShellHooks{}));
    Load(test::SystemFont(cDejaVu));
  }
  void TearDown() override {
    // The earlier forms go back before the base class tears down, the reverse of the order in
    // SetUp.
    SetDesignerForms(std::move(fSavedForms));
    DesignerTest::TearDown();
  }
  // The pointer starts as null, so a name that GlyphByName fills nothing in for gives null.
  TGlyphContainer* Glyph(const std::string& aName) {
    TGlyphContainer* glyph = nullptr;
    Font().GlyphByName(aName, glyph);
    return glyph;
  }
  // Writes each sequence as decimal base/selector:glyph with a space after it, so 0x41 with 0xFE00
  // and glyph A gives "65/65024:A ". The list's own order is kept, so comparisons check the order
  // as well; a sequence without a glyph shows "-".
  static std::string Listing(const TUniVarSequences& aList) {
    std::string out;
    for (int i = 0; i < aList.Count(); ++i)
      out += std::to_string(aList.Items(i).Base) + "/" + std::to_string(aList.Items(i).Selector) + ":" +
             (aList.Items(i).Glyph ? aList.Items(i).Glyph->Name() : "-") + " ";
    return out;
  }
  static std::vector<std::string> AnchorNames(TOpenTypeFeatureSet& aSet) {
    std::vector<std::string> names;
    for (int i = 0; i < aSet.AnchorClasses().Count(); ++i) names.push_back(aSet.AnchorClasses()[i].fName);
    return names;
  }
  // Grabs the dialog light, dark and (in its own run) doubled.
  static void GrabAll(QWidget& aDialog, const std::string& aName) {
    aDialog.show();
    Grab(aDialog, aName);
    const QPalette light = aDialog.palette();
    aDialog.setPalette(test::FeatureTreeDarkPalette());
    Grab(aDialog, aName + "_dark");
    // The light palette comes back so that whatever the test does next with the dialog is not left
    // in dark colours.
    aDialog.setPalette(light);
  }
  std::unique_ptr<TDesignerForms> fSavedForms;
};

// --- the anchor manager

TEST_F(AnchorUVSDialogsTest, AnchorManagerAddsRenamesAndRefusesBadNames) {
  // The form edits a separate set filled from the font's, so the direct calls below can be checked
  // without the controller or an undo step.
  auto set = NewStagedFeatureSet(Font());
  set->AssignVX14(Font().GetFeatureSet());
  const std::vector<std::string> before = AnchorNames(*set);
  ASSERT_FALSE(before.empty());
  TAnchorManagerFrm form;
  form.Initialize(*set);
  EXPECT_EQ(form.lbClasses->count(), static_cast<int>(before.size()));
  EXPECT_EQ(form.lbClasses->currentRow(), 0);
  EXPECT_TRUE(form.btnRename->isEnabled());
  EXPECT_TRUE(form.btnDelete->isEnabled());
  std::vector<std::string> messages;
  // Answers each message box with OK and collects its text. It has to live as long as boxes can
  // open, since a modal box would otherwise wait for a user.
  test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(messages, QMessageBox::Ok));
  // Refused: empty, blank, an existing name; accepted: another letter case.
  EXPECT_FALSE(form.AddClass(""));
  EXPECT_FALSE(form.AddClass("   "));
  EXPECT_FALSE(form.AddClass(before.front()));
  EXPECT_EQ(AnchorNames(*set), before);
  std::string upper = before.front();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Guards the case test: if the first name had no lower-case letter, its upper-case form would be
  // the same name and AddClass would rightly refuse it.
  ASSERT_NE(upper, before.front());
  EXPECT_TRUE(form.AddClass(upper));
  EXPECT_EQ(AnchorNames(*set).back(), upper);
  // Four calls leave three messages, because the accepted name shows none.
  EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a name for the anchor.",
                                                "Please enter a name for the anchor.",
                                                "This anchor name already exists."}));
  // Rename: unchanged does nothing, blank and taken names are refused.
  form.lbClasses->setCurrentRow(0);
  // Keeping the name counts as success; the check for taken names must not trip over the class's
  // own name.
  EXPECT_TRUE(form.RenameSelected(before.front()));
  EXPECT_FALSE(form.RenameSelected(" "));
  EXPECT_FALSE(form.RenameSelected(upper));
  // Blanks around the name are cut before it is stored.
  EXPECT_TRUE(form.RenameSelected(" renamed "));
  EXPECT_EQ(AnchorNames(*set).front(), "renamed");
  EXPECT_EQ(form.lbClasses->currentRow(), 0);
  // Deleting the last class selects the new last one.
  form.lbClasses->setCurrentRow(form.lbClasses->count() - 1);
  form.DeleteSelected();
  // One class was added and one deleted, so the count is back where it began. The deleted one is
  // the upper-case name, which was appended last.
  EXPECT_EQ(AnchorNames(*set).size(), before.size());
  EXPECT_EQ(form.lbClasses->currentRow(), form.lbClasses->count() - 1);
  GrabAll(form, "anchor_manager");
}

TEST_F(AnchorUVSDialogsTest, AnchorManagerThroughTheControllerIsOneUndoStep) {
  const std::vector<std::string> before = AnchorNames(Font().GetFeatureSet());
  // The script below renames row 0 and deletes row 1, so it needs two classes to start from.
  ASSERT_GE(before.size(), 2u);
  const int undo = fManager->UndoRedoRepeat().UndoCount();
  std::vector<std::string> messages;
  // Message boxes get Yes; the callback also sees the other modal widgets and acts on the anchor
  // manager alone.
  test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(messages, QMessageBox::Yes, [&](QWidget& aWidget) {
    auto* form = qobject_cast<TAnchorManagerFrm*>(&aWidget);
    if (!form) return;
    // The clicks are queued, not made here, so that they run in the dialog's own event loop once
    // this callback has returned.
    QMetaObject::invokeMethod(
        form,
        [form] {
          // Stands in for the input box. An empty starting value means the add command, anything
          // else the rename, which passes the present name; the captions are checked by the same
          // rule. Returning true accepts the value.
          form->fInputQuery = [](const std::string& aCaption, const std::string& aLabel, std::string& aValue) {
            EXPECT_EQ(aCaption, aValue.empty() ? "Enter anchor name" : "Enter new name");
            EXPECT_EQ(aLabel, aValue.empty() ? "Anchor name" : "New name");
            aValue = aValue.empty() ? "newanchor" : aValue + "2";
            return true;
          };
          form->AddClick();
          form->lbClasses->setCurrentRow(0);
          form->RenameClick();
          form->lbClasses->setCurrentRow(1);
          form->DeleteClick();
          // Closing ends the modal loop, which lets ShowAnchorManager return below.
          form->btnClose->click();
        },
        Qt::QueuedConnection);
  }));
  ASSERT_TRUE(fManager->ShowAnchorManager());
  // The same edits on the plain list of names: {a, b, c} becomes {a, c} by the erase, {a2, c} by
  // the rename and {a2, c, newanchor} by the add. The add came first in the dialog, but it
  // appends, so the result is the same.
  std::vector<std::string> expected = before;
  expected.erase(expected.begin() + 1);
  expected.front() += "2";
  expected.push_back("newanchor");
  EXPECT_EQ(AnchorNames(Font().GetFeatureSet()), expected);
  EXPECT_EQ(messages.size(), 1u);
  // Three edits inside one use of the dialog must add a single step.
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), undo + 1);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "OpenType Designer Changes");
  fManager->PerformUndo();
  EXPECT_EQ(AnchorNames(Font().GetFeatureSet()), before);
}

// --- the variation sequences

TEST_F(AnchorUVSDialogsTest, AddFormChecksItsInput) {
  TUniVarSequences list(&Font());
  list.AddSequence(0x41, 0xFE00, Glyph("A"));
  // Numbers without a prefix are decimal, "0x" and "$" mark hex, and blanks around a field are
  // allowed. 0x110000 is one past the last Unicode code point. "0x41" with "65024" is the pair
  // already in the list, refused although the glyph differs: base and selector alone make the key.
  const struct {
    const char* Base;
    const char* Selector;
    const char* Glyph;
    bool Modify;
    const char* Message;  // empty: accepted
  } cases[] = {
      {"x", "0xFE00", "B", false, "Please provide a valid code point for the base."},
      {"-1", "0xFE00", "B", false, "Please provide a valid code point for the base."},
      {"0x110000", "0xFE00", "B", false, "Please provide a valid code point for the base."},
      {"66", "", "B", false, "Please provide a valid code point for the selector."},
      {"66", "$FE00", "nosuchglyph", false, "Glyph not found in the font. Please provide a valid glyph name."},
      {"0x41", "65024", "B", false,
       "This sequence already exists. Please provide a unique combination of base and selector."},
      {" 0x42 ", " $FE00 ", " B ", false, ""},
      {"65", "65024", "B", true, ""},  // the same pair while modifying it
  };
  std::vector<std::string> messages;
  test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(messages, QMessageBox::Ok));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Base) + " " + c.Selector + " " + c.Glyph);
    // Each case gets a new form, and its three pointers are set before Initialize, which fills the
    // fields from them.
    TAddUVSForm form;
    form.FontContainer = &Font();
    form.UniVarSequences = &list;
    // Null means adding. An entry means modifying it, and then its own pair does not count as a
    // duplicate.
    form.UniVarSequence = c.Modify ? &list.Items(0) : nullptr;
    form.Initialize();
    if (c.Modify) {
      EXPECT_EQ(form.edBase->text().toStdString(), "65");
    }
    form.edBase->setText(c.Base);
    form.edSelector->setText(c.Selector);
    form.edGlyphName->setText(c.Glyph);
    // Drops the messages of the case before, so the comparison below sees this case's alone.
    messages.clear();
    EXPECT_EQ(form.CanClose(), *c.Message == 0);
    EXPECT_EQ(messages, *c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
  }
}

TEST_F(AnchorUVSDialogsTest, DialogEditsItsListAndRoundTripsFiles) {
  TUniVarSequences list(&Font());
  list.AddSequence(0x41, 0xFE00, Glyph("A"));
  list.AddSequence(0x42, 0xFE01, Glyph("B"));
  TUVSFrm form(nullptr, Font());
  // The dialog works on this local list, not on the font's, and needs it before Initialize.
  form.fUniVarSequences = &list;
  form.Initialize();
  EXPECT_EQ(form.vstGlyphNames->topLevelItemCount(), 2);
  EXPECT_EQ(form.lblInfo->text().toStdString(), "The font contains 2 UVSes");
  EXPECT_EQ(TUVSFrm::InfoText(1), "The font contains 1 UVS");
  // No row is selected yet, and both buttons depend on the selection.
  EXPECT_FALSE(form.btnModify->isEnabled());
  EXPECT_FALSE(form.btnClear->isEnabled());
  // Add: appended, not sorted.
  form.fExecAddForm = [](TAddUVSForm& aForm) {
    aForm.edBase->setText("0x30");
    aForm.edSelector->setText("0xFE00");
    aForm.edGlyphName->setText("zero");
    return aForm.CanClose();
  };
  form.AddClick();
  // 0x30 is 48, the lowest base, yet it stands last.
  EXPECT_EQ(Listing(list), "65/65024:A 66/65025:B 48/65024:zero ");
  EXPECT_EQ(form.lblInfo->text().toStdString(), "The font contains 3 UVSes");
  // Modify: another glyph for the same pair is taken.
  form.vstGlyphNames->topLevelItem(0)->setSelected(true);
  EXPECT_TRUE(form.btnModify->isEnabled());
  form.fExecAddForm = [](TAddUVSForm& aForm) {
    // The form opens with the old pair filled in, so changing the glyph name alone submits the
    // same pair again.
    EXPECT_EQ(aForm.edSelector->text().toStdString(), "65024");
    aForm.edGlyphName->setText("C");
    return aForm.CanClose();
  };
  form.ModifyClick();
  EXPECT_EQ(Listing(list), "65/65024:C 66/65025:B 48/65024:zero ");
  // Two rows: Modify off, Delete and Clear on; Delete removes both.
  form.vstGlyphNames->topLevelItem(2)->setSelected(true);
  EXPECT_FALSE(form.btnModify->isEnabled());
  EXPECT_TRUE(form.btnDelete->isEnabled());
  GrabAll(form, "uvs_dialog");
  form.DeleteClick();
  // Rows 0 and 2 went and the middle one stayed. Deleting must allow for shifting indexes: once
  // row 0 is gone, the old row 2 is at index 1.
  EXPECT_EQ(Listing(list), "66/65025:B ");

  // Save and load in every notation; loading sorts.
  test::TScratch scratch("uvsdialog");
  // Base and selector both lie above 0xFFFF, so every notation also has to carry five-digit
  // values.
  list.AddSequence(0x2A6B2, 0xE0100, Glyph("A"));
  // Appended after larger bases on purpose: the list now runs 0x42, 0x2A6B2, 0x41, and the sort on
  // loading has something to change.
  list.AddSequence(0x41, 0xFE00, Glyph("A"));
  // The notation is a shared setting that outlives this test, so the old value is kept and put
  // back after the loop.
  const uint8_t oldNotation = CurrentCodePointNotation();
  for (uint8_t notation : {cpnDecimal, cpnDollarHex, cpnZeroXHex, cpnBareHex}) {
    SCOPED_TRACE(int(notation));
    SetCurrentCodePointNotation(notation);
    const std::string path = scratch.fPath + "/n" + std::to_string(notation) + ".uvs";
    ASSERT_TRUE(form.SaveFile(path));
    EXPECT_EQ(form.SaveFileName(), "n" + std::to_string(notation) + ".uvs");
    // The expected result is a sorted copy taken before the list is emptied; after Clear, whatever
    // is in the list came from the file.
    TUniVarSequences saved(&Font());
    saved.Assign(list);
    saved.SortByBase();
    list.Clear();
    ASSERT_TRUE(form.LoadFile(path));
    EXPECT_EQ(Listing(list), Listing(saved));
  }
  SetCurrentCodePointNotation(oldNotation);
  // A file past the size cap is refused with a message; the list stays.
  const std::string before = Listing(list);
  const std::string huge = scratch.fPath + "/huge.uvs";
  // One byte over the limit, the smallest size that must be refused.
  test::WriteFileText(huge, std::string(static_cast<size_t>(TUniVarSequences::cMaxFileSize) + 1, 'x'));
  std::vector<std::string> messages;
  {
    // The inner scope ends this answerer before the next one, which has to press Yes, is made.
    test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(messages, QMessageBox::Ok));
    EXPECT_FALSE(form.LoadFile(huge));
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(huge), std::string::npos);
  EXPECT_EQ(Listing(list), before);
  // Clear asks, then removes all, not only the selected row.
  form.vstGlyphNames->topLevelItem(0)->setSelected(true);
  {
    test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(messages, QMessageBox::Yes));
    form.ClearClick();
  }
  // The vector still holds the message about the file, so the newest one is read from the back.
  EXPECT_EQ(messages.back(), "Are you sure you want to clear all Unicode Variation Sequences?");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(form.lblInfo->text().toStdString(), "The font contains 0 UVSes");
}

TEST_F(AnchorUVSDialogsTest, ControllerStepUndoAndTheExportedCmap) {
  // Removes any sequences the font came with, so the listing and the exported table hold the three
  // added below and nothing else. This is done on the font directly, before the undo count is
  // read, and is no step of its own.
  Font().UniVarSequences().Clear();
  const int undo = fManager->UndoRedoRepeat().UndoCount();
  test::TModalAnswerer answerer([&](QWidget& aWidget) {
    auto* form = qobject_cast<TUVSFrm*>(&aWidget);
    // False leaves a widget that is not this dialog unhandled.
    if (!form) return false;
    QMetaObject::invokeMethod(
        form,
        [form] {
          for (const char* line : {"0x41 0xFE00 B", "0x30 0xFE00 one", "0x2A6B2 0xE0100 A"}) {
            // The handler is replaced for each line and captures the pointer by value; AddClick
            // runs it at once.
            form->fExecAddForm = [line](TAddUVSForm& aForm) {
              const QStringList parts = QString(line).split(' ');
              aForm.edBase->setText(parts[0]);
              aForm.edSelector->setText(parts[1]);
              aForm.edGlyphName->setText(parts[2]);
              return aForm.CanClose();
            };
            form->AddClick();
          }
          form->btnOK->click();
        },
        Qt::QueuedConnection);
    return true;
  });
  ASSERT_TRUE(fManager->ShowUVS());
  // Decimal and in the order of entry: 0x2A6B2 is 173746 and 0xE0100 is 917760.
  EXPECT_EQ(Listing(Font().UniVarSequences()), "65/65024:B 48/65024:one 173746/917760:A ");
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), undo + 1);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Unicode Variation Sequences");

  // The exported font's cmap format 14 holds exactly the list.
  test::TScratch scratch("uvsexport");
  fManager->Project().ExportSettings().WriteString("options.ttf", "path", scratch.fPath);
  ASSERT_TRUE(fManager->ExportFontDesktop());
  ASSERT_FALSE(fManager->LastExportedFiles().empty());
  // fontTools keeps format 14 as selector to (base, glyph name) pairs, with None as the name where
  // the base keeps its usual glyph. Each sequence here names a glyph other than its base's own, so
  // a name is there to look up. Sorting the rows makes the output independent of the table's
  // order.
  const test::TProcessResult dump = test::RunPython(
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1])\n"
      "rows = []\n"
      "for t in f['cmap'].tables:\n"
      "    if t.format == 14:\n"
      "        for uvs, pairs in t.uvsDict.items():\n"
      "            rows += ['%X/%X:%d' % (uv, uvs, f.getGlyphID(name)) for uv, name in pairs]\n"
      "print(' '.join(sorted(rows)))\n",
      {fManager->LastExportedFiles().front()});
  ASSERT_EQ(dump.ExitCode, 0) << dump.Errors;
  // By glyph: the export writes production names in its own glyph order.
  const test::TProcessResult names = test::RunPython(
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1])\n"
      "cmap = f.getBestCmap()\n"
      "print('2A6B2/E0100:%d 30/FE00:%d 41/FE00:%d' % tuple(f.getGlyphID(cmap[c]) for c in (0x41, 0x31, 0x42)))\n",
      {fManager->LastExportedFiles().front()});
  ASSERT_EQ(names.ExitCode, 0) << names.Errors;
  // The second script prints its rows in the order the first one sorts them as text: "2A6B2",
  // "30", "41". Its glyphs come from the ordinary cmap through A, 1 and B, the characters whose
  // glyphs the dialog was given.
  EXPECT_EQ(dump.Output, names.Output);

  fManager->PerformUndo();
  // Undo leads back to the emptied list, not to what the font was loaded with.
  EXPECT_EQ(Font().UniVarSequences().Count(), 0);
  fManager->PerformRedo();
  EXPECT_EQ(Font().UniVarSequences().Count(), 3);
}

}  // namespace
}  // namespace vf
