// The mark and cursive attachment page: DejaVu Sans' top anchors of "x" and
// acutecomb moved through the page, exported and shaped by HarfBuzz; "NULL",
// "Lock", "All Same" and stepping; a mark class deleted keeps the other
// classes' anchor pairings; ligature components; classes without pairings
// and glyphs without anchors; and Scheherazade's cursive entry and exit.
#include <QMouseEvent>
#include <QTest>

#include "foundation/ui/qscpaintbox.h"

#include "fontdata/anchors.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gposmarklookup.h"
#include "outline/glyphanchors.h"
#include "sfnt/exportoptions.h"
#include "ui/designer/designerforms.h"
#include "sfnt/opentypeexporter.h"
#include "ui/designer/activemarkdata.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/designermarkpage.h"
#include "ui/designer/editarea.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {
namespace {

// The tests drive the open designer form through its widgets and compare what the page shows with
// the active mark data behind it and with the stored anchors. Each test loads a font, opens the
// designer and calls ShowSubtable, in that order, because the helpers read the form that is open.
// From there edits go through spin boxes, check boxes, buttons and mouse events, or straight into
// the data object between BeginUpdate and EndUpdate, after which page and data are checked again.
// One test follows an edit further, into an exported font and its shaped output.
const char* const cMarkDejaVu = "truetype/dejavu/DejaVuSans.ttf";
const char* const cMarkPageScheherazade = "truetype/scheherazade/Scheherazade-Regular.ttf";

// SetUp loads no font here, since the tests use two different ones: a test must call Load and Open
// itself before any helper that dereferences fForm.
class MarkPageTest : public test::DesignerTest {
protected:
  // The same data object serves base, ligature and cursive subtables, so the page id is fixed. The
  // cast is unchecked and relies on that id yielding mark data.
  TActiveGPOSMarkData& Data() {
    return static_cast<TActiveGPOSMarkData&>(fForm->Data(TOpenTypeDesignerFrm::tsMarkToBase));
  }
  // Found by Qt object name, not by member, so renaming the widget makes findChild return nullptr,
  // which is dereferenced here.
  TDesignerMarkPage& Page() { return *fForm->findChild<TDesignerMarkPage*>("tsMarkToBase"); }
  // Uses EXPECT because ASSERT macros need a void function. An unknown name fails the test but
  // lets it run on, and a nullptr passed to ShowSubtable means "any glyph" there.
  TGlyphContainer* Glyph(const std::string& aName) {
    TGlyphContainer* glyph = nullptr;
    EXPECT_TRUE(Font().GlyphByName(aName, glyph)) << aName;
    return glyph;
  }
  // Shows the first subtable of that kind whose lists hold the glyphs (nil:
  // any), and returns whether there is one.
  bool ShowSubtable(TLookupKind aKind, TGlyphContainer* aFirst = nullptr, TGlyphContainer* aSecond = nullptr) {
    TOpenTypeFeatureSet& set = fForm->FeatureSet();
    for (int i = 0; i < set.Lookups().Count(); ++i) {
      TAbstractFeatureSetLookup* lookup = set.Lookups()[i];
      if (lookup->GetLookupKind() != aKind) continue;
      for (int s = 0; s < lookup->SubTables().Count(); ++s) {
        // The filter looks only at the subtable's glyph lists. A glyph listed there may still lack
        // an anchor, so callers that need values check them separately.
        auto* sub = dynamic_cast<TGPOSXXXLookupSub*>(lookup->SubTables()[s]);
        if (!sub || (aFirst && !sub->fBases->ContainsGlyph(aFirst)) || (aSecond && !sub->fMarks->ContainsGlyph(aSecond)))
          continue;
        // The lookup becomes active and pending events run before the combo is searched, because
        // its entries must be those of this lookup.
        fForm->Tree().SetActiveLookupInLookupsCategory(lookup);
        QApplication::processEvents();
        // Entries are matched by subtable address held as void*. A QVariant of another pointer
        // type would not compare equal, and findData would give -1.
        const int index = fForm->cmbSubTable->findData(QVariant::fromValue<void*>(sub));
        if (index < 0) return false;
        fForm->cmbSubTable->setCurrentIndex(index);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so the signal is
        // emitted by hand to make the page react.
        emit fForm->cmbSubTable->activated(index);
        QApplication::processEvents();
        // The search ends at the first matching subtable even when selecting it fails. The result
        // tells whether the data object really followed the combo.
        return Data().SubTable() == sub;
      }
    }
    return false;
  }
  // Clicks the list's entry of the class that holds the glyph, then picks
  // the glyph in the combo.
  void Choose(bool aFirst, TGlyphContainer* aGlyph) {
    // The ASSERTs in here leave only this helper, not the calling test, which carries on with
    // whatever was selected.
    TDesignerMarkPage& page = Page();
    TGlyphListBox* list = aFirst ? page.lbKerningMarkLeft : page.lbKerningMarkRight;
    for (int i = 0; i < list->Count(); ++i)
      if (static_cast<TGlyphClass*>(list->Object(i))->ContainsGlyph(aGlyph)) {
        // The first class holding the glyph wins. If no class holds it, the list stays as it is
        // and the combo search below decides whether the choice fails.
        list->SetItemIndex(i);
        list->Click();
        break;
      }
    // Searched after the list click, as the combo offers the glyphs of the chosen class. findText
    // matches whole names with case, so "x" does not find "X".
    QComboBox* combo = aFirst ? page.cmbMarkLeft : page.cmbMarkRight;
    const int index = combo->findText(QString::fromStdString(aGlyph->Name()));
    ASSERT_GE(index, 0) << aGlyph->Name();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    QApplication::processEvents();
    ASSERT_EQ(aFirst ? Data().GlyphLeft() : Data().GlyphRight(), aGlyph);
  }
  // The move event is built by hand so that it reports the left button as held: NoButton is the
  // button that caused it, LeftButton the state. sendEvent delivers it at once, so it is handled
  // before the release.
  void Drag(const QPoint& aFrom, const QPoint& aTo) {
    TQscPaintBox& box = *fForm->pbKerningMark;
    QTest::mousePress(&box, Qt::LeftButton, {}, aFrom);
    QMouseEvent move(QEvent::MouseMove, aTo, box.mapToGlobal(aTo), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&box, &move);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, aTo);
  }
  // setValue signals only a real change and clamps to the spin box's range, so typing the value
  // already shown edits nothing.
  static void Type(QSpinBox* aSpin, int aValue) {
    aSpin->setValue(aValue);
    QApplication::processEvents();
  }
};

// Follows an edit the whole way: spin boxes, designer copy, font, exported file, HarfBuzz. The
// four coordinates change by 40, 30, -10 and 5, all different, so a swapped side or axis shows up
// in the offsets.
TEST_F(MarkPageTest, MovedTopAnchorsOfXAndAcuteShapeAfterExport) {
  Load(test::SystemFont(cMarkDejaVu));
  Open();
  TGlyphContainer* x = Glyph("x");
  TGlyphContainer* acute = Glyph("acutecomb");
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkMarkToBase, x, acute));
  TDesignerMarkPage& page = Page();
  EXPECT_EQ(page.lblMarkGroupFirst->text().toStdString(), "Base");
  EXPECT_TRUE(page.cmbAnchor->isVisibleTo(&page));
  Choose(true, x);
  Choose(false, acute);
  TActiveGPOSMarkData& data = Data();
  ASSERT_NE(data.AnchorClass(), nullptr);
  EXPECT_EQ(page.cmbAnchor->currentText().toStdString(), data.AnchorClass()->fName);
  ASSERT_NE(data.ValueLeft(), nullptr);
  ASSERT_NE(data.ValueRight(), nullptr);
  // The font's anchors: x (610, 1147), acutecomb (-512, 1147).
  EXPECT_EQ(page.seMarkLeftX->value(), 610);
  EXPECT_EQ(page.seMarkLeftY->value(), 1147);
  EXPECT_EQ(page.seMarkRightX->value(), -512);
  EXPECT_EQ(page.seMarkRightY->value(), 1147);
  EXPECT_TRUE(page.seMarkLeftX->isEnabled());
  EXPECT_FALSE(page.cbAnchorFirstNULL->isChecked());
  EXPECT_EQ(data.SelectionToPreviewText(), "/x/acutecomb");
  Type(page.seMarkLeftX, 650);
  Type(page.seMarkLeftY, 1177);
  Type(page.seMarkRightX, -522);
  Type(page.seMarkRightY, 1152);
  EXPECT_EQ(data.ValueLeft()->fXCoord, 650);
  EXPECT_EQ(data.ValueRight()->fYCoord, 1152);
  EXPECT_TRUE(fForm->HasEdits());
  Grab(*fForm, "designer_mark_page");
  fForm->setPalette(test::FeatureTreeDarkPalette());
  Grab(*fForm, "designer_mark_page_dark");
  // The page edits the designer's copy while the exporter reads the font, so without this step the
  // file would carry the old anchors.
  ASSERT_TRUE(fManager->ApplyChangesOpenTypeDesigner(*fCopy));
  const test::TScratch scratch("designer-mark-export");
  const std::string exported = scratch.fPath + "/dejavu.ttf";
  TCustomTTFExportOptions options;
  options.ExportVar = TExportVar::evSingleInstance;
  TOpenTypeExporter(Font(), options, nullptr).ExportToFile(exported);
  // Unicode has no precomposed x with acute, so normalization leaves two glyphs. A base such as
  // "e" could merge with the accent into one glyph and leave no mark to measure.
  const std::vector<test::THbGlyph> run = test::HbShapeGlyphs(exported, "x\u0301");
  ASSERT_EQ(run.size(), 2u);
  // The mark's offset: base anchor - mark anchor - the base's advance.
  EXPECT_EQ(run[1].XOffset, 650 - (-522) - run[0].XAdvance);
  // The vertical offset is 25, where the font's own anchors give 1147 - 1147 = 0. Horizontally the
  // anchors now differ by 1172 instead of 1122, which puts the mark 50 units further right.
  EXPECT_EQ(run[1].YOffset, 1177 - 1152);
}

TEST_F(MarkPageTest, NullAllSameLockAndStepping) {
  Load(test::SystemFont(cMarkDejaVu));
  Open();
  TGlyphContainer* x = Glyph("x");
  TGlyphContainer* acute = Glyph("acutecomb");
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkMarkToBase, x, acute));
  TDesignerMarkPage& page = Page();
  TActiveGPOSMarkData& data = Data();
  Choose(true, x);
  Choose(false, acute);
  TGlyphAnchors& anchors = *data.Anchors();
  // Lock: the first box keeps the anchor marker from moving, the second
  // the mark glyph.
  TDesignerEditArea& area = fForm->EditArea();
  fForm->acZoomAnchor->trigger();  // "Center to anchor"
  QApplication::processEvents();
  const QPointF marker = area.AnchorObject().fPosition;
  // The same point is tested with the lock off and on, so only the lock can explain the different
  // answer.
  EXPECT_EQ(area.HitTest(marker, Qt::NoModifier), TUserActionKerning::UA_MarkMoveAnchorStart);
  QTest::mouseClick(page.cbAnchorFirstLock, Qt::LeftButton);
  EXPECT_EQ(area.HitTest(marker, Qt::NoModifier), TUserActionKerning::UA_KerningNone);
  // A second click releases the lock again, so the steps below run unlocked.
  QTest::mouseClick(page.cbAnchorFirstLock, Qt::LeftButton);
  Grab(*fForm, "designer_mark_page_anchor");
  // NULL: the anchor becomes null, the edits 0 and disabled; unticked on
  // the master it is made again at the edits' coordinates.
  QTest::mouseClick(page.cbAnchorFirstNULL, Qt::LeftButton);
  // Ticking NULL keeps a stored anchor whose Exists() is false. That differs from a glyph with no
  // anchor at all, for which the data gives nullptr, though the box is ticked in both cases.
  const TOTGPOSAnchor* stored = anchors.FindAnchor(x, data.AnchorClass(), false, 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->Exists());
  EXPECT_TRUE(page.cbAnchorFirstNULL->isChecked());
  EXPECT_FALSE(page.seMarkLeftX->isEnabled());
  EXPECT_EQ(page.seMarkLeftX->value(), 0);
  QTest::mouseClick(page.cbAnchorFirstNULL, Qt::LeftButton);
  // Looked up again because the earlier pointer may not outlive the change. The x is 0, not the
  // old 610: ticking had set the edits to 0, and unticking reads the edits.
  stored = anchors.FindAnchor(x, data.AnchorClass(), false, 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->Exists());
  EXPECT_EQ(stored->fXCoord, 0);
  EXPECT_TRUE(page.seMarkLeftX->isEnabled());
  Type(page.seMarkLeftX, 333);
  // All Same: asked first; No changes nothing, Yes copies to every glyph of
  // the first class.
  bool yes = false;
  // Stands in for the question box. It captures the flag by reference, so one callback answers No
  // first and Yes later, and it must not be called once this test has returned.
  page.fConfirm = [&yes](const std::string& aQuestion) {
    EXPECT_EQ(aQuestion, "Are you sure you want to set all values for the first items?");
    return yes;
  };
  TGlyphClass* bases = data.GroupLeft();
  ASSERT_GT(bases->Count(), 1);
  TGlyphContainer* other = bases->Glyph(0) == x ? bases->Glyph(1) : bases->Glyph(0);
  QTest::mouseClick(page.btnMarkSameFirst, Qt::LeftButton);
  const TOTGPOSAnchor* before = anchors.FindAnchor(other, data.AnchorClass(), false, 0);
  // The other glyph may have no anchor of this class, which also counts as unchanged.
  EXPECT_TRUE(!before || before->fXCoord != 333);
  yes = true;
  QTest::mouseClick(page.btnMarkSameFirst, Qt::LeftButton);
  // Glyphs that had no anchor, or a null one, must now have a real one too, so the whole class is
  // checked and not just the neighbour.
  for (int i = 0; i < bases->Count(); ++i) {
    const TOTGPOSAnchor* a = anchors.FindAnchor(bases->Glyph(i), data.AnchorClass(), false, 0);
    ASSERT_NE(a, nullptr) << bases->Glyph(i)->Name();
    EXPECT_TRUE(a->Exists());
    EXPECT_EQ(a->fXCoord, 333);
    EXPECT_EQ(a->fYCoord, page.seMarkLeftY->value());
  }
  // Stepping: from the last glyph of the last mark class on to the next
  // glyph of the first class and the first mark class; the lists follow.
  TGlyphClassReferenceList& marks = *data.SecondClasses();
  TGlyphClassReferenceList& firsts = *data.FirstClasses();
  TGlyphClass* lastMarks = marks.Items(marks.Count() - 1);
  fForm->BeginUpdate();
  // Setting a group also selects its first glyph, as the check on firstLeft confirms. A group must
  // therefore be set before its glyph, and only the right glyph needs setting here.
  data.SetGroupLeft(firsts.Items(0));
  data.SetGroupRight(lastMarks);
  data.SetGlyphRight(lastMarks->Glyph(lastMarks->Count() - 1));
  fForm->EndUpdate(false);
  TGlyphContainer* firstLeft = data.GlyphLeft();
  ASSERT_EQ(firstLeft, firsts.Items(0)->Glyph(0));
  QTest::mouseClick(page.btnNextMark, Qt::LeftButton);
  // The mark side runs fastest, like the last digit of a counter: when it overflows it restarts at
  // the first mark and the first side moves on by one. If the first class has a single glyph, that
  // step leads to the next class.
  EXPECT_EQ(data.GlyphLeft(), firsts.Items(0)->Count() > 1 ? firsts.Items(0)->Glyph(1) : firsts.Items(1)->Glyph(0));
  EXPECT_EQ(data.GroupRight(), marks.Items(0));
  EXPECT_EQ(data.GlyphRight(), marks.Items(0)->Glyph(0));
  EXPECT_EQ(page.lbKerningMarkRight->ItemIndex(), 0);
  EXPECT_EQ(page.cmbMarkRight->currentText().toStdString(), data.GlyphRight()->Name());
  // Stepping back must undo the carry exactly: first side back by one, mark side to the last glyph
  // of its last class.
  QTest::mouseClick(page.btnPrevMark, Qt::LeftButton);
  EXPECT_EQ(data.GlyphLeft(), firstLeft);
  EXPECT_EQ(data.GroupRight(), lastMarks);
  EXPECT_EQ(data.GlyphRight(), lastMarks->Glyph(lastMarks->Count() - 1));
  EXPECT_EQ(page.lbKerningMarkRight->ItemIndex(), marks.Count() - 1);
  // The very first and the very last combination stay.
  fForm->BeginUpdate();
  // The left side already stands on its first glyph, so resetting the mark group alone gives the
  // very first combination.
  data.SetGroupRight(marks.Items(0));
  fForm->EndUpdate(false);
  QTest::mouseClick(page.btnPrevMark, Qt::LeftButton);
  EXPECT_EQ(data.GlyphLeft(), firstLeft);
  EXPECT_EQ(data.GlyphRight(), marks.Items(0)->Glyph(0));
  TGlyphClass* lastFirst = firsts.Items(firsts.Count() - 1);
  fForm->BeginUpdate();
  data.SetGroupLeft(lastFirst);
  data.SetGlyphLeft(lastFirst->Glyph(lastFirst->Count() - 1));
  data.SetGroupRight(lastMarks);
  data.SetGlyphRight(lastMarks->Glyph(lastMarks->Count() - 1));
  fForm->EndUpdate(false);
  QTest::mouseClick(page.btnNextMark, Qt::LeftButton);
  EXPECT_EQ(data.GlyphLeft(), lastFirst->Glyph(lastFirst->Count() - 1));
  // No wrapping round at the end: both sides keep their last glyph.
  EXPECT_EQ(data.GlyphRight(), lastMarks->Glyph(lastMarks->Count() - 1));
}

TEST_F(MarkPageTest, DraggingTheAnchorMovesTheMarkAlongUnlessLocked) {
  Load(test::SystemFont(cMarkDejaVu));
  Open();
  TGlyphContainer* x = Glyph("x");
  TGlyphContainer* acute = Glyph("acutecomb");
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkMarkToBase, x, acute));
  TDesignerMarkPage& page = Page();
  TActiveGPOSMarkData& data = Data();
  Choose(true, x);
  Choose(false, acute);
  fForm->SetZoomFactor(0.5);
  fForm->EditArea().CenterToAnchor();
  QApplication::processEvents();
  // repaint paints at once, whereas update would only queue it, so the marker position read next
  // belongs to the new zoom and centring.
  fForm->pbKerningMark->repaint();
  // Rounding to whole pixels does not distort the result, because the edit depends on the distance
  // between two integer points, not on the marker's exact centre.
  const QPoint marker = fForm->EditArea().AnchorObject().fPosition.toPoint();
  // 40 pixels right and 20 up at zoom 0.5: 80 and 40 font units.
  Drag(marker, marker + QPoint(40, -20));
  // Screen y grows downwards and font y upwards, so 20 pixels up become +40. Both anchors shift
  // equally, which keeps their difference at 690 - (-432) = 1122 as before, so the mark stays put
  // relative to the base.
  EXPECT_EQ(data.ValueLeft()->fXCoord, 610 + 80);
  EXPECT_EQ(data.ValueLeft()->fYCoord, 1147 + 40);
  EXPECT_EQ(data.ValueRight()->fXCoord, -512 + 80);
  EXPECT_EQ(data.ValueRight()->fYCoord, 1147 + 40);
  EXPECT_EQ(page.seMarkLeftX->value(), 690);
  // With the second column locked only the first anchor moves.
  QTest::mouseClick(page.cbAnchorSecondLock, Qt::LeftButton);
  fForm->pbKerningMark->repaint();
  // The first drag moved the marker, so its position has to be read again before the next press.
  const QPoint moved = fForm->EditArea().AnchorObject().fPosition.toPoint();
  Drag(moved, moved + QPoint(-20, 0));
  // 20 pixels left are 40 units, giving 650. With the mark's anchor held at -432 the difference
  // falls to 1082, so this time the mark itself shifts against the base.
  EXPECT_EQ(data.ValueLeft()->fXCoord, 690 - 40);
  EXPECT_EQ(data.ValueRight()->fXCoord, -512 + 80);
  // A plain click edits nothing.
  Drag(moved, moved + QPoint(2, 2));
  // Counted as a drag of the anchor, two pixels would be 4 units and give 654.
  EXPECT_EQ(data.ValueLeft()->fXCoord, 690 - 40);
}

// Deleting a mark class removed the pairing at the class's position, but a
// pairing appended later need not sit there.
TEST_F(MarkPageTest, DeletingAMarkClassKeepsTheOtherPairings) {
  Load(test::SystemFont(cMarkDejaVu));
  Open();
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkMarkToBase, Glyph("x"), Glyph("acutecomb")));
  TActiveGPOSMarkData& data = Data();
  TOpenTypeFeatureSet& set = fForm->FeatureSet();
  TMarkBaseSetAnchorPairList& pairs = *data.Pairs();
  TGlyphClassReferenceList& marks = *data.SecondClasses();
  TGlyphClass* kept = marks.Items(0);
  // Remembered before the lists change, so the end of the test can prove that this very pairing
  // survived.
  TAnchorClass* keptAnchor = pairs.FindAnchor(kept);
  ASSERT_NE(keptAnchor, nullptr);
  // A second class whose pairing comes first in the pair list.
  TAnchorClass& other = set.AnchorClasses().CreateClass("other");
  // The set's class collection takes ownership and hands back a plain pointer. The subtable's mark
  // list and the pairing merely refer to that class.
  TGlyphClass* added = set.GlyphClasses().Add(std::make_unique<TGlyphClass>(&set));
  added->AddGlyph(Glyph("gravecomb"));
  // The class goes in at position 0 but its pairing at the end, so the two lists disagree:
  // position 0 of the pairs still belongs to the kept class. Deleting by position would remove the
  // wrong pairing; deleting by class does not.
  marks.Insert(0, added);
  pairs.Insert(pairs.Count(), std::make_unique<TMarkBaseSetAnchorPair>(&set, added, &other));
  fForm->BeginUpdate();
  // The lists were changed directly, so the data object has to start over before the new class can
  // be selected.
  data.Init();
  data.SetGroupRight(added);
  EXPECT_EQ(data.AnchorClass(), &other);
  data.DeleteMark();
  fForm->EndUpdate(true);
  EXPECT_FALSE(marks.Contains(added));
  EXPECT_EQ(pairs.FindAnchor(added), nullptr);
  EXPECT_EQ(pairs.FindAnchor(kept), keptAnchor);
  // After the deletion the kept class is first in the list again and becomes the selection.
  EXPECT_EQ(data.GroupRight(), kept);
  EXPECT_EQ(data.AnchorClass(), keptAnchor);
}

TEST_F(MarkPageTest, ClassesWithoutPairingsAndGlyphsWithoutAnchors) {
  Load(test::SystemFont(cMarkDejaVu));
  Open();
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkMarkToBase, Glyph("x"), Glyph("acutecomb")));
  TDesignerMarkPage& page = Page();
  TActiveGPOSMarkData& data = Data();
  // A base glyph without anchors of the class.
  TGlyphClass* bases = data.GroupLeft();
  TGlyphContainer* space = Glyph("space");
  fForm->BeginUpdate();
  // Joining the class adds no anchor, so space is a member without a value of its own.
  bases->AddGlyph(space);
  data.SetGroupLeft(bases);
  data.SetGlyphLeft(space);
  fForm->EndUpdate(false);
  EXPECT_EQ(data.ValueLeft(), nullptr);
  EXPECT_TRUE(page.cbAnchorFirstNULL->isChecked());
  // The box stays usable although no anchor is stored, since unticking it is the way to make one.
  EXPECT_TRUE(page.cbAnchorFirstNULL->isEnabled());
  EXPECT_FALSE(page.seMarkLeftX->isEnabled());
  EXPECT_FALSE(page.btnMarkReset->isEnabled());
  // Nothing is checked after these two clicks; they show that stepping copes with a missing left
  // value.
  QTest::mouseClick(page.btnNextMark, Qt::LeftButton);
  QTest::mouseClick(page.btnPrevMark, Qt::LeftButton);
  // Every pairing gone: no anchor class, nothing shown, nothing editable.
  data.Pairs()->Clear();
  fForm->BeginUpdate();
  // Init makes the data object read the emptied pair list, which was cleared without going through
  // it.
  data.Init();
  fForm->EndUpdate(false);
  EXPECT_EQ(data.AnchorClass(), nullptr);
  EXPECT_EQ(data.ValueLeft(), nullptr);
  EXPECT_EQ(data.ValueRight(), nullptr);
  EXPECT_EQ(page.cmbAnchor->currentIndex(), -1);
  EXPECT_FALSE(page.seMarkRightX->isEnabled());
  // These clicks run with no anchor class and no values on either side. A handler that used one
  // without a check would crash here.
  QTest::mouseClick(page.cbAnchorFirstNULL, Qt::LeftButton);
  QTest::mouseClick(page.btnMarkClear, Qt::LeftButton);
  QTest::mouseClick(page.btnNextMark, Qt::LeftButton);
  EXPECT_EQ(fForm->EditArea().HitTest(QPointF(10, 10), Qt::NoModifier), TUserActionKerning::UA_KerningNone);
  Grab(*fForm, "designer_mark_page_unpaired");
  // An anchor chosen for the class pairs it again.
  const int anchor = page.cmbAnchor->findText(QString::fromStdString(fForm->FeatureSet().AnchorClasses()[0].fName));
  ASSERT_GE(anchor, 0);
  page.cmbAnchor->setCurrentIndex(anchor);
  emit page.cmbAnchor->activated(anchor);
  // Compared by address: the pairing must refer to the set's own anchor class, not to an equal
  // copy.
  EXPECT_EQ(data.Pairs()->FindAnchor(data.GroupRight()), &fForm->FeatureSet().AnchorClasses()[0]);
  EXPECT_EQ(data.AnchorClass(), &fForm->FeatureSet().AnchorClasses()[0]);
}

// The anchor manager works on the designer's copy; on OK the page starts
// afresh.
class TFakeAnchorManager final : public TAnchorManagerForm {
public:
  // Points at a pointer owned by the fake factory, so the set received here can still be checked
  // after the manager is gone.
  TOpenTypeFeatureSet** fSet;
  explicit TFakeAnchorManager(TOpenTypeFeatureSet** aSet) : fSet(aSet) {}
  void Initialize(TOpenTypeFeatureSet& aFeatureSet) override { *fSet = &aFeatureSet; }
  // Answers as if OK had been pressed, without starting an event loop.
  bool ShowModal() override { return true; }
  // Uses the set that Initialize stored, so Initialize must have run first. The new name is what
  // the page's combo is later searched for.
  void Finalize() override {
    TAnchorClassList& classes = (*fSet)->AnchorClasses();
    if (classes.Count() > 0) classes[0].SetName("renamed");
  }
};
// Replaces just the anchor manager. It must outlive the managers it makes, as they write through
// the address of its fSet.
class TFakeForms final : public TDesignerForms {
public:
  TOpenTypeFeatureSet* fSet = nullptr;
  std::unique_ptr<TAnchorManagerForm> NewAnchorManagerForm() override {
    return std::make_unique<TFakeAnchorManager>(&fSet);
  }
};

TEST_F(MarkPageTest, TheAnchorManagerButton) {
  Load(test::SystemFont(cMarkDejaVu));
  Open();
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkMarkToBase, Glyph("x"), Glyph("acutecomb")));
  auto forms = std::make_unique<TFakeForms>();
  TFakeForms* fake = forms.get();
  // The factory is shared state: the call takes ownership of the fake and returns the previous
  // one. The plain pointer stays valid only until the factory is swapped back.
  std::unique_ptr<TDesignerForms> saved = SetDesignerForms(std::move(forms));
  TDesignerMarkPage& page = Page();
  QTest::mouseClick(page.btnAnchorManager, Qt::LeftButton);
  // The same address proves that the manager edits the designer's working set itself, not a
  // duplicate.
  EXPECT_EQ(fake->fSet, &fForm->FeatureSet());
  EXPECT_GE(page.cmbAnchor->findText("renamed"), 0);
  EXPECT_EQ(Data().GroupLeft(), Data().FirstClasses()->Items(0));
  // Later tests must not meet the fake. The checks since the swap are EXPECTs, which do not return
  // early, so a failure among them still reaches this line.
  SetDesignerForms(std::move(saved));
}

TEST_F(MarkPageTest, LigatureComponents) {
  Load(test::SystemFont(cMarkDejaVu));
  Open();
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkMarkToLigature));
  TDesignerMarkPage& page = Page();
  TActiveGPOSMarkData& data = Data();
  EXPECT_EQ(page.lblMarkGroupFirst->text().toStdString(), "Ligature");
  EXPECT_TRUE(page.cmbMarkCompIndex->isVisibleTo(&page));
  // A ligature of the first list with more than one component.
  TGlyphContainer* ligature = nullptr;
  TGlyphClassReferenceList& firsts = *data.FirstClasses();
  // The loops stop with the ligature still selected in the data object, so the page already shows
  // it and needs no further choice.
  for (int c = 0; c < firsts.Count() && !ligature; ++c)
    for (int g = 0; g < firsts.Items(c)->Count() && !ligature; ++g) {
      fForm->BeginUpdate();
      data.SetGroupLeft(firsts.Items(c));
      data.SetGlyphLeft(firsts.Items(c)->Glyph(g));
      fForm->EndUpdate(false);
      if (data.ComponentCount() > 1) ligature = data.GlyphLeft();
    }
  ASSERT_NE(ligature, nullptr);
  // Labels count components from 1 while indexes count from 0, so choosing index 1 below means the
  // component labelled "2".
  ASSERT_EQ(page.cmbMarkCompIndex->count(), data.ComponentCount());
  EXPECT_EQ(page.cmbMarkCompIndex->itemText(0).toStdString(), "1");
  EXPECT_EQ(page.cmbMarkCompIndex->itemText(1).toStdString(), "2");
  EXPECT_EQ(page.cmbMarkCompIndex->currentIndex(), 0);
  page.cmbMarkCompIndex->setCurrentIndex(1);
  emit page.cmbMarkCompIndex->activated(1);
  EXPECT_EQ(data.ComponentIndex(), 1);
  TGlyphAnchors& anchors = *data.Anchors();
  // The second component may have no anchor, a null one, or a value that is not its own layer's.
  // The edit is tried only when none of these holds.
  if (data.ValueLeft() && data.ValueLeft()->Exists() && data.IsOwnLayerLeft()) {
    Type(page.seMarkLeftX, data.ValueLeft()->fXCoord + 17);
    // Read from the stored anchors with component index 1, to show that the edit reached that
    // component and not the first.
    const TOTGPOSAnchor* second = anchors.FindAnchor(ligature, data.AnchorClass(), false, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->fXCoord, page.seMarkLeftX->value());
  }
  Grab(*fForm, "designer_mark_page_ligature");
  // Another first glyph returns to component 1.
  fForm->BeginUpdate();
  // Clearing the glyph first makes the next call a real change of glyph rather than a repeat of
  // the current one.
  data.SetGlyphLeft(nullptr);
  data.SetGlyphLeft(ligature);
  fForm->EndUpdate(false);
  EXPECT_EQ(data.ComponentIndex(), 0);
  EXPECT_EQ(page.cmbMarkCompIndex->currentIndex(), 0);
}

TEST_F(MarkPageTest, CursiveEntryAndExitOnScheherazade) {
  Load(test::SystemFont(cMarkPageScheherazade));
  Open();
  ASSERT_TRUE(ShowSubtable(TLookupKind::lkCursiveAttachment));
  TDesignerMarkPage& page = Page();
  TActiveGPOSMarkData& data = Data();
  EXPECT_TRUE(data.IsCursive());
  // Cursive subtables have no pair list, so code shared with mark subtables must allow for nullptr
  // here. The anchor class still exists and is marked cursive.
  EXPECT_EQ(data.Pairs(), nullptr);
  EXPECT_EQ(page.lblMarkGroupFirst->text().toStdString(), "Exit");
  EXPECT_EQ(page.lblMarkGroupSecond->text().toStdString(), "Entry");
  EXPECT_FALSE(page.cmbAnchor->isVisibleTo(&page));
  EXPECT_FALSE(page.btnAnchorManager->isVisibleTo(&page));
  ASSERT_NE(data.AnchorClass(), nullptr);
  EXPECT_TRUE(data.AnchorClass()->fIsCursive);
  // The first glyph with an exit anchor and the second with an entry.
  TGlyphAnchors& anchors = *data.Anchors();
  TGlyphClassReferenceList& exits = *data.FirstClasses();
  TGlyphClassReferenceList& entries = *data.SecondClasses();
  ASSERT_GT(exits.Count(), 0);
  ASSERT_GT(entries.Count(), 0);
  TGlyphContainer* exitGlyph = nullptr;
  TGlyphContainer* entryGlyph = nullptr;
  // Being listed does not guarantee an anchor, so each side is searched for a glyph that has one;
  // otherwise the value checks below would have nothing to work on.
  for (int c = 0; c < exits.Count() && !exitGlyph; ++c)
    for (int g = 0; g < exits.Items(c)->Count() && !exitGlyph; ++g)
      if (anchors.FindExit(exits.Items(c)->Glyph(g))) exitGlyph = exits.Items(c)->Glyph(g);
  for (int c = 0; c < entries.Count() && !entryGlyph; ++c)
    for (int g = 0; g < entries.Items(c)->Count() && !entryGlyph; ++g)
      if (anchors.FindEntry(entries.Items(c)->Glyph(g))) entryGlyph = entries.Items(c)->Glyph(g);
  ASSERT_NE(exitGlyph, nullptr);
  ASSERT_NE(entryGlyph, nullptr);
  Choose(true, exitGlyph);
  Choose(false, entryGlyph);
  ASSERT_NE(data.ValueLeft(), nullptr);
  ASSERT_NE(data.ValueRight(), nullptr);
  EXPECT_EQ(page.seMarkLeftX->value(), anchors.FindExit(exitGlyph)->fXCoord);
  EXPECT_EQ(page.seMarkRightY->value(), anchors.FindEntry(entryGlyph)->fYCoord);
  // One side changes in x and the other in y, by different amounts, so an edit landing on the
  // wrong side or axis is noticed.
  Type(page.seMarkLeftX, page.seMarkLeftX->value() + 21);
  Type(page.seMarkRightY, page.seMarkRightY->value() - 13);
  EXPECT_EQ(anchors.FindExit(exitGlyph)->fXCoord, page.seMarkLeftX->value());
  EXPECT_EQ(anchors.FindEntry(entryGlyph)->fYCoord, page.seMarkRightY->value());
  // The anchor choice belongs to mark subtables only.
  fForm->BeginUpdate();
  // Passing no anchor must leave the cursive class in place, or the next line would dereference
  // nullptr.
  data.ChangeAnchor(nullptr);
  fForm->EndUpdate(false);
  EXPECT_TRUE(data.AnchorClass()->fIsCursive);
  Grab(*fForm, "designer_mark_page_cursive");
}

}  // namespace
}  // namespace vf
