// The glyph class list's look-ups by name, content and glyph stay right while
// classes are renamed, changed, added, inserted, sorted and deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/glyphclass.h"
#include "layouttestfont.h"

namespace vf {
namespace {

class GlyphClassIndex : public ::testing::Test {
protected:
  GlyphClassIndex() : fs({".notdef", "A", "B", "C", "D"}) {}

  TGlyphClass* Force(const TGlyphIdList& aIds, bool aExpectNew = true) {
    TGlyphClass* c = nullptr;
    EXPECT_EQ(classes().ForceByGlyphIds(aIds, c), aExpectNew);
    return c;
  }
  TGlyphClass* ByContent(const TGlyphIdList& aIds) {
    TGlyphClass probe(&fs.Set, TGlyphClassSource::gcsFont);
    probe.AddGlyphByIDs(aIds);
    TGlyphClass* found = nullptr;
    classes().FindByClass(probe, found);
    return found;
  }
  TGlyphClassList& classes() { return fs.Set.fGlyphClasses; }
  test::TTestFeatureSet fs;
};

TEST_F(GlyphClassIndex, RenamedAndChangedClassesAreFoundByTheirNewState) {
  TGlyphClass* ab = Force({1, 2});
  classes().CreateUniqueAutoClassName(*ab, "KernClass");
  const std::string generated = ab->fName;
  EXPECT_EQ(classes().GetClassByName(generated), ab);
  EXPECT_EQ(classes().GetClassByFullName("@" + generated), ab);
  // A name written directly, announced by Changed.
  ab->fName = "upper";
  ab->Changed();
  EXPECT_EQ(classes().GetClassByName(generated), nullptr);
  EXPECT_EQ(classes().GetClassByName("upper"), ab);
  // A generated name avoids the names in use, also one set by hand.
  TGlyphClass* ac = Force({1, 3});
  classes().CreateUniqueAutoClassName(*ac, "KernClass");
  EXPECT_EQ(ac->fName, generated);
  TGlyphClass* ad = Force({1, 4});
  classes().CreateUniqueAutoClassName(*ad, "KernClass");
  EXPECT_NE(ad->fName, generated);
  EXPECT_EQ(classes().GetClassByName(ad->fName), ad);
  // Glyphs added through the class: found by the new content only.
  ab->AddGlyphByID(3);
  EXPECT_EQ(ByContent({1, 2}), nullptr);
  EXPECT_EQ(ByContent({1, 2, 3}), ab);
  EXPECT_EQ(Force({1, 2, 3}, false), ab);
  // A class turned into a single class leaves the names and contents.
  ab->fSource = TGlyphClassSource::gcsSingle;
  ab->Changed();
  EXPECT_EQ(classes().GetClassByName("upper"), nullptr);
  EXPECT_EQ(ByContent({1, 2, 3}), nullptr);
}

TEST_F(GlyphClassIndex, TheFirstClassInListOrderAnswers) {
  TGlyphClass* first = Force({1, 2});
  first->fName = "same";
  first->Changed();
  // An equal class inserted before it, then the list sorted back.
  auto earlier = std::make_unique<TGlyphClass>(&fs.Set, TGlyphClassSource::gcsFont);
  earlier->AddGlyphByIDs({1, 2});
  earlier->fName = "same";
  TGlyphClass* inserted = classes().Insert(0, std::move(earlier));
  EXPECT_EQ(classes().GetClassByName("same"), inserted);
  EXPECT_EQ(ByContent({1, 2}), inserted);
  classes().Sort([&](const TGlyphClass* a, const TGlyphClass*) { return a == first; });
  EXPECT_EQ(classes().GetClassByName("same"), first);
  EXPECT_EQ(ByContent({1, 2}), first);
  // Deleted: the other answers, then none.
  classes().Remove(first);
  EXPECT_EQ(classes().GetClassByName("same"), inserted);
  classes().Remove(inserted);
  EXPECT_EQ(classes().GetClassByName("same"), nullptr);
  EXPECT_EQ(ByContent({1, 2}), nullptr);
}

TEST_F(GlyphClassIndex, SingleClassesByGlyphOutsideTheBracket) {
  TGlyphClass* b = classes().ForceByGlyphId(2);
  EXPECT_EQ(classes().ForceByGlyphId(2), b);
  TGlyphClass* found = nullptr;
  EXPECT_TRUE(classes().FindByGlyph(fs.Font.Glyph(2), found));
  EXPECT_EQ(found, b);
  EXPECT_FALSE(classes().FindByGlyphId(99, found));
  classes().Remove(b);
  EXPECT_FALSE(classes().FindByGlyphId(2, found));
  TGlyphClass* again = classes().ForceByGlyphId(2);
  EXPECT_EQ(classes().Count(), 1);
  EXPECT_EQ(again->PrimaryGlyphIndex(), 2);
}

}  // namespace
}  // namespace vf
