// The simple substitution page on Linux Libertine's ligatures and small
// capitals: typed names (commas or blanks, quotes, classes) and the hints
// that refuse what a lookup kind cannot take, a single substitution's glyph
// pairs, deleting rows, the pickers through the shell's dialog hook, and an
// edited small-capital item shaped by HarfBuzz in the exported font.
#include <QTest>

#include "fontdata/opentypetags.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "ui/designer/activesimpledata.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/designersimplepage.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/kerning/kerningdialogs.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {
namespace {

// Checks how typed names become the classes of substitution items, first as bare text splitting
// and then through the designer's page. The fixture's helpers need a loaded font and an opened
// form, so a test calls Load, Open and Show in that order before it touches Data() or Page(). From
// there texts are typed or rows selected, and the result is read back from the item, the page's
// widgets and the preview text. The last test carries one edit on through accept and export, and
// judges it by the shaped glyph names.
TEST(SimpleSubstitutionNames, CommasBlanksAndQuotesSplitAlike) {
  // Inside quotes a blank belongs to the name and a doubled quote stands for one quote, so "say
  // ""x""" is the single name say "x". Empty pieces are dropped: f,,i gives two names, and a comma
  // between blanks gives none.
  const struct {
    const char* Text;
    std::vector<std::string> Names;
  } cases[] = {{"f, i", {"f", "i"}},
               {"f i", {"f", "i"}},
               {"  f,i  ", {"f", "i"}},
               {"f,,i", {"f", "i"}},
               {"\"a b\" c", {"a b", "c"}},
               {"\"say \"\"x\"\"\"", {"say \"x\""}},
               {"@caps a.sc", {"@caps", "a.sc"}},
               {"", {}},
               {" , ", {}}};
  for (const auto& c : cases) EXPECT_EQ(SplitSimpleNames(c.Text), c.Names) << c.Text;
}

class SimplePageTest : public test::DesignerTest {
protected:
  // Reads from fForm, so it can be called after Open and not before. The cast is unchecked and
  // relies on the tsSimple entry holding substitution data.
  TActiveGSUBSimpleData& Data() {
    return static_cast<TActiveGSUBSimpleData&>(fForm->Data(TOpenTypeDesignerFrm::tsSimple));
  }
  // The page is looked up by type and object name, so renaming the widget "tsSimple" breaks the
  // tests built on it.
  TDesignerSimplePage& Page() { return *fForm->findChild<TDesignerSimplePage*>("tsSimple"); }
  // The designer on Libertine showing the lookup.
  void Show(TAbstractFeatureSetLookup* aLookup) {
    // A fatal assertion needs a void function and leaves Show alone; the calling test goes on with
    // its next line.
    ASSERT_NE(aLookup, nullptr);
    fForm->Tree().SetActiveLookupInLookupsCategory(aLookup);
    // Lets queued events run before the current tab is compared.
    QApplication::processEvents();
    ASSERT_EQ(fForm->pcEditor->currentIndex(), TOpenTypeDesignerFrm::tsSimple);
  }
  // The feature's lookup of that kind with the most items.
  TAbstractFeatureSetLookup* FeatureLookup(const char* aTag, TLookupKind aKind) {
    TOpenTypeFeatureList& features = fForm->FeatureSet().Features();
    TAbstractFeatureSetLookup* best = nullptr;
    // Starts below zero so that a lookup whose first subtable has no items still beats finding
    // nothing.
    int most = -1;
    // The search goes on after a match because several features can carry the same tag, for
    // instance for different languages.
    for (int i = 0; i < features.Count(); ++i)
      if (features[i]->fTag == OTTag(aTag))
        for (int k = 0; k < features[i]->fLookups.Count(); ++k) {
          TAbstractFeatureSetLookup* lookup = features[i]->fLookups[k];
          // The empty check guards the First() call below.
          if (lookup->GetLookupKind() != aKind || lookup->SubTables().Count() == 0) continue;
          // The size is judged by the first subtable. With counts 3, 7 and 7 the second lookup
          // wins, as an equal count does not replace the best.
          const int items = lookup->SubTables().First()->GetItemCount();
          if (items > most) best = lookup, most = items;
        }
    return best;
  }
  // The item of the shown subtable whose first input class holds the glyph.
  TGSUBSimpleItem* ItemOf(const std::string& aGlyph) {
    // Null comes back both for a name the font lacks and for a glyph no item starts with, so
    // callers assert on the result.
    TGlyphContainer* glyph = nullptr;
    if (!Font().GlyphByName(aGlyph, glyph)) return nullptr;
    for (int i = 0; i < Data().ItemCount(); ++i)
      if (Data().Item(i)->fInput->Count() > 0 && Data().Item(i)->fInput->Items(0)->ContainsGlyph(glyph))
        return Data().Item(i);
    return nullptr;
  }
  // Turns the item into its row by its position in the list's objects: the third object gives row
  // 2, and an empty list gives -1. The item has to be in the list as currently shown.
  void Select(TGSUBSimpleItem* aItem) {
    const int row = Page().lbSubSingle->Objects().empty()
                        ? -1
                        : static_cast<int>(std::find(Page().lbSubSingle->Objects().begin(),
                                                     Page().lbSubSingle->Objects().end(), aItem) -
                                           Page().lbSubSingle->Objects().begin());
    Page().lbSubSingle->SetItemIndex(row);
    // The row is set first so that the click acts on it.
    Page().lbSubSingle->Click();
    QApplication::processEvents();
  }
  // QLineEdit::setText does not emit editingFinished, so the exit handler is called directly to
  // have the text taken over.
  void TypeInput(const char* aText) {
    Page().edSubInput->setText(aText);
    Page().edSubInputExit();
    QApplication::processEvents();
  }
  void TypeOutput(const char* aText) {
    Page().edSubOutput->setText(aText);
    Page().edSubOutputExit();
    QApplication::processEvents();
  }
  // The name is stored without the "@" that the tests type in front of it. The feature set's class
  // list takes ownership, and the returned pointer refers to the class kept there.
  TGlyphClass* NamedClass(const std::string& aName, const std::vector<std::string>& aGlyphs) {
    auto group = std::make_unique<TGlyphClass>(&fForm->FeatureSet(), TGlyphClassSource::gcsUser);
    group->fName = aName;
    for (const std::string& name : aGlyphs) {
      TGlyphContainer* glyph = nullptr;
      EXPECT_TRUE(Font().GlyphByName(name, glyph)) << name;
      group->AddGlyph(glyph);
    }
    return fForm->FeatureSet().GlyphClasses().Add(std::move(group));
  }
  // Keeps the order of the list, so comparisons also catch swapped ligature components.
  static std::vector<std::string> Names(const TGlyphClassReferenceList& aList) {
    std::vector<std::string> names;
    for (int i = 0; i < aList.Count(); ++i) names.push_back(aList.Items(i)->GetDisplayName());
    return names;
  }
  void GrabAll(const std::string& aName) {
    Grab(*fForm, aName);
    fForm->setPalette(test::FeatureTreeDarkPalette());
    Grab(*fForm, aName + "_dark");
    // A default palette undoes the dark one, so later steps on the same form are not grabbed dark.
    fForm->setPalette(QPalette());
  }
};

TEST_F(SimplePageTest, LigatureComponentsTypedWithCommasOrBlanksAndRefusedOutputs) {
  Load(test::cLibertine);
  Open();
  Show(FeatureLookup("liga", TLookupKind::lkLigature));
  TDesignerSimplePage& page = Page();
  TGSUBSimpleItem* item = Data().SelectedItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(page.lbSubSingle->ItemIndex(), 0);
  // A ligature: all components in the input, Add for the input, no combo.
  EXPECT_EQ(page.edSubInput->text().toStdString(), SimpleClassesText(*item->fInput, false));
  EXPECT_TRUE(page.acSubSingleInputAdd->isEnabled());
  EXPECT_FALSE(page.acSubSingleInputReplace->isEnabled());
  // isVisibleTo asks whether the combo would show along with the page, so the answer does not
  // depend on the windows above it.
  EXPECT_FALSE(page.cbSubSingleOutput->isVisibleTo(&page));
  TypeInput("f, i");
  EXPECT_EQ(Names(*Data().SelectedItem()->fInput), (std::vector<std::string>{"f", "i"}));
  // The page writes the accepted names back in its own form: typed with a comma, shown with a
  // blank.
  EXPECT_EQ(page.edSubInput->text().toStdString(), "f i");
  // After the edit the last component is the glyph in focus.
  EXPECT_EQ(Data().GlyphInput()->Name(), "i");
  EXPECT_TRUE(fForm->HasEdits());
  // The item already holds f and i, so another text has to come between; otherwise the
  // blank-separated form could pass without having been read.
  TypeInput("f f");
  TypeInput("f i");
  EXPECT_EQ(Names(*Data().SelectedItem()->fInput), (std::vector<std::string>{"f", "i"}));
  // The preview spells out the components, not the ligature they produce.
  EXPECT_EQ(Data().SelectionToPreviewText(), "/f/i");
  GrabAll("designer_simple_page");

  // Refusals change nothing and say why.
  TGSUBSimpleItem* edited = Data().SelectedItem();
  // The names are copied before the refused text, to compare with afterwards.
  const std::vector<std::string> output = Names(*edited->fOutput);
  NamedClass("caps", {"A", "B", "C"});
  // A ligature substitution produces one glyph, so a class of three cannot be its output.
  TypeOutput("@caps");
  EXPECT_EQ(Names(*edited->fOutput), output);
  EXPECT_TRUE(page.lblSimpleHintOutput->isVisibleTo(&page));
  EXPECT_EQ(page.lblSimpleHintOutput->text().toStdString(),
            "The output is not valid for this lookup. Click the Help button for more information.");
  // One good name does not save the text: f is known, but the whole input is refused and the item
  // keeps f and i.
  TypeInput("f nosuchglyph");
  EXPECT_EQ(Names(*edited->fInput), (std::vector<std::string>{"f", "i"}));
  EXPECT_EQ(page.lblSimpleHintInput->text().toStdString(), "Incorrect glyph names and/or glyph classes");
  EXPECT_TRUE(TDesignerSimplePage::LabelIsRed(page.lblSubInput2));
  // Blanks contain no name at all, and an input without components is refused as well instead of
  // emptying the item.
  TypeInput("  ");
  EXPECT_EQ(Names(*edited->fInput), (std::vector<std::string>{"f", "i"}));
  EXPECT_TRUE(page.lblSimpleHintInput->isVisibleTo(&page));
  GrabAll("designer_simple_page_hints");
  // A good text clears the refusal.
  TypeInput("f l");
  EXPECT_FALSE(page.lblSimpleHintInput->isVisibleTo(&page));
  EXPECT_FALSE(TDesignerSimplePage::LabelIsRed(page.lblSubInput2));
  EXPECT_EQ(Names(*edited->fInput), (std::vector<std::string>{"f", "l"}));
}

TEST_F(SimplePageTest, ASingleSubstitutionFlattensIntoPairs) {
  Load(test::cLibertine);
  Open();
  Show(FeatureLookup("smcp", TLookupKind::lkSingleSubstitution));
  TDesignerSimplePage& page = Page();
  ASSERT_NE(Data().SelectedItem(), nullptr);
  NamedClass("three", {"a", "b", "c"});
  NamedClass("two", {"x.sc", "y.sc"});
  // A class of three against one output glyph gives three pairs: a, b and c each turn into z.sc.
  TypeInput("@three");
  TypeOutput("z.sc");
  ASSERT_EQ(Data().SingleSubsList().size(), 3u);
  for (const TFlatListItem& pair : Data().SingleSubsList()) EXPECT_EQ(pair.Right->Name(), "z.sc");
  EXPECT_EQ(Data().SingleSubsList()[2].Left->Name(), "c");
  ASSERT_EQ(page.cbSubSingleOutput->count(), 3);
  EXPECT_EQ(page.cbSubSingleOutput->itemText(1).toStdString(), "b -> z.sc");
  EXPECT_TRUE(page.cbSubSingleOutput->isVisibleTo(&page));
  TypeOutput("@two");
  // With three inputs and two outputs the pairs stop at the shorter class: a goes to x.sc, b to
  // y.sc, and c has no pair.
  ASSERT_EQ(Data().SingleSubsList().size(), 2u);
  EXPECT_EQ(Data().SingleSubsList()[1].Left->Name(), "b");
  EXPECT_EQ(Data().SingleSubsList()[1].Right->Name(), "y.sc");
  // Choosing a pair puts both its glyphs in focus.
  page.cbSubSingleOutput->setCurrentIndex(1);
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
  // it itself.
  emit page.cbSubSingleOutput->activated(1);
  QApplication::processEvents();
  EXPECT_EQ(Data().GlyphInput()->Name(), "b");
  EXPECT_EQ(Data().GlyphOutput()->Name(), "y.sc");
  // The focus moved to b, yet the edit still shows the whole class.
  EXPECT_EQ(page.edSubInput->text().toStdString(), "@three");
  GrabAll("designer_simple_page_pairs");
}

TEST_F(SimplePageTest, DeletingRowsAndAddingThroughTheDialogs) {
  Load(test::cLibertine);
  std::vector<std::string> titles;
  TDesignerShellHooks hooks;
  // Stands in for running the dialog: it notes the title, fills in the fields and returns the
  // result code a user would have caused.
  hooks.fExecDialog = [&](QDialog& aDialog) {
    titles.push_back(aDialog.windowTitle().toStdString());
    if (auto* pair = qobject_cast<TKerningNewPairForm*>(&aDialog)) {
      pair->fLeft.cbKind->setCurrentIndex(2);
      pair->fRight.cbKind->setCurrentIndex(2);
      pair->fLeft.edFilter->setText("uni2300");
      pair->fRight.edFilter->setText("y.sc");
      // Accepts only when OK is enabled, so names the dialog does not take show up as a missing
      // item.
      return pair->btnOk->isEnabled() ? static_cast<int>(QDialog::Accepted) : static_cast<int>(QDialog::Rejected);
    }
    return static_cast<int>(QDialog::Rejected);
  };
  Open(hooks);
  Show(FeatureLookup("smcp", TLookupKind::lkSingleSubstitution));
  TDesignerSimplePage& page = Page();
  TAbstractGSUBSimpleLookupSub* sub = Data().SubTable();
  ASSERT_NE(sub, nullptr);
  const int count = sub->Items().Count();
  // Delete on the last row selects the new last row.
  Select(Data().Item(count - 1));
  page.lbSubSingle->setFocus();
  QTest::keyClick(page.lbSubSingle, Qt::Key_Delete);
  ASSERT_EQ(sub->Items().Count(), count - 1);
  // With 5 rows, deleting row 4 leaves 4, and the selection lands on row 3, which is count - 2.
  EXPECT_EQ(Data().SelectedItem(), sub->Items()[count - 2]);
  EXPECT_EQ(page.lbSubSingle->ItemIndex(), count - 2);
  // Insert opens the new-item dialog in its substitution mode.
  QTest::keyClick(page.lbSubSingle, Qt::Key_Insert);
  // A single title also proves that Delete asked nothing.
  ASSERT_EQ(titles, std::vector<std::string>{"New Substitution"});
  // One deleted and one added brings the number back to the start.
  EXPECT_EQ(sub->Items().Count(), count);
  ASSERT_NE(Data().SelectedItem(), nullptr);
  EXPECT_EQ(page.edSubOutput->text().toStdString(), "y.sc");
  EXPECT_EQ(page.edSubInput->text().toStdString(), "uni2300");
  // Every row gone: no selection, no Delete, no text boxes.
  while (sub->Items().Count() > 0) page.acSubSingleDelete->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Data().SelectedItem(), nullptr);
  EXPECT_FALSE(page.acSubSingleDelete->isEnabled());
  EXPECT_FALSE(page.edSubInput->isEnabled());
  EXPECT_FALSE(page.edSubOutput->isEnabled());
  EXPECT_TRUE(page.acSubSingleAdd->isEnabled());
}

// After an edit of a small-capital item the exported font substitutes the
// new glyph (HarfBuzz as the judge).
TEST_F(SimplePageTest, AnEditedSmallCapitalShapesInTheExportedFont) {
  Load(test::cLibertine);
  Open();
  Show(FeatureLookup("smcp", TLookupKind::lkSingleSubstitution));
  TGSUBSimpleItem* item = ItemOf("a");
  ASSERT_NE(item, nullptr);
  // The input must be the glyph a alone; with a larger class the new output would change other
  // letters too.
  ASSERT_TRUE(item->fInput->Items(0)->IsSingleClass());
  Select(item);
  EXPECT_EQ(Page().edSubInput->text().toStdString(), "a");
  TypeOutput("b.sc");
  EXPECT_EQ(Names(*item->fOutput), std::vector<std::string>{"b.sc"});
  fForm->accept();
  const test::TScratch scratch("simple-page-export");
  const std::string out = scratch.fPath + "/libertine.otf";
  ExportFont(out);
  // The first b.sc comes from the edited item, the second from the untouched item for b. Without
  // the edit, the two names would differ.
  EXPECT_EQ(ShapedNames(out, "ab", "smcp"), (std::vector<std::string>{"b.sc", "b.sc"}));
}

}  // namespace
}  // namespace vf
