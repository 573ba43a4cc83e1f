/*
 * Exercises a font's collection of glyph anchors through a small test font: how anchor sets are
 * keyed and found, how positions differ per master, how composites inherit anchors, and what the
 * project, undo and universal streams bring back. Tests place anchors with Force and read them as
 * text with At, or call the collection directly for the rest. GoogleTest builds the fixture anew
 * for each test, so changes to the font do not leak between them. A stream serves first as output
 * and then as input, so it has to be rewound with SetPosition(0) before the load.
 */
#include <gtest/gtest.h>

#include "anchortestfont.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "outline/glyphanchors.h"

namespace vf::test {
namespace {

class GlyphAnchorsTest : public ::testing::Test {
protected:
  // The order of the glyphs gives a index 0, b index 1 and acutecomb index 2. The stream tests
  // depend on this, for example when they use glyph index 3 as the first one out of range.
  GlyphAnchorsTest()
      : fBold(fFont.AddBold()),
        fTop(fFont.fClasses.CreateClass("top")),
        fBottom(fFont.fClasses.CreateClass("bottom")),
        fA(fFont.Add("a")),
        fB(fFont.Add("b")),
        fAcute(fFont.Add("acutecomb")) {}

  // A null aMaster stands for the default master, so a call that names neither master nor
  // component edits component 0 of the default.
  TOTGPOSAnchor& Force(TGlyphAccess* aGlyph, TAnchorClass& aClass, bool aMark, int16_t aX, int16_t aY,
                       TFontMaster* aMaster = nullptr, int32_t aComponent = 0) {
    TOTGPOSAnchor& a =
        Anchors().ForceAnchor(aGlyph, &aClass, aMark, aComponent, aMaster ? aMaster : fFont.Default());
    SetAnchor(a, aX, aY);
    return a;
  }
  TGlyphAnchors& Anchors() { return fFont.fAnchors; }
  // Gives "x,y", or "none" when the lookup finds no anchor, so a missing anchor can be compared
  // like a position. A null aLayer is passed on and makes the lookup read the default master.
  std::string At(TGlyphAccess* aGlyph, TAnchorClass& aClass, bool aMark, const TBaseLayer* aLayer = nullptr,
                 int32_t aComponent = 0) {
    return AnchorText(Anchors().FindAnchor(aGlyph, &aClass, aMark, aComponent, aLayer));
  }

  // Has to stay the first member: the references and pointers below are bound to objects it
  // creates, and C++ initialises members in declaration order, whatever order the constructor
  // lists them in.
  TAnchorTestFont fFont;
  TFontMaster& fBold;
  TAnchorClass& fTop;
  TAnchorClass& fBottom;
  TAnchorTestGlyph* fA;
  TAnchorTestGlyph* fB;
  TAnchorTestGlyph* fAcute;
};

TEST_F(GlyphAnchorsTest, SetsAreFoundByClassAndFlagAndTypedByThem) {
  TVarAnchorSet& base = Anchors().ForceAnchorSet(fA, &fTop, false);
  // Class and mark flag together are the key of a set within a glyph. Asking again with the same
  // pair returns the same object, which is why the glyph counts two sets below and not three.
  EXPECT_EQ(&Anchors().ForceAnchorSet(fA, &fTop, false), &base);
  TVarAnchorSet& mark = Anchors().ForceAnchorSet(fA, &fTop, true);
  EXPECT_NE(&mark, &base);
  EXPECT_EQ(Anchors().ByGlyph(fA)->Sets().Count(), 2);
  EXPECT_EQ(base.AnchorClassTypeName(), "Base");
  EXPECT_EQ(mark.AnchorType(), TAnchorType::atMark);
  EXPECT_EQ(Anchors().ForceAnchorSetEntry(fA).AnchorClassTypeName(), "Entry");
  EXPECT_EQ(Anchors().ForceAnchorSetExit(fA).AnchorType(), TAnchorType::atExit);
  EXPECT_TRUE(Anchors().GlyphHasMarkAnchors(fA));
  EXPECT_FALSE(Anchors().GlyphHasMarkAnchors(fB));
  // The question about b's mark anchors must not have made an entry for b.
  EXPECT_EQ(Anchors().ByGlyph(fB), nullptr);
  EXPECT_EQ(Anchors().IndexOfGlyph(fA), 0);

  // The sets exist before the ligature count is given, so the base set has to ask for the count
  // when queried rather than keep it from its creation. The mark set stays at one anchor although
  // the glyph now has three components.
  fFont.fLigatures[fA] = 3;
  EXPECT_EQ(base.UsedAnchorCount(), 3);
  EXPECT_EQ(mark.UsedAnchorCount(), 1);
}

TEST_F(GlyphAnchorsTest, FindWithoutLayerReadsTheDefaultMaster) {
  Force(fA, fTop, false, 250, 700);
  Force(fA, fTop, false, 280, 720, &fBold);
  EXPECT_EQ(At(fA, fTop, false), "250,700");
  EXPECT_EQ(At(fA, fTop, false, &fBold), "280,720");
  EXPECT_EQ(At(fA, fTop, true), "none");
  EXPECT_EQ(At(fA, fTop, false, nullptr, 1), "none");
  // Lookup by class id and by class must end at the same anchor object. An id that no class has,
  // 99 here, gives null and does not throw.
  EXPECT_EQ(Anchors().FindAnchor(fA, fTop.fId, false, 0), Anchors().FindAnchor(fA, &fTop, false, 0));
  EXPECT_EQ(Anchors().FindAnchor(fA, 99, false, 0), nullptr);

  // The set's own lookup takes the exact layer and checks the component.
  TVarAnchorSet* set = Anchors().FindAnchorSetBase(fA, &fTop);
  // The collection's FindAnchor reads the same two inputs more leniently: there a null layer means
  // the default master, and component 1 simply is not found.
  EXPECT_EQ(set->FindAnchor(0, nullptr), nullptr);
  EXPECT_THROW(set->FindAnchor(1, &fBold), EArgumentOutOfRangeException);
}

TEST_F(GlyphAnchorsTest, InstanceAtAnIntermediateLocationIsInterpolated) {
  Force(fA, fTop, false, 250, 700);
  Force(fA, fTop, false, 350, 800, &fBold);
  const TLayerInterpolated semibold(TVarTuple{0.25});
  const auto instance = Anchors().InstanceNeededEx(fA, &fTop, false, &semibold);
  EXPECT_TRUE(instance->OwnsLayer());
  // A quarter of the way from the default to bold: 250 + 0.25 * 100 = 275 and 700 + 0.25 * 100 =
  // 725.
  EXPECT_EQ(AnchorText(instance->Anchors().FindAnchor(0)), "275,725");
  // Without the set: an empty handle, never nothing.
  const auto empty = Anchors().InstanceNeededEx(fB, &fTop, false, &semibold);
  EXPECT_EQ(empty->Anchors().Count(), 0);
  EXPECT_TRUE(empty->OwnsLayer());
}

TEST_F(GlyphAnchorsTest, DeletingTheLastAnchorRemovesTheContainer) {
  Force(fA, fTop, false, 1, 2, nullptr, 0);
  Force(fA, fTop, false, 3, 4, nullptr, 1);
  // Component 1 still holds an anchor, so the set and the glyph's entry must survive. Only the
  // second delete empties them, and then both go.
  Anchors().DeleteAnchor(fA, &fTop, false, 0);
  ASSERT_NE(Anchors().ByGlyph(fA), nullptr);
  EXPECT_EQ(At(fA, fTop, false), "none");
  Anchors().DeleteAnchor(fA, &fTop, false, 1);
  EXPECT_EQ(Anchors().ByGlyph(fA), nullptr);
  EXPECT_EQ(Anchors().Count(), 0);
  // One change report for each of the two deletes that removed something.
  EXPECT_EQ(fFont.fChanged[fA], 2);
  Anchors().DeleteAnchor(fA, &fTop, false, 0);  // nothing left: no change reported
  EXPECT_EQ(fFont.fChanged[fA], 2);
}

TEST_F(GlyphAnchorsTest, ReplaceAnchorClassKeepsTheLaterSet) {
  Force(fA, fTop, false, 1, 1);
  Force(fA, fBottom, false, 2, 2);
  Force(fA, fTop, true, 3, 3);
  // The two base sets collide once top becomes bottom, and the one later in the list, at 2,2,
  // wins. The mark set at 3,3 has no counterpart and only changes its class, so three sets become
  // two.
  Anchors().ReplaceAnchorClass(&fTop, &fBottom);
  const TVarAnchorSetList& sets = Anchors().ByGlyph(fA)->Sets();
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(At(fA, fBottom, false), "2,2");
  EXPECT_EQ(At(fA, fBottom, true), "3,3");
  EXPECT_EQ(Anchors().FindAnchorSet(fA, &fTop, false), nullptr);
}

TEST_F(GlyphAnchorsTest, BestMarkClassIsTheMostImportantSharedOne) {
  TAnchorClass& topright = fFont.fClasses.CreateClass("topright");
  // Both classes are shared by a as base and the acute as mark, so the choice between them rests
  // on importance alone.
  for (TAnchorClass* c : {&fTop, &topright}) {
    Force(fA, *c, false, 10, 10);
    Force(fAcute, *c, true, 20, 20);
  }
  Force(fAcute, fBottom, true, 0, 0);  // the base has no bottom anchor
  EXPECT_EQ(Anchors().GetBestMarkAnchorClass(0x301, fA, fAcute), &topright);
  // A base without anchors and a null base both give null, so callers have to expect no class at
  // all.
  EXPECT_EQ(Anchors().GetBestMarkAnchorClass(0x301, fB, fAcute), nullptr);
  EXPECT_EQ(Anchors().GetBestMarkAnchorClass(0x301, nullptr, fAcute), nullptr);

  // Bottom is placed before top, so a search that took the first base set it met would return the
  // wrong class for the pair.
  Force(fB, fBottom, false, 1, 1);
  Force(fB, fTop, false, 1, 1);
  Force(fB, fTop, true, 1, 1);
  const TMarkAnchorClasses pair = Anchors().GetMarkAnchorClassesFallback(fB);
  EXPECT_EQ(pair.AnchorClassBase, &fTop);
  EXPECT_EQ(pair.AnchorClassMark, &fTop);
  // a has base anchors only, so the mark half of the pair stays null while the base half is still
  // filled.
  const TMarkAnchorClasses single = Anchors().GetMarkAnchorClassesFallback(fA);
  EXPECT_EQ(single.AnchorClassBase, &topright);
  EXPECT_EQ(single.AnchorClassMark, nullptr);
}

TEST_F(GlyphAnchorsTest, MastersAcrossAllGlyphs) {
  Force(fA, fTop, false, 100, 500);
  Force(fA, fTop, false, 200, 600, &fBold);
  Force(fB, fTop, false, 300, 700, &fBold);
  std::vector<TFontMaster*> masters;
  // The calls add to one list. Bold is used by both glyphs but must appear once, so the result has
  // two entries, not three.
  Anchors().CollectMasters(fA, masters);
  Anchors().CollectMasters(fB, masters);
  EXPECT_EQ(masters, (std::vector<TFontMaster*>{fFont.Default(), &fBold}));

  // Takes the master out of the anchors only. The font keeps the master itself, so
  // ForceIntersections below can give a an entry for it again.
  Anchors().DeleteMaster(&fBold);
  EXPECT_EQ(Anchors().ByGlyph(fB), nullptr);  // its only master went
  EXPECT_EQ(At(fA, fTop, false, &fBold), "none");
  Anchors().ForceIntersections();
  // The new entry starts from the default's 100,500. The deleted position 200,600 is not brought
  // back.
  EXPECT_EQ(At(fA, fTop, false, &fBold), "100,500");
  Anchors().DeleteVarLayers();
  EXPECT_EQ(Anchors().FindAnchorSetBase(fA, &fTop)->Layers().Count(), 1);
}

TEST_F(GlyphAnchorsTest, ProjectStreamRoundTripAndOrder) {
  // b is placed before a, so the insertion order differs from the glyph order and SortEx has
  // something to move.
  Force(fB, fTop, false, 1, 2);
  Force(fA, fBottom, true, 3, 4, &fBold);
  // In the entry/exit class the mark flag tells the two apart: true is the entry, read back with
  // FindEntry below, and false is the exit.
  Force(fA, Anchors().AnchorClasses().EntryExitClass(), true, 5, 6);
  fFont.fLigatures[fA] = 2;
  Force(fA, fTop, false, 7, 8, nullptr, 1);
  TMemoryStream stream;
  Anchors().SaveToProjectStream(stream);

  TAnchorTestFont copyFont;
  // The project form refers to glyphs, classes and masters by index, so the receiving font needs
  // the same ones in the same order before it loads.
  copyFont.AddBold();
  copyFont.fClasses.CreateClass("top");
  copyFont.fClasses.CreateClass("bottom");
  for (const char* name : {"a", "b", "acutecomb"}) copyFont.Add(name);
  stream.SetPosition(0);
  copyFont.fAnchors.LoadFromStreamVX14(stream);
  EXPECT_EQ(stream.Remaining(), 0);
  TMemoryStream again;
  copyFont.fAnchors.SaveToProjectStream(again);
  EXPECT_TRUE(SameMemoryStreams(stream, again));
  EXPECT_EQ(AnchorText(copyFont.fAnchors.FindEntry(copyFont.Glyph(0))), "5,6");

  // Sorted: glyph a first, its sets by class id (entry/exit first).
  Anchors().SortEx();
  EXPECT_EQ(Anchors()[0].Glyph(), fA);
  EXPECT_TRUE(Anchors()[0].Sets()[0].AnchorClass()->fIsCursive);
  EXPECT_EQ(Anchors()[0].Sets()[1].AnchorClass(), &fTop);
}

TEST_F(GlyphAnchorsTest, ProjectStreamBadInputLeavesTheAnchorsAlone) {
  Force(fA, fTop, false, 1, 2);
  // Writes the integers in turn and, behind the one at index aMarkByteAfter, a single zero byte
  // for the mark flag. With 3 the byte follows the class id; with -1 none is written.
  const auto load = [&](const std::vector<int32_t>& aInts, int aMarkByteAfter = -1) {
    TMemoryStream stream;
    for (size_t i = 0; i < aInts.size(); ++i) {
      WriteInteger(stream, aInts[i]);
      if (static_cast<int>(i) == aMarkByteAfter) WriteByte(stream, 0);
    }
    stream.SetPosition(0);
    Anchors().LoadFromStreamVX14(stream);
  };
  // container count, glyph index, set count, class id, [mark], layer count
  EXPECT_THROW(load({1, 3, 0}), EArgumentOutOfRangeException);          // glyph beyond the three
  EXPECT_THROW(load({1, 0, 1, 2, 0, 0}, 3), EArgumentOutOfRangeException);  // class beyond the two
  EXPECT_THROW(load({1, 0, 1, -2, 0, 0}, 3), EArgumentOutOfRangeException);
  // Traced: one container, glyph 0, one set, class 0, the mark byte, one layer, and then master
  // index 5 where only 0 and 1 exist.
  EXPECT_THROW(load({1, 0, 1, 0, 1, 5, 0}, 3), EArgumentOutOfRangeException);  // master beyond the two
  // Counts far beyond what the few remaining bytes could hold, and a stream that ends right after
  // its count, raise FontException instead of the range error used for bad indexes.
  EXPECT_THROW(load({50000000, 0, 0}), FontException);
  EXPECT_THROW(load({1, 0, 70000}), FontException);
  EXPECT_THROW(load({1}), FontException);
  // None of the failed loads may have touched the existing anchors, so a load must not replace
  // them before the input has been read and checked.
  EXPECT_EQ(At(fA, fTop, false), "1,2");
  EXPECT_EQ(Anchors().Count(), 1);
}

TEST_F(GlyphAnchorsTest, UndoOfDeletedGlyphsAndMasters) {
  Force(fA, fTop, false, 1, 2);
  Force(fB, fTop, true, 3, 4);
  Force(fB, fTop, true, 5, 6, &fBold);
  // DeleteMarkedGlyphs goes by this state, so it is set first. The save has to precede the delete,
  // while b's anchors still exist.
  fB->fStates.Include(TGlyphContainerState::gsDeletePending);
  TMemoryStream glyphs;
  Anchors().SaveToUndoStream(glyphs);
  Anchors().DeleteMarkedGlyphs();
  EXPECT_EQ(Anchors().ByGlyph(fB), nullptr);
  glyphs.SetPosition(0);
  Anchors().LoadFromUndoStream(glyphs);
  EXPECT_EQ(At(fB, fTop, true, &fBold), "5,6");
  EXPECT_EQ(At(fA, fTop, false), "1,2");

  // The master is marked before the save, which writes the entries of marked masters, and the
  // entries are removed only after that.
  fBold.MarkForDeletion();
  TMemoryStream masters;
  Anchors().SaveToUndoStreamMasters(masters);
  EXPECT_EQ(masters.Position(), masters.Size());
  Anchors().DeleteMaster(&fBold);
  EXPECT_EQ(At(fB, fTop, true, &fBold), "none");
  masters.SetPosition(0);
  EXPECT_EQ(ReadInteger(masters), 1);  // only b's mark set has the bold master
  masters.SetPosition(0);
  Anchors().LoadFromUndoStreamMasters(masters);
  EXPECT_EQ(At(fB, fTop, true, &fBold), "5,6");
  // The default entry was never deleted, and the load must add bold beside it without disturbing
  // it.
  EXPECT_EQ(At(fB, fTop, true), "3,4");
}

TEST_F(GlyphAnchorsTest, UniversalStreamPastesByNameAndLocation) {
  Force(fA, fTop, false, 101, 501);
  Force(fA, fTop, false, 151, 551, &fBold);
  Force(fA, Anchors().AnchorClasses().EntryExitClass(), false, 9, 9);
  TMemoryStream stream;
  Anchors().SaveToUniversalStream(stream, fA);

  // Another font: the bold master at another position, no such class yet,
  // scaled by 2; the paste replaces the glyph's anchors.
  TAnchorTestFont other;
  // The extra master moves bold from index 1 to index 2, so a paste that matched masters by index
  // would put bold's anchors at -1.0.
  other.Design().fMasters.AddMaster(TVarTuple{-1.0});
  TFontMaster& otherBold = other.AddBold();
  other.fClasses.CreateClass("ogonek");
  TAnchorTestGlyph* target = other.Add("target");
  // An anchor of a class that the stream does not contain. It has to be gone after the paste,
  // which the FindAnchorSetMark check below confirms.
  other.fAnchors.ForceAnchor(target, &other.fClasses[0], true, 0, other.Default());
  stream.SetPosition(0);
  other.fAnchors.LoadFromUniversalStream(stream, target, 2.0);
  EXPECT_EQ(stream.Remaining(), 0);
  TAnchorClass* top = other.fClasses.FindClass("top");
  ASSERT_NE(top, nullptr);
  // Positions are multiplied by the scale: 151 * 2 = 302 and 551 * 2 = 1102 for bold, and 101 * 2
  // = 202 and 501 * 2 = 1002 for the default.
  EXPECT_EQ(AnchorText(other.fAnchors.FindAnchor(target, top, false, 0, &otherBold)), "302,1102");
  EXPECT_EQ(AnchorText(other.fAnchors.FindAnchor(target, top, false, 0)), "202,1002");
  EXPECT_EQ(AnchorText(other.fAnchors.FindExit(target)), "18,18");
  EXPECT_EQ(other.fAnchors.FindAnchorSetMark(target, &other.fClasses[0]), nullptr);
  // Both locations in the stream already had a master here, so none was added to the three.
  EXPECT_EQ(other.Design().MasterCount(), 3);

  // A location the font has no master at adds one.
  TAnchorTestFont single;
  TAnchorTestGlyph* g = single.Add("g");
  stream.SetPosition(0);
  single.fAnchors.LoadFromUniversalStream(stream, g, 1.0);
  EXPECT_EQ(single.Design().MasterCount(), 2);

  // A glyph without anchors writes a single 0, which clears the target.
  TMemoryStream none;
  Anchors().SaveToUniversalStream(none, fB);
  // Four bytes are the one 32-bit count.
  EXPECT_EQ(none.Size(), 4);
  none.SetPosition(0);
  other.fAnchors.LoadFromUniversalStream(none, target, 1.0);
  EXPECT_EQ(other.fAnchors.ByGlyph(target), nullptr);
}

// Restoring a glyph's anchors from its own stream (as undo does) keeps its
// place in the font's list, so the project form comes back byte for byte.
TEST_F(GlyphAnchorsTest, UniversalStreamRestoresTheGlyphInItsPlace) {
  Force(fA, fTop, false, 1, 2);
  Force(fB, fBottom, false, 3, 4);
  Force(fAcute, fTop, true, 5, 6);
  TMemoryStream before;
  Anchors().SaveToProjectStream(before);
  TMemoryStream saved;
  Anchors().SaveToUniversalStream(saved, fA);
  // Moves the anchor away from the saved state, so equal bytes at the end prove that the load put
  // 1,2 back and not merely that nothing happened.
  Force(fA, fTop, false, 70, 80);
  saved.SetPosition(0);
  Anchors().LoadFromUniversalStream(saved, fA, 1.0);
  // Removing the glyph's entry and appending a new one would leave it at index 2, behind b and the
  // acute.
  EXPECT_EQ(Anchors().IndexOfGlyph(fA), 0);
  TMemoryStream after;
  Anchors().SaveToProjectStream(after);
  EXPECT_EQ(after.Bytes(), before.Bytes());
}

TEST_F(GlyphAnchorsTest, UniversalStreamBadInputKeepsTheGlyphsAnchors) {
  Force(fA, fTop, false, 1, 2);
  TMemoryStream stream;
  WriteInteger(stream, 1);
  WriteBoolean(stream, false);
  WriteInteger(stream, 1000);  // a name longer than what remains
  // After the length of 1000 only these four bytes are left, so reading the name has to fail.
  WriteInteger(stream, 0);
  stream.SetPosition(0);
  EXPECT_THROW(Anchors().LoadFromUniversalStream(stream, fA, 1.0), Exception);
  EXPECT_EQ(At(fA, fTop, false), "1,2");
}

TEST_F(GlyphAnchorsTest, UniversalInstanceReplacesOneMaster) {
  Force(fA, fTop, false, 100, 500);
  Force(fA, fTop, false, 200, 600, &fBold);
  // Halfway between the masters: 100 + 0.5 * 100 = 150 and 500 + 0.5 * 100 = 550. The stream
  // carries this one interpolated position, not those of the two masters.
  const TLayerInterpolated half(TVarTuple{0.5});
  TMemoryStream stream;
  Anchors().SaveToUniversalStreamInstance(stream, fA, &half);
  Force(fB, fTop, false, 1, 1, &fBold);
  Force(fB, fBottom, false, 1, 1, &fBold);
  stream.SetPosition(0);
  Anchors().LoadFromUniversalStreamInstance(stream, fB, 1.0, &fBold);
  EXPECT_EQ(At(fB, fTop, false, &fBold), "150,550");
  // The load replaces all that the glyph had in bold. Bottom is not in the stream, so its set
  // loses its only entry and disappears.
  EXPECT_EQ(Anchors().FindAnchorSetBase(fB, &fBottom), nullptr);
}

TEST_F(GlyphAnchorsTest, CopyBetweenFontsAndImportOfAMaster) {
  Force(fA, fTop, false, 10, 20);
  Force(fAcute, fTop, true, 30, 40, &fBold);

  TAnchorTestFont other;
  other.AddBold();
  // acutecomb comes first here, unlike in the fixture font. This separates the two ways of
  // matching: Assign gives a's anchors to index 0, the glyph named acutecomb, while ImportMaster
  // below finds that glyph by its name.
  for (const char* name : {"acutecomb", "a", "b"}) other.Add(name);
  other.fAnchors.Assign(Anchors());  // glyphs by index
  EXPECT_EQ(AnchorText(other.fAnchors.FindAnchor(other.Glyph(0), other.fClasses.FindClass("top"), false, 0)), "10,20");

  TAnchorTestFont target;
  for (const char* name : {"acutecomb", "a"}) target.Add(name);
  target.fAnchors.ImportMaster(target.Default(), Anchors(), &fBold);  // glyphs by name
  // The target never created this class, so the import has to bring it along.
  TAnchorClass* top = target.fClasses.FindClass("top");
  EXPECT_EQ(AnchorText(target.fAnchors.FindAnchor(target.Glyph(0), top, true, 0)), "30,40");
  // a has no bold entry: its instance there is interpolated from the default.
  EXPECT_EQ(AnchorText(target.fAnchors.FindAnchor(target.Glyph(1), top, false, 0)), "10,20");
}

TEST_F(GlyphAnchorsTest, CompositesTakeOverTheAnchorsOfTheirParts) {
  TAnchorTestGlyph* composite = fFont.Add("aacute");
  composite->fLayers.ForceMaster(fFont.Default(), false);
  composite->fLayers.ForceMaster(&fBold, false);
  Force(fA, fTop, false, 250, 500);
  Force(fA, fTop, false, 270, 520, &fBold);
  fFont.fLigatures[fA] = 2;
  Force(fA, fTop, false, 600, 500, nullptr, 1);
  TOTGPOSAnchor& used = Force(fA, fBottom, false, 250, 0);

  // The arguments 1, 100 and 0 shift the component and the position. a's component 0 at 250,500
  // becomes component 1 at 350,500, and its component 1 at 600,500 becomes component 2 at 700,500.
  Anchors().AssignKnownBaseMarks(fA, composite, 1, 100, 0, fFont.Default());
  EXPECT_EQ(At(composite, fTop, false, nullptr, 1), "350,500");
  EXPECT_EQ(At(composite, fTop, false, nullptr, 2), "700,500");
  EXPECT_EQ(At(composite, fBottom, false, nullptr, 1), "350,0");
  // The link is recorded on both sides: the copy in the composite is flagged as attached
  // automatically, the source anchor in a as used.
  EXPECT_TRUE(Anchors().FindAnchor(composite, &fTop, false, 1)->GetAutoAttach());
  EXPECT_TRUE(used.GetUsedBy());

  // The acute sits on a's top anchor and passes its own top anchor on.
  Force(fAcute, fTop, true, 0, 480);
  Force(fAcute, fTop, false, 0, 700);
  Force(fAcute, fTop, true, 10, 480, &fBold);
  Force(fAcute, fTop, false, 10, 720, &fBold);
  Force(composite, fTop, false, 250, 500);
  Force(composite, fTop, false, 270, 520, &fBold);
  Anchors().AssignKnownMarkMarksCool(fAcute, composite, &fTop, 0);
  // The new anchor is the composite's anchor plus the distance from the acute's mark anchor to its
  // own top anchor: 500 + 700 - 480 = 720. In bold it is 270 + 10 - 10 = 270 and 520 + 720 - 480 =
  // 760.
  EXPECT_EQ(At(composite, fTop, false), "250,720");
  EXPECT_EQ(At(composite, fTop, false, &fBold), "270,760");

  Force(fB, Anchors().AnchorClasses().EntryExitClass(), false, 500, 30);
  Anchors().AssignKnownCursiveExit(fB, composite, 40, 0, &fBold);
  // b has its exit in the default master only, so bold is given that position, moved by 40: 500 +
  // 40 = 540.
  EXPECT_EQ(AnchorText(Anchors().FindExit(composite, &fBold)), "540,30");
}

TEST_F(GlyphAnchorsTest, AnchorsFollowTheMainOutlineOfTheirLayer) {
  TGlyphLayerMaster& layer = fA->fLayers.ForceMaster(fFont.Default(), false);
  Force(fA, fTop, false, 100, 100);
  Force(fA, fTop, false, 100, 100, &fBold);
  // Only an unlocked anchor follows the outline. Once LockAnchors has locked it again below, a
  // further move leaves it at 110,95.
  Anchors().FindAnchor(fA, &fTop, false, 0)->Lock(false);
  layer.Outline().MoveOutline(10, -5);
  EXPECT_EQ(At(fA, fTop, false), "110,95");
  // Bold's anchor stays, because the outline that moved belongs to the default layer.
  EXPECT_EQ(At(fA, fTop, false, &fBold), "100,100");
  layer.Mask().Outline().MoveOutline(10, 0);  // the mask leaves them alone
  EXPECT_EQ(At(fA, fTop, false), "110,95");
  Anchors().LockAnchors(fA, true);
  layer.Outline().MoveOutline(10, 0);
  EXPECT_EQ(At(fA, fTop, false), "110,95");
}

TEST_F(GlyphAnchorsTest, AutoAttachedAnchorsAreRemovedOnceInherited) {
  TAnchorTestGlyph* composite = fFont.Add("aacute");
  Force(fA, fTop, false, 250, 500);
  Force(composite, fBottom, false, 1, 1);
  Anchors().AssignKnownBaseMarks(fA, composite, 0, 0, 0, fFont.Default());
  // Clears the used flag on a, while the copy in the composite reports that it was inherited.
  // RemoveInheritedAnchors then takes that copy and leaves the bottom anchor, which was placed
  // directly.
  Anchors().ClearInternalFlags();
  EXPECT_TRUE(Anchors().FindAnchor(composite, &fTop, false, 0)->WasInherited());
  EXPECT_FALSE(Anchors().FindAnchor(fA, &fTop, false, 0)->GetUsedBy());
  Anchors().RemoveInheritedAnchors(composite);
  EXPECT_EQ(Anchors().FindAnchorSetBase(composite, &fTop), nullptr);
  EXPECT_EQ(At(composite, fBottom, false), "1,1");
}

TEST_F(GlyphAnchorsTest, DeletingAClassDropsItsSetsEverywhere) {
  Force(fA, fTop, false, 1, 1);
  Force(fB, fTop, true, 2, 2);
  Force(fB, fBottom, true, 3, 3);
  TVarAnchorSetRefList before{Anchors().FindAnchorSetMark(fB, &fBottom), nullptr};
  Anchors().DeleteClassReferences(&fTop);
  EXPECT_EQ(Anchors().ByGlyph(fA), nullptr);
  ASSERT_EQ(Anchors().ByGlyph(fB)->Sets().Count(), 1);
  TVarAnchorSetRefList after{Anchors().FindAnchorSetMark(fB, &fBottom), Anchors().FindAnchorSetMark(fB, &fTop)};
  // The second slots agree because both are null: top's set on b was deleted together with its
  // class references.
  EXPECT_TRUE(after.SameEx(before));
  Force(fA, fBottom, true, 3, 3);
  after[1] = Anchors().FindAnchorSetMark(fA, &fBottom);
  // a's set has the same class, flag and position as b's, yet it does not count as the same, so
  // equal contents are not enough.
  EXPECT_FALSE(after.SameEx(before));
}

// Deleting one class's sets compacts the glyphs that held one (a glyph left
// without anchors goes), and leaves every other glyph as it is.
TEST_F(GlyphAnchorsTest, DeletingAClassesSetsCompactsOnlyTheGlyphsThatHeldThem) {
  Force(fA, fTop, false, 1, 1);
  Force(fB, fTop, true, 2, 2);
  Force(fB, fBottom, true, 3, 3);
  Anchors().ForceAnchorSet(fB, &fBottom, false);  // empty: compacting would drop it
  Anchors().ForceAnchorSet(fAcute, &fBottom, true);
  Anchors().DeleteClassSets(&fTop);
  EXPECT_EQ(Anchors().ByGlyph(fA), nullptr);
  ASSERT_EQ(Anchors().ByGlyph(fB)->Sets().Count(), 1);
  EXPECT_EQ(At(fB, fBottom, true), "3,3");
  ASSERT_NE(Anchors().ByGlyph(fAcute), nullptr);
  EXPECT_EQ(Anchors().ByGlyph(fAcute)->Sets().Count(), 1);
}

TEST_F(GlyphAnchorsTest, RectangleSelectionAndItsValidation) {
  TGlyphLayerMaster& layer = fA->fLayers.ForceMaster(fFont.Default(), false);
  // Selections name classes by id, so the ids are brought up to date before a selection stores
  // them.
  fFont.fClasses.RebuildIds();
  Force(fA, fTop, false, 100, 700);
  Force(fA, fBottom, false, 100, 0);
  Force(fA, fTop, true, 400, 700);
  TAnchorSelection& selection = fA->fAnchorSelection;
  // The corners come in reversed order, as when dragging from right to left, and still span x 50
  // to 500 and y 600 to 800. Both top anchors lie inside; bottom at y 0 does not.
  EXPECT_TRUE(Anchors().AnchorsInRectangle(layer, MakeDoubleRect(500, 800, 50, 600), &selection));
  EXPECT_EQ(selection.Count(), 2);
  EXPECT_TRUE(selection.AnchorSelectionExists(fTop.fId, false, 0));
  EXPECT_TRUE(selection.AnchorSelectionExists(fTop.fId, true, 0));
  // A null selection is allowed when only the yes or no answer is wanted.
  EXPECT_FALSE(Anchors().AnchorsInRectangle(layer, MakeDoubleRect(0, 0, 10, 10), nullptr));

  selection.AddSelection(fBottom.fId, false, 0);
  selection.AddSelection(7, false, 0);
  Anchors().DeleteAnchor(fA, &fTop, true, 0);
  Anchors().ValidateSelection(fA, fFont.Default());
  // Of the four candidates two remain, top and bottom as base. The mark anchor was deleted and no
  // class has the id 7.
  EXPECT_EQ(selection.Count(), 2);
  EXPECT_TRUE(selection.AnchorSelectionExists(fBottom.fId, false, 0));
}

}  // namespace
}  // namespace vf::test
