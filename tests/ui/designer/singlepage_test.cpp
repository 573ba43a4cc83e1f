// The single adjustment page on Linux Libertine's single adjustments: the
// list, its filter and Delete, the glyph combo, the four values with Reset,
// Clear and "Disable Unused Settings", an empty class, the add dialog; and on
// Inter's variable font a master without a value of its own.
#include <QTest>

#include "fontdata/gposvalues.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpossinglelookup.h"
#include "ui/designer/activesingledata.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/designersinglepage.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/kerning/kerningdialogs.h"
#include "ui/designer/tree/featuresettree.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Drives the single adjustment page and checks that its list, glyph combo and spin boxes agree
// with the stored adjustments. OpenSingles loads a font, opens the designer and activates the
// first single adjustment lookup; Data() and Page() depend on that form. Edits then run both ways:
// through widgets, with the stored value read back, and straight into the data, with the page read
// back. Direct changes to the data stand between BeginUpdate and EndUpdate so that the page
// follows them. The value in the edits belongs to the chosen master, which the variable font test
// switches.
class SinglePageTest : public test::DesignerTest {
protected:
  TActiveGPOSSingleData& OpenSingles(const std::string& aFile, TDesignerShellHooks aHooks = {}) {
    Load(aFile);
    TOpenTypeDesignerFrm& form = Open(std::move(aHooks));
    fLookup = FirstOfKind(form.FeatureSet(), TLookupKind::lkSingleAdjustment);
    // A non-fatal check, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_NE(fLookup, nullptr);
    form.Tree().SetActiveLookupInLookupsCategory(fLookup);
    QApplication::processEvents();
    return Data();
  }
  TActiveGPOSSingleData& Data() {
    return static_cast<TActiveGPOSSingleData&>(fForm->Data(TOpenTypeDesignerFrm::tsSingle));
  }
  TDesignerSinglePage& Page() { return *fForm->findChild<TDesignerSinglePage*>("tsSingle"); }
  // QSpinBox signals a change only when the number differs, so a test has to type something other
  // than the value shown.
  static void Type(QSpinBox* aSpin, int aValue) {
    aSpin->setValue(aValue);
    QApplication::processEvents();
  }
  // The page's four edits: value and enabled state.
  static void ExpectEdits(TDesignerSinglePage& aPage, const int (&aValues)[4], uint16_t aEnabled) {
    QSpinBox* spins[] = {aPage.seSingleXAdvance, aPage.seSingleYAdvance, aPage.seSingleXPlacement,
                         aPage.seSingleYPlacement};
    // Same order as the spin boxes above, with the OpenType value format bits: placement has the
    // low two, advance the next two. The mask 0x0004 therefore expects X advance alone to be
    // enabled, and 0x000F all four.
    const uint16_t bits[] = {0x0004, 0x0008, 0x0001, 0x0002};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(spins[i]->value(), aValues[i]) << i;
      EXPECT_EQ(spins[i]->isEnabled(), (aEnabled & bits[i]) != 0) << i;
    }
  }
  TAbstractFeatureSetLookup* fLookup = nullptr;
};

TEST_F(SinglePageTest, ValuesOfLibertineEditResetAndClear) {
  TActiveGPOSSingleData& data = OpenSingles(test::cLibertine);
  TDesignerSinglePage& page = Page();
  // The end of the test moves on to the second adjustment, so one is not enough.
  ASSERT_GT(data.ItemCount(), 1);
  ASSERT_TRUE(data.ValidSingle());
  EXPECT_EQ(page.lbKerningSingle->Count(), data.ItemCount());
  EXPECT_EQ(page.lbKerningSingle->ItemIndex(), 0);
  EXPECT_EQ(data.fSingle, data.Item(0));
  // The combo holds the class's glyphs and shows the primary one.
  EXPECT_EQ(page.cmbSingle->count(), data.GlyphClass()->Count());
  EXPECT_EQ(page.cmbSingle->currentText().toStdString(), data.Glyph()->Name());
  // A copy, since the edits below change the value behind the pointer.
  const TOTGPOSValue original = *data.Value();
  ExpectEdits(page, {original.fXAdvance, original.fYAdvance, original.fXPlacement, original.fYPlacement}, 0x000F);
  // Relative to the old value, so the edit is a real change whatever the font holds.
  Type(page.seSingleXAdvance, original.fXAdvance + 25);
  Type(page.seSingleYPlacement, -40);
  EXPECT_EQ(data.Value()->fXAdvance, original.fXAdvance + 25);
  EXPECT_EQ(data.Value()->fYPlacement, -40);
  // The value is the adjustment's own: the master's stored one.
  EXPECT_EQ(data.fSingle->fLayers->FindByLayer(Font().FontMasters().DefaultMaster())->fValue.fXAdvance,
            original.fXAdvance + 25);
  EXPECT_TRUE(fForm->HasEdits());
  // Reset returns both edited fields to what they were before the edits, while Clear further down
  // writes zeros.
  QTest::mouseClick(page.btnSingleReset, Qt::LeftButton);
  EXPECT_EQ(data.Value()->fXAdvance, original.fXAdvance);
  EXPECT_EQ(data.Value()->fYPlacement, original.fYPlacement);
  EXPECT_EQ(page.seSingleXAdvance->value(), original.fXAdvance);
  QTest::mouseClick(page.btnSingleClear, Qt::LeftButton);
  // Zero is a value like any other here: the edits stay enabled after Clear.
  ExpectEdits(page, {0, 0, 0, 0}, 0x000F);
  EXPECT_EQ(data.Value()->fXAdvance, 0);
  // Another adjustment from the list: its own value and class.
  page.lbKerningSingle->SetItemIndex(1);
  page.lbKerningSingle->Click();
  EXPECT_EQ(data.fSingle, data.Item(1));
  EXPECT_EQ(page.seSingleXAdvance->value(), data.Value()->fXAdvance);
  EXPECT_EQ(data.SelectionToPreviewText(), "/" + data.Glyph()->Name());
  Grab(*fForm, "designer_single_page");
  fForm->setPalette(test::FeatureTreeDarkPalette());
  Grab(*fForm, "designer_single_page_dark");
}

TEST_F(SinglePageTest, DisableUnusedSettingsFollowsTheSubtableFormats) {
  TActiveGPOSSingleData& data = OpenSingles(test::cLibertine);
  TDesignerSinglePage& page = Page();
  // Every adjustment uses X advance only: only that edit stays.
  for (int i = 0; i < data.ItemCount(); ++i)
    for (int m = 0; m < data.Item(i)->fLayers->Count(); ++m) {
      // Written through a reference straight into the stored layers, so the page learns nothing of
      // it until the check box is clicked.
      TOTGPOSValue& v = (*data.Item(i)->fLayers)[m].fValue;
      // Each adjustment gets its own number: the first 10, the second 11. The page shows the
      // first, hence the 10 expected below.
      v.fXAdvance = static_cast<int16_t>(10 + i);
      // A field counts as unused when it is zero in the adjustments, so these three have to be
      // cleared.
      v.fYAdvance = v.fXPlacement = v.fYPlacement = 0;
    }
  QTest::mouseClick(page.cbSingleHideUnused, Qt::LeftButton);
  ASSERT_TRUE(page.cbSingleHideUnused->isChecked());
  ExpectEdits(page, {10, 0, 0, 0}, 0x0004);
  EXPECT_EQ(page.EditMask(), 0x0004);
  // No adjustment uses any field: all four again.
  for (int i = 0; i < data.ItemCount(); ++i)
    for (int m = 0; m < data.Item(i)->fLayers->Count(); ++m) (*data.Item(i)->fLayers)[m].fValue.fXAdvance = 0;
  // The loop above changed the layers directly while the box stayed checked. The forced flag
  // inside an update makes the page work out its enabled edits again.
  fForm->BeginUpdate();
  data.ForceHideSettingsFlag();
  fForm->EndUpdate(false);
  // An empty mask would leave nothing to type into, so when no field is in use all four edits
  // open.
  ExpectEdits(page, {0, 0, 0, 0}, 0x000F);
  QTest::mouseClick(page.cbSingleHideUnused, Qt::LeftButton);
  EXPECT_EQ(page.EditMask(), 0x000F);
}

TEST_F(SinglePageTest, FilterDeleteAndAnEmptyClass) {
  TActiveGPOSSingleData& data = OpenSingles(test::cLibertine);
  TDesignerSinglePage& page = Page();
  const int all = data.ItemCount();
  // Taken from the last adjustment, so the filter has at least one match.
  TGlyphContainer* glyph = data.Item(all - 1)->fGlyphClass->Glyph(0);
  // The blanks around the name must not keep it from being found.
  page.edFilterSingle->setText(QString::fromStdString(" " + glyph->Name() + " "));
  ASSERT_GT(page.lbKerningSingle->Count(), 0);
  // The filter goes by the glyphs in the class: each row left must belong to an adjustment that
  // covers this glyph.
  for (void* item : page.lbKerningSingle->Objects())
    EXPECT_TRUE(static_cast<TGPOSSingle*>(item)->fGlyphClass->ContainsGlyph(glyph));
  // The current adjustment has to be one that passes the filter, too.
  EXPECT_TRUE(data.fSingle->fGlyphClass->ContainsGlyph(glyph));
  // A text that names no glyph lists every adjustment.
  page.edFilterSingle->setText("no such glyph");
  EXPECT_EQ(page.lbKerningSingle->Count(), all);
  // The full list is needed again for the row counts below.
  page.edFilterSingle->clear();
  // Deleting the last adjustment selects the new last one.
  data.SetSingle(data.Item(all - 1));
  // Fetched before the deletion. With 5 adjustments, index 4 goes and the one at index 3 becomes
  // current.
  TGPOSSingle* beforeLast = data.Item(all - 2);
  page.lbKerningSingle->setFocus();
  QTest::keyClick(page.lbKerningSingle, Qt::Key_Delete);
  EXPECT_EQ(data.ItemCount(), all - 1);
  EXPECT_EQ(data.fSingle, beforeLast);
  EXPECT_EQ(page.lbKerningSingle->Count(), all - 1);
  // An adjustment whose class is empty selects no glyph: 0 and disabled.
  fForm->BeginUpdate();
  // The feature set owns the class, and the new adjustment refers to that same object, as the
  // address check below shows.
  TGlyphClass& empty = *fForm->FeatureSet().GlyphClasses().Add(std::make_unique<TGlyphClass>(&fForm->FeatureSet()));
  auto single = std::make_unique<TGPOSSingle>(&fForm->FeatureSet(), &empty);
  // The default master gets a stored value, so the missing glyph is what disables the edits, not a
  // missing layer.
  single->fLayers->AddMaster(Font().FontMasters().DefaultMaster());
  data.AddSingle(std::move(single));
  fForm->EndUpdate(true);
  ASSERT_NE(data.fSingle, nullptr);
  EXPECT_EQ(data.fSingle->fGlyphClass, &empty);
  EXPECT_EQ(data.Glyph(), nullptr);
  ExpectEdits(page, {0, 0, 0, 0}, 0);
  EXPECT_EQ(page.cmbSingle->count(), 0);
  EXPECT_FALSE(page.btnSingleReset->isEnabled());
  // An adjustment without glyphs can still be removed.
  EXPECT_TRUE(page.acSingleDelete->isEnabled());
  // Everything selected and deleted: an empty page.
  for (int i = 0; i < data.ItemCount(); ++i) data.fSelection.push_back(data.Item(i));
  // The selection is filled and deleted on the data itself, not through the page's action, so the
  // test brackets the change.
  fForm->BeginUpdate();
  data.SelectionDelete();
  fForm->EndUpdate(true);
  EXPECT_EQ(data.ItemCount(), 0);
  EXPECT_EQ(page.lbKerningSingle->Count(), 0);
  EXPECT_FALSE(page.acSingleDelete->isEnabled());
  // Add must remain usable on an empty page, or no adjustment could be made there again.
  EXPECT_TRUE(page.acSingleAdd->isEnabled());
}

TEST_F(SinglePageTest, AddThroughTheSingleItemDialog) {
  bool cancel = false;
  TDesignerShellHooks hooks;
  // The flag is captured by reference, so one hook plays both the cancelled and the accepted
  // dialog. The cast is unchecked: this test may open no other kind of dialog.
  hooks.fExecDialog = [&cancel](QDialog& aDialog) {
    auto& dialog = static_cast<TKerningNewSingleForm&>(aDialog);
    if (cancel) return static_cast<int>(QDialog::Rejected);
    dialog.edFilter->setText("zero");
    return dialog.btnOk->isEnabled() ? static_cast<int>(QDialog::Accepted) : static_cast<int>(QDialog::Rejected);
  };
  TActiveGPOSSingleData& data = OpenSingles(test::cLibertine, hooks);
  TDesignerSinglePage& page = Page();
  const int count = data.ItemCount();
  cancel = true;
  page.acSingleAdd->trigger();
  // A cancelled dialog leaves the lookup as it was.
  EXPECT_EQ(data.ItemCount(), count);
  cancel = false;
  page.lbKerningSingle->setFocus();
  // The key has to lead to the same dialog as the Add action above.
  QTest::keyClick(page.lbKerningSingle, Qt::Key_Insert);
  ASSERT_EQ(data.ItemCount(), count + 1);
  ASSERT_NE(data.Glyph(), nullptr);
  EXPECT_EQ(data.Glyph()->Name(), "zero");
  // The new adjustment starts with one stored layer, which is why its edits are enabled at once.
  EXPECT_EQ(data.fSingle->fLayers->Count(), 1);
  EXPECT_EQ(page.lbKerningSingle->Object(page.lbKerningSingle->ItemIndex()), data.fSingle);
  EXPECT_TRUE(page.seSingleXAdvance->isEnabled());
}

TEST_F(SinglePageTest, AMasterWithoutAValueOfItsOwnOnInter) {
  TActiveGPOSSingleData& data = OpenSingles(test::SystemFont("truetype/inter-vf/Inter-roman.var.ttf"));
  TDesignerSinglePage& page = Page();
  TFontMasters& masters = Font().FontMasters();
  ASSERT_GT(masters.Count(), 1);
  ASSERT_TRUE(data.ValidSingle());
  // Each master with a stored value edits its own.
  for (int i = 0; i < masters.Count(); ++i) {
    // Masters without a stored value are left to the second half of the test.
    if (!data.fSingle->fLayers->FindByLayer(&masters[i])) continue;
    fForm->MasterSelected(i);
    QApplication::processEvents();
    ASSERT_TRUE(data.IsMaster());
    EXPECT_TRUE(page.seSingleXAdvance->isEnabled());
    // The number depends on the master: 7 for the first, 8 for the second. The lookup by layer
    // then shows that the edit reached the right one.
    Type(page.seSingleXAdvance, 7 + i);
    EXPECT_EQ(data.fSingle->fLayers->FindByLayer(&masters[i])->fValue.fXAdvance, 7 + i);
    EXPECT_TRUE(data.MasterHasData(0, &masters[i]));
  }
  // A master without a stored value: shown, disabled; Add makes one.
  int master = -1;
  for (int i = 0; i < masters.Count() && master < 0; ++i)
    if (!data.fSingle->fLayers->FindByLayer(&masters[i])) master = i;
  // If the font stores a value for each master, the last master's value is removed to create the
  // case.
  if (master < 0) {
    master = masters.Count() - 1;
    data.fSingle->fLayers->DeleteMaster(&masters[master]);
  }
  fForm->MasterSelected(master);
  QApplication::processEvents();
  // The master is selected but has no data of its own, so the value is displayed and cannot be
  // edited.
  EXPECT_FALSE(data.IsMaster());
  EXPECT_FALSE(data.MasterHasData(0, &masters[master]));
  EXPECT_FALSE(page.seSingleXAdvance->isEnabled());
  EXPECT_EQ(page.EditMask(), 0);
  // Kept to show that adding a layer stores the number already on display; the edit must not jump.
  const int shown = page.seSingleXAdvance->value();
  fForm->LayerAdd();
  QApplication::processEvents();
  EXPECT_TRUE(data.IsMaster());
  EXPECT_TRUE(data.MasterHasData(0, &masters[master]));
  EXPECT_EQ(page.seSingleXAdvance->value(), shown);
  EXPECT_TRUE(page.seSingleXAdvance->isEnabled());
  // Differs from the number shown, so the spin box signals, and the value must land in the newly
  // added layer.
  Type(page.seSingleXAdvance, shown - 11);
  EXPECT_EQ(data.fSingle->fLayers->FindByLayer(&masters[master])->fValue.fXAdvance, shown - 11);
  // Removing the master's value again disables the edits.
  fForm->LayerDelete();
  QApplication::processEvents();
  // Deleting the layer returns the master to the display-only state checked before the add.
  EXPECT_FALSE(data.MasterHasData(0, &masters[master]));
  EXPECT_FALSE(page.seSingleXAdvance->isEnabled());
  Grab(*fForm, "designer_single_page_inter");
}

}  // namespace
}  // namespace vf
