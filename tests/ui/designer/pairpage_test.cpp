// The pair page on DejaVu Sans' kerning: the list, its filter and Delete,
// the glyph combos, the one kerning value and the eight numbers with Reset,
// Clear and the warning, the arrow keys, right to left, an empty subtable,
// the new-pair dialog, and on Inter's variable font an edit on a master
// without values of its own.
#include <QTest>

#include "font/charactercontainer.h"
#include "fontdata/gposvalues.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "ui/designer/activedata.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/designerpages.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/kerning/kerningdialogs.h"
#include "ui/designer/tree/featuresettree.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

class PairPageTest : public test::DesignerTest {
protected:
  TActiveGPOSPairData& OpenPairs(const std::string& aFile, TDesignerShellHooks aHooks = {}) {
    Load(aFile);
    TOpenTypeDesignerFrm& form = Open(std::move(aHooks));
    fLookup = FirstOfKind(form.FeatureSet(), TLookupKind::lkPairAdjustment);
    EXPECT_NE(fLookup, nullptr);
    form.Tree().SetActiveLookupInLookupsCategory(fLookup);
    QApplication::processEvents();
    return Data();
  }
  TActiveGPOSPairData& Data() {
    return static_cast<TActiveGPOSPairData&>(fForm->Data(TOpenTypeDesignerFrm::tsPair));
  }
  TDesignerPairPage& Page() {
    return *fForm->findChild<TDesignerPairPage*>("tsPair");
  }
  TGlyphContainer* GlyphOf(int32_t aCodePoint) { return Font().CharacterByCodepoint(aCodePoint)->Glyph(); }
  static void Type(QSpinBox* aSpin, int aValue) {
    aSpin->setValue(aValue);
    QApplication::processEvents();
  }
  TAbstractFeatureSetLookup* fLookup = nullptr;
};

const char* const cPairPageDejaVu = "truetype/dejavu/DejaVuSans.ttf";

TEST_F(PairPageTest, ListCombosAndTheKerningValue) {
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont(cPairPageDejaVu));
  TDesignerPairPage& page = Page();
  ASSERT_TRUE(data.ValidPair());
  ASSERT_TRUE(data.IsBasic());
  EXPECT_EQ(page.lbKerningPairs->Count(), data.ItemCount());
  EXPECT_EQ(page.lbKerningPairs->ItemIndex(), 0);
  // The combos hold the classes' glyphs and show the primary ones.
  EXPECT_EQ(page.cmbPairLeft->count(), data.fPair->fClassFirst->Count());
  EXPECT_EQ(page.cmbPairLeft->currentText().toStdString(), data.fGlyphFirst->Name());
  EXPECT_EQ(page.cmbPairRight->currentText().toStdString(), data.fGlyphSecond->Name());
  // Basic: the one value, the box to show the eight numbers.
  EXPECT_TRUE(page.cbPairShowAdvanced->isVisibleTo(&page));
  EXPECT_FALSE(page.AdvancedMode());
  EXPECT_TRUE(page.pnlPairValuesBasic->isVisibleTo(&page));
  EXPECT_EQ(page.seKerning->value(), data.ValueLeft()->fXAdvance);
  EXPECT_TRUE(page.seKerning->isEnabled());
  const int original = data.ValueLeft()->fXAdvance;
  Type(page.seKerning, original - 33);
  EXPECT_EQ(data.ValueLeft()->fXAdvance, original - 33);
  EXPECT_TRUE(fForm->HasEdits());
  // Arrow keys on the list: 10, Shift 100, Ctrl 1.
  page.lbKerningPairs->setFocus();
  QTest::keyClick(page.lbKerningPairs, Qt::Key_Right);
  EXPECT_EQ(data.ValueLeft()->fXAdvance, original - 23);
  QTest::keyClick(page.lbKerningPairs, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(data.ValueLeft()->fXAdvance, original - 123);
  QTest::keyClick(page.lbKerningPairs, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(data.ValueLeft()->fXAdvance, original - 122);
  EXPECT_EQ(page.seKerning->value(), original - 122);
  // Reset returns to the value the pair had when chosen; Clear zeroes.
  QTest::mouseClick(page.btnPairReset, Qt::LeftButton);
  EXPECT_EQ(data.ValueLeft()->fXAdvance, original);
  QTest::mouseClick(page.btnPairClear, Qt::LeftButton);
  EXPECT_EQ(data.ValueLeft()->fXAdvance, 0);
  EXPECT_EQ(page.seKerning->value(), 0);
  // The eight numbers; a value on the second glyph warns and keeps them.
  QTest::mouseClick(page.cbPairShowAdvanced, Qt::LeftButton);
  EXPECT_TRUE(page.AdvancedMode());
  EXPECT_TRUE(page.pnlPairValuesAdvanced->isVisibleTo(&page));
  EXPECT_EQ(page.lblPairValuesLeft->text().toStdString(), "First");
  EXPECT_FALSE(page.lblWarnPairBehaviour->isVisibleTo(&page));
  Type(page.seRightXAdvance, 15);
  EXPECT_EQ(data.ValueRight()->fXAdvance, 15);
  EXPECT_TRUE(page.lblWarnPairBehaviour->isVisibleTo(&page));
  EXPECT_FALSE(data.IsBasic());
  EXPECT_FALSE(page.cbPairShowAdvanced->isVisibleTo(&page));
  Grab(*fForm, "designer_pair_page_advanced");
  Type(page.seRightXAdvance, 0);
  EXPECT_TRUE(data.IsBasic());
  // A Y placement anywhere: not basic either.
  Type(page.seLeftYPlacement, 4);
  EXPECT_FALSE(data.IsBasic());
  EXPECT_TRUE(page.AdvancedMode());
  Type(page.seLeftYPlacement, 0);
  QTest::mouseClick(page.cbPairShowAdvanced, Qt::LeftButton);
  EXPECT_FALSE(page.AdvancedMode());
  // Another glyph of the class: the values stay the pair's.
  if (page.cmbPairRight->count() > 1) {
    page.cmbPairRight->setCurrentIndex(1);
    emit page.cmbPairRight->activated(1);
    EXPECT_EQ(data.GlyphRight()->Name(), page.cmbPairRight->itemText(1).toStdString());
  }
  Grab(*fForm, "designer_pair_page");
  fForm->setPalette(test::FeatureTreeDarkPalette());
  Grab(*fForm, "designer_pair_page_dark");
}

TEST_F(PairPageTest, FilterAndDelete) {
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont(cPairPageDejaVu));
  TDesignerPairPage& page = Page();
  const int all = data.ItemCount();
  TGlyphContainer* a = GlyphOf('A');
  page.edFilterPair->setText("A");
  ASSERT_GT(page.lbKerningPairs->Count(), 0);
  EXPECT_LT(page.lbKerningPairs->Count(), all);
  for (void* item : page.lbKerningPairs->Objects()) {
    auto* pair = static_cast<TGPOSPair*>(item);
    EXPECT_TRUE(pair->fClassFirst->ContainsGlyph(a) || pair->fClassSecond->ContainsGlyph(a));
  }
  EXPECT_NE(data.fPair, nullptr);
  // A text that names no glyph and is no single character: nothing.
  page.edFilterPair->setText("no such glyph");
  EXPECT_EQ(page.lbKerningPairs->Count(), 0);
  EXPECT_EQ(data.fPair, nullptr);
  EXPECT_FALSE(page.seKerning->isEnabled());
  EXPECT_EQ(page.seKerning->value(), 0);
  EXPECT_FALSE(page.acPairDelete->isEnabled());
  EXPECT_FALSE(page.cmbPairLeft->isEnabled());
  page.edFilterPair->clear();
  EXPECT_EQ(page.lbKerningPairs->Count(), all);
  // Delete selects the pair that takes the place, or the new last one.
  page.lbKerningPairs->SetItemIndex(1);
  page.lbKerningPairs->Click();
  TGPOSPair* next = data.Item(2);
  page.lbKerningPairs->setFocus();
  QTest::keyClick(page.lbKerningPairs, Qt::Key_Delete);
  EXPECT_EQ(data.ItemCount(), all - 1);
  EXPECT_EQ(data.fPair, next);
  data.SetPair(data.Item(data.ItemCount() - 1));
  TGPOSPair* beforeLast = data.Item(data.ItemCount() - 2);
  page.acPairDelete->trigger();
  EXPECT_EQ(data.fPair, beforeLast);
  EXPECT_EQ(page.lbKerningPairs->Count(), all - 2);
}

TEST_F(PairPageTest, AnEmptySubtable) {
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont(cPairPageDejaVu));
  TDesignerPairPage& page = Page();
  for (int i = 0; i < data.ItemCount(); ++i) data.fSelection.push_back(data.Item(i));
  fForm->BeginUpdate();
  data.SelectionDelete();
  fForm->EndUpdate(true);
  EXPECT_EQ(data.ItemCount(), 0);
  EXPECT_EQ(page.lbKerningPairs->Count(), 0);
  EXPECT_EQ(page.cmbPairLeft->count(), 0);
  EXPECT_FALSE(page.cmbPairLeft->isEnabled());
  EXPECT_FALSE(page.seKerning->isEnabled());
  EXPECT_TRUE(page.acPairAdd->isEnabled());
  EXPECT_FALSE(page.acPairDelete->isEnabled());
  EXPECT_TRUE(data.IsBasic());
  EXPECT_TRUE(page.cbPairShowAdvanced->isVisibleTo(&page));
  EXPECT_FALSE(page.btnPairReset->isEnabled());
}

TEST_F(PairPageTest, RightToLeftSwapsSidesAndCaptions) {
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont(cPairPageDejaVu));
  TDesignerPairPage& page = Page();
  TGlyphContainer* first = data.fGlyphFirst;
  // Right to left a plain kerning value is an X placement equal to the X
  // advance: the pairs are made so first.
  for (int i = 0; i < data.ItemCount(); ++i)
    for (int m = 0; m < data.Item(i)->fLayersFirst->Count(); ++m) {
      TOTGPOSValue& v = (*data.Item(i)->fLayersFirst)[m].fValue;
      v.fXPlacement = v.fXAdvance;
    }
  QTest::mouseClick(fForm->cbRightToLeft, Qt::LeftButton);
  ASSERT_TRUE(data.RightToLeft());
  EXPECT_EQ(page.lblFirstGlyph->text().toStdString(), "&Second:");
  EXPECT_EQ(page.lblSecondGlyph->text().toStdString(), "&First:");
  EXPECT_EQ(data.GlyphRight(), first);
  EXPECT_EQ(page.cmbPairRight->currentText().toStdString(), first->Name());
  // The kerning value writes the first glyph's X advance and X placement.
  Type(page.seKerning, -70);
  TOTGPOSValue* value = data.ValueRight();
  EXPECT_EQ(value->fXAdvance, -70);
  EXPECT_EQ(value->fXPlacement, -70);
  EXPECT_TRUE(data.IsBasic());
  QTest::mouseClick(page.cbPairShowAdvanced, Qt::LeftButton);
  EXPECT_EQ(page.lblPairValuesLeft->text().toStdString(), "Second");
  EXPECT_EQ(page.lblPairValuesRight->text().toStdString(), "First");
  Grab(*fForm, "designer_pair_page_rtl");
}

TEST_F(PairPageTest, AddPairsThroughTheNewPairDialog) {
  bool cancel = false;
  TDesignerShellHooks hooks;
  hooks.fExecDialog = [&cancel](QDialog& aDialog) {
    auto& dialog = static_cast<TKerningNewPairForm&>(aDialog);
    if (cancel) return static_cast<int>(QDialog::Rejected);
    dialog.fLeft.cbKind->setCurrentIndex(2);
    dialog.fRight.cbKind->setCurrentIndex(2);
    dialog.fLeft.edFilter->setText("uni2300");
    dialog.fRight.edFilter->setText("uni2301");
    return dialog.btnOk->isEnabled() ? static_cast<int>(QDialog::Accepted) : static_cast<int>(QDialog::Rejected);
  };
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont(cPairPageDejaVu), hooks);
  TDesignerPairPage& page = Page();
  const int count = data.ItemCount();
  cancel = true;
  page.acPairAdd->trigger();
  EXPECT_EQ(data.ItemCount(), count);
  cancel = false;
  page.lbKerningPairs->setFocus();
  QTest::keyClick(page.lbKerningPairs, Qt::Key_Insert);
  ASSERT_EQ(data.ItemCount(), count + 1);
  ASSERT_NE(data.fPair, nullptr);
  EXPECT_EQ(data.fGlyphFirst->Name(), "uni2300");
  EXPECT_EQ(data.fGlyphSecond->Name(), "uni2301");
  EXPECT_EQ(data.fPair->fLayersFirst->Count(), 1);
  EXPECT_EQ(data.fPair->fLayersSecond->Count(), 1);
  EXPECT_EQ(page.lbKerningPairs->Object(page.lbKerningPairs->ItemIndex()), data.fPair);
}

TEST_F(PairPageTest, AnEditOnAMasterWithoutValuesCreatesItsLayer) {
  TActiveGPOSPairData& data = OpenPairs(test::SystemFont("truetype/inter-vf/Inter-roman.var.ttf"));
  TDesignerPairPage& page = Page();
  TFontMasters& masters = Font().FontMasters();
  ASSERT_GT(masters.Count(), 1);
  ASSERT_TRUE(data.ValidPair());
  // A master the pair has no value of its own for.
  int master = -1;
  for (int i = 0; i < masters.Count() && master < 0; ++i)
    if (!data.fPair->fLayersFirst->FindByLayer(&masters[i])) master = i;
  if (master < 0) {
    data.fPair->fLayersFirst->DeleteMaster(&masters[masters.Count() - 1]);
    master = masters.Count() - 1;
  }
  fForm->MasterSelected(master);
  QApplication::processEvents();
  ASSERT_EQ(data.Layer(), &masters[master]);
  EXPECT_FALSE(data.MasterHasData(0, &masters[master]));
  // The same number typed again still makes the master's own value.
  const int shown = page.seKerning->value();
  fForm->BeginUpdate();
  data.SetValueLeftCoord(static_cast<int16_t>(shown), 0, 0, 0);
  fForm->EndUpdate(true);
  EXPECT_NE(data.fPair->fLayersFirst->FindByLayer(&masters[master]), nullptr);
  EXPECT_TRUE(data.MasterHasData(0, &masters[master]));
  Type(page.seKerning, shown - 20);
  EXPECT_EQ(data.fPair->fLayersFirst->FindByLayer(&masters[master])->fValue.fXAdvance, shown - 20);
}

}  // namespace
}  // namespace vf
