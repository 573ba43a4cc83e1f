/*
 * Checks lists of glyph pointers: adding without repeats, comparing, counting references, sorting
 * with fixed tie order, and searching by identity. Reference counts live on the glyphs, so two
 * lists that share a glyph affect each other. TListFont owns the glyphs the plain lists point to
 * and is therefore declared before them, while TGlyphListEx is handed temporary glyphs of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphlists.h"
#include "outline/outlinemetrics.h"

namespace vf {
namespace {

// aCount glyphs behind the two of a new font, which has a default master.
struct TListFont {
  explicit TListFont(int aCount) {
    Font.Init(false, 0);
    Font.BeginUpdate();
    for (int i = 0; i < aCount; ++i) Font.AddGlyph()->SetName("g" + std::to_string(i));
    Font.EndUpdate(false);
  }
  // Skips the two glyphs of the new font, so G(0) is Items(2), the one named "g0".
  TGlyphContainer* G(int i) { return Font.Items(2 + i); }
  TFontContainer Font;
};

TEST(GlyphLists, AddUniqueAssignAndMatches) {
  TListFont f(3);
  TGlyphContainerList list;
  EXPECT_TRUE(list.AddUnique(f.G(1)));
  EXPECT_FALSE(list.AddUnique(f.G(1)));
  // G(1) is already listed and G(0) comes twice; only first sightings are appended, in the order
  // given, which makes 1, 0, 2.
  list.AddUniqueRange({f.G(0), f.G(1), f.G(2), f.G(0)});
  EXPECT_EQ(list, TGlyphContainerList({f.G(1), f.G(0), f.G(2)}));
  TGlyphContainerList other;
  other.Assign({f.G(0), f.G(1), f.G(2)});
  EXPECT_FALSE(list.Matches(other));  // same glyphs, another order
  other.Assign(list);
  EXPECT_TRUE(list.Matches(other));
  EXPECT_TRUE(list.ValidIndex(2));
  EXPECT_FALSE(list.ValidIndex(3));
  EXPECT_FALSE(list.ValidIndex(-1));
}

TEST(GlyphLists, ReferencesCountPerListingAndClearWhoeverSetThem) {
  TListFont f(2);
  TGlyphContainerList a({f.G(0), f.G(0)});
  TGlyphContainerList b({f.G(0), f.G(1)});
  EXPECT_FALSE(a.IsReferenced());
  a.ReferenceGlyphs();
  b.ReferenceGlyphs();
  // Two listings in a and one in b make 3.
  EXPECT_EQ(f.G(0)->ReferenceCount(), 3);
  EXPECT_TRUE(a.IsReferenced());
  // Clearing resets the count instead of taking off a's own share: b's reference to G(0) is wiped
  // as well.
  a.ClearReferences();
  EXPECT_FALSE(a.IsReferenced());
  EXPECT_TRUE(b.IsReferenced());  // glyph 1 is b's alone
}

TEST(GlyphLists, MetricAndCodePointSortsBreakTiesByGlyphIndex) {
  TListFont f(4);
  const int widths[] = {500, 300, 500, 300};
  for (int i = 0; i < 4; ++i) f.G(i)->DefaultMetrics()->InitAW(widths[i]);
  f.Font.AddCharacter(0x42, f.G(0)->fGlyphIndex);
  f.Font.AddCharacter(0x41, f.G(2)->fGlyphIndex);
  // Starting in reverse index order tells the tie rule from a merely stable sort, which would
  // leave G(3) ahead of G(1) at width 300.
  TGlyphContainerList list({f.G(3), f.G(2), f.G(1), f.G(0)});
  list.SortByAdvanceWidth();
  EXPECT_EQ(list, TGlyphContainerList({f.G(1), f.G(3), f.G(0), f.G(2)}));
  list.SortByCodePoint();  // unmapped (-1) first
  EXPECT_EQ(list, TGlyphContainerList({f.G(1), f.G(3), f.G(2), f.G(0)}));
  list.SortByGlyphId();
  EXPECT_EQ(list, TGlyphContainerList({f.G(0), f.G(1), f.G(2), f.G(3)}));
  f.G(1)->DefaultMetrics()->InitAW(600);
  list.SortByAdvanceWidth();
  EXPECT_EQ(list, TGlyphContainerList({f.G(3), f.G(0), f.G(2), f.G(1)}));
}

TEST(GlyphLists, IdentitySearchOrdersTheListAndAddsInPlace) {
  TListFont owner(0);
  TGlyphListEx list;
  int index = -1;
  // A failed search still sets the index to the place for inserting, 0 in an empty list.
  EXPECT_FALSE(list.Find(nullptr, index));
  EXPECT_EQ(index, 0);
  std::vector<TGlyphContainer*> glyphs;
  for (int i = 0; i < 5; ++i) glyphs.push_back(list.Add(owner.Font.CreateTempGlyph()));
  EXPECT_FALSE(list.Sorted());
  auto extra = owner.Font.CreateTempGlyph();
  TGlyphContainer* loose = extra.get();
  // The search itself sorts the list, which the plain Add calls had left unsorted.
  EXPECT_FALSE(list.ExistsEx(loose));
  EXPECT_TRUE(list.Sorted());
  // Ownership passes to the list here; loose keeps the bare pointer for the second attempt, which
  // must be refused.
  EXPECT_TRUE(list.AddUnique(extra.release()));
  EXPECT_FALSE(list.AddUnique(loose));
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(list.Count(), 6);
  // The order is by address and differs between runs, so only strict ascent is checked, which also
  // rules out repeats.
  for (int i = 1; i < list.Count(); ++i) EXPECT_LT(list.Items(i - 1), list.Items(i));
  for (TGlyphContainer* g : glyphs) {
    ASSERT_TRUE(list.Find(g, index));
    EXPECT_EQ(list.Items(index), g);
  }
  // Plain Add gives up the sorted state, so the next search has to sort again.
  list.Add(owner.Font.CreateTempGlyph());
  EXPECT_FALSE(list.Sorted());
}

}  // namespace
}  // namespace vf
