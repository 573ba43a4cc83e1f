// Grouping and sorting of the glyph list: every grouping kind and sort key,
// both directions, on DejaVu Sans against a reference sort written here over
// fontTools' data; and the captions and edge cases of the grouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "layout/layoutservices.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "foundation/exceptions.h"
#include "ui/overview/glyphlistsorter.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

// One glyph as fontTools reads it.
struct TPeerGlyph {
  int Index;
  std::string Name;
  int CodePoint;  // lowest, -1 for none
  int Width, LSB, RSB;
  int GroupId;
};

// Runs the Python script on the font and parses one line per glyph. A non-zero exit is only
// recorded, not fatal, so the function still returns whatever it could parse; the caller must
// compare the count before indexing.
std::vector<TPeerGlyph> PeerGlyphs(const std::string& aPath) {
  const test::TProcessResult peer = test::RunPython(test::FixtureText("overview_rows_peer.py"), {aPath});
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::vector<TPeerGlyph> glyphs;
  std::istringstream lines(peer.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    TPeerGlyph g;
    std::string cps;
    // Extraction splits at blanks, so the "-" of an unmapped glyph is needed as a placeholder: an
    // empty field would shift the width into the code points.
    f >> g.Index >> g.Name >> cps >> g.Width >> g.LSB >> g.RSB;
    // Takes the number before the first comma, or the whole field when there is none. It is the
    // lowest code point only as long as the script lists them in ascending order.
    g.CodePoint = cps == "-" ? -1 : std::stoi(cps.substr(0, cps.find(',')));
    // Part 0 is kept for unmapped glyphs, so mapped ones start at 1: U+0041 gives 0 + 1 = 1,
    // U+1D400 gives 29 + 1 = 30.
    g.GroupId = g.CodePoint < 0 ? 0 : g.CodePoint / 0x1000 + 1;
    glyphs.push_back(g);
  }
  return glyphs;
}

// Any column other than the advance width and the left side bearing yields the right side bearing,
// so callers must deal with gcNone and gcDefaultGroup first, as Reference does.
int Value(const TPeerGlyph& g, TGroupColumn aColumn) {
  return aColumn == TGroupColumn::gcAdvanceWidth ? g.Width : aColumn == TGroupColumn::gcLeftSideBearing ? g.LSB : g.RSB;
}

// Division by ten rounded down, where C++ would round towards zero. -1 and -10 both give -1, -11
// gives -(10 / 10) - 1 = -2, and 9 gives 0.
int Bucket(int aValue) { return aValue >= 0 ? aValue / 10 : -((-aValue - 1) / 10) - 1; }

// Folds ASCII letters only; other bytes keep their value. Folding up rather than down matters for
// "_", which lies between "Z" and "a" and so sorts after the letters here.
std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Whether a sorts before b under the item key, the tie-breaks and the direction.
bool ItemBefore(const TPeerGlyph& a, const TPeerGlyph& b, TSortColumn aColumn, bool aDescending) {
  // Every branch must return the same tuple type for the lambda's return type to be deduced; slots
  // a key does not use hold constants and so compare equal.
  auto key = [aColumn](const TPeerGlyph& g) {
    switch (aColumn) {
      // The leading flag puts unmapped glyphs after all mapped ones when ascending, instead of
      // before them as -1 would. Descending reverses that too.
      case TSortColumn::scCodePoint: return std::make_tuple(g.CodePoint < 0 ? 1 : 0, g.CodePoint < 0 ? 0 : g.CodePoint, std::string());
      case TSortColumn::scGlyphName: return std::make_tuple(0, 0, Upper(g.Name));
      case TSortColumn::scAdvanceWidth: return std::make_tuple(0, g.Width, std::string());
      case TSortColumn::scLeftSideBearing: return std::make_tuple(0, g.LSB, std::string());
      case TSortColumn::scRightSideBearing: return std::make_tuple(0, g.RSB, std::string());
      // Sorting by glyph index lands here: all keys are equal and the index appended below
      // decides.
      default: return std::make_tuple(0, 0, std::string());
    }
  };
  // The index settles equal keys, so the result does not depend on std::sort, which is not stable.
  const auto ka = std::tuple_cat(key(a), std::make_tuple(a.Index, a.CodePoint));
  const auto kb = std::tuple_cat(key(b), std::make_tuple(b.Index, b.CodePoint));
  // Swapping the operands keeps a strict ordering, which negating the result would not for equal
  // elements. It also reverses the tie-breaks: of two equal names the higher index comes first.
  return aDescending ? kb < ka : ka < kb;
}

struct TExpectedGroup {
  std::string Caption;
  std::vector<int> Items;
};

// Builds the expected list in three steps: collect the groups in order of first appearance, order
// them by key, then sort the items inside each. The vectors groups, captions and keys run in
// parallel, one entry per group.
std::vector<TExpectedGroup> Reference(const std::vector<TPeerGlyph>& aGlyphs, TGroupColumn aGroup, TSortColumn aSort,
                                      bool aGroupsDescending, bool aItemsDescending) {
  std::vector<std::vector<TPeerGlyph>> groups;
  std::vector<std::string> captions;
  std::vector<int> keys;
  if (aGroup == TGroupColumn::gcNone) {
    groups.push_back(aGlyphs);
    captions.push_back("All, " + std::to_string(aGlyphs.size()) + " items");
    keys.push_back(0);
  } else {
    std::vector<TPeerGlyph> sorted = aGlyphs;
    for (const TPeerGlyph& g : sorted) {
      const int key = aGroup == TGroupColumn::gcDefaultGroup ? g.GroupId : Bucket(Value(g, aGroup));
      // The position of a key in keys is also the index of its group and caption.
      auto it = std::find(keys.begin(), keys.end(), key);
      if (it == keys.end()) {
        keys.push_back(key);
        groups.emplace_back();
        if (aGroup == TGroupColumn::gcDefaultGroup)
          captions.push_back("Part " + std::to_string(key));
        else {
          const char* prefix = aGroup == TGroupColumn::gcAdvanceWidth      ? "Width "
                               : aGroup == TGroupColumn::gcLeftSideBearing ? "Left side bearing "
                                                                           : "Right side bearing ";
          // The key is the bucket number, so the range is recovered by multiplying: 50 gives "500
          // - 509" and -2 gives "-20 - -11".
          captions.push_back(prefix + std::to_string(key * 10) + " - " + std::to_string(key * 10 + 9));
        }
        // The push_back above may have moved the vector's storage, so the iterator from the search
        // cannot be used any more.
        it = keys.end() - 1;
      }
      groups[static_cast<size_t>(it - keys.begin())].push_back(g);
    }
  }
  std::vector<size_t> order(groups.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes rather than the groups, which keeps the three vectors aligned. Comparing numeric
  // keys puts width 90 before 100; comparing captions as text would not.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return aGroupsDescending ? keys[b] < keys[a] : keys[a] < keys[b]; });
  std::vector<TExpectedGroup> result;
  for (size_t i : order) {
    std::vector<TPeerGlyph> items = groups[i];
    std::sort(items.begin(), items.end(),
              [&](const TPeerGlyph& a, const TPeerGlyph& b) { return ItemBefore(a, b, aSort, aItemsDescending); });
    TExpectedGroup g{captions[i], {}};
    for (const TPeerGlyph& item : items) g.Items.push_back(item.Index);
    result.push_back(g);
  }
  return result;
}

TEST(GlyphListSorterOfAFont, DejaVuSansGroupsAndOrderMatchAReferenceSortOverFontTools) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty()) << "fonts-dejavu-core is not installed";
  RegisterLayoutServices();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  std::vector<TPeerGlyph> glyphs = PeerGlyphs(path);
  // Must be fatal: the loop below indexes the peer's glyphs by the font's glyph index, which also
  // relies on both using the same order.
  ASSERT_EQ(static_cast<int>(glyphs.size()), font.Count());

  // Rows in the font's order, grouped by the 4096-code-point part of their
  // lowest code point (unmapped glyphs in part 0).
  TResultSet rows;
  rows.SetCaption("All");
  for (int i = 0; i < font.Count(); ++i) TRow::Create(rows, font[i]).SetGroupId(glyphs[static_cast<size_t>(i)].GroupId);
  // The highest code point, 0x10FFFF, falls into part 0x10F + 1 = 0x110, so every part a glyph can
  // have gets a caption.
  for (int id = 0; id <= 0x110; ++id) rows.Groups().Add(id, "Part " + std::to_string(id));

  TGlyphListModel list;
  list.SetResultSet(&rows);
  TGlyphListViewSorter sorter(list);
  const TGroupColumn groupings[] = {TGroupColumn::gcNone, TGroupColumn::gcDefaultGroup, TGroupColumn::gcAdvanceWidth,
                                    TGroupColumn::gcLeftSideBearing, TGroupColumn::gcRightSideBearing};
  const TSortColumn keys[] = {TSortColumn::scGlyphIndex, TSortColumn::scCodePoint, TSortColumn::scGlyphName,
                              TSortColumn::scAdvanceWidth, TSortColumn::scLeftSideBearing, TSortColumn::scRightSideBearing};
  for (TGroupColumn grouping : groupings) {
    sorter.SetGroupColumn(grouping);
    sorter.Refresh();
    // Every key ascending; items descending by name, and groups and items
    // descending by code point.
    std::vector<std::pair<TSortColumn, int>> runs;
    for (TSortColumn key : keys) runs.push_back({key, 0});
    runs.push_back({TSortColumn::scGlyphName, 1});
    runs.push_back({TSortColumn::scCodePoint, 2});
    for (const auto& [key, direction] : runs) {
        // Direction 0 is all ascending, 1 reverses the items only, 2 reverses items and groups.
        const bool itemsDescending = direction >= 1, groupsDescending = direction == 2;
        // No Refresh follows these setters, so the comparison below also requires that each change
        // reorders the list by itself.
        sorter.SetSortColumn(key);
        sorter.SetItemSortDirection(itemsDescending ? TSortDirection::sdDescending : TSortDirection::sdAscending);
        sorter.SetGroupSortDirection(groupsDescending ? TSortDirection::sdDescending : TSortDirection::sdAscending);
        SCOPED_TRACE(::testing::Message() << "grouping " << int(grouping) << " key " << int(key) << " direction " << direction);
        const std::vector<TExpectedGroup> expected =
            Reference(glyphs, grouping, key, groupsDescending && grouping != TGroupColumn::gcNone, itemsDescending);
        ASSERT_EQ(list.Groups().size(), expected.size());
        for (size_t g = 0; g < expected.size(); ++g) {
          const TGlyphListModel::TGroup& group = list.Groups()[g];
          ASSERT_EQ(group.Caption, expected[g].Caption);
          std::vector<int> items;
          for (const TRow* row : group.Items) items.push_back(row->GlyphIndex());
          ASSERT_EQ(items, expected[g].Items) << group.Caption;
        }
    }
  }
  // Looks at the last grouping of the loop, the right side bearing, to make sure that the font
  // really was split into many groups.
  EXPECT_GT(list.Groups().size(), 10u);
}

// A font of glyphs with the given advance widths (name "g<index>").
struct TWidthFont {
  explicit TWidthFont(const std::vector<int>& aWidths) {
    Font.Init(false, 8);
    for (int w : aWidths) {
      TGlyphContainer* g = Font.AddGlyph();
      g->SetName("g" + std::to_string(g->GlyphIndex()));
      g->DefaultMetrics()->InitAW(w);
      TRow::Create(Rows, g);
      Glyphs.push_back(g);
    }
    Rows.SetCaption("Glyphs");
  }
  // Groups the rows afresh on each call, so one grouping cannot influence the next, and returns
  // the captions in group order.
  std::vector<std::string> Captions(TGroupColumn aColumn) {
    TGroupedVirtualResultSet grouped(Rows);
    grouped.GroupBy(aColumn);
    std::vector<std::string> captions;
    for (int i = 0; i < grouped.Count(); ++i) captions.push_back(grouped.GetGroupCaption(i));
    return captions;
  }
  // Members are destroyed in reverse order, so Rows and Glyphs go before the font whose glyphs
  // they were made from.
  TFontContainer Font;
  TResultSet Rows;
  std::vector<TGlyphContainer*> Glyphs;
};

TEST(GlyphListGrouping, WidthBucketsAndTheirCaptions) {
  // 500 and 509 share bucket 50 and 510 opens bucket 51. The 0 is added last yet must come first,
  // which shows that groups are ordered by value.
  TWidthFont font({500, 509, 510, 0});
  EXPECT_EQ(font.Captions(TGroupColumn::gcAdvanceWidth),
            (std::vector<std::string>{"Width 0 - 9", "Width 500 - 509", "Width 510 - 519"}));
  EXPECT_EQ(font.Captions(TGroupColumn::gcNone), (std::vector<std::string>{"Glyphs, 4 items"}));
  TGroupedVirtualResultSet grouped(font.Rows);
  grouped.GroupBy(TGroupColumn::gcAdvanceWidth);
  ASSERT_EQ(grouped.Count(), 3);
  EXPECT_EQ(grouped.Items(1).Count(), 2);
  // Valid groups are 0 to 2; an index equal to Count is already refused.
  EXPECT_THROW(grouped.GetGroupCaption(3), EArgumentOutOfRangeException);
}

TEST(GlyphListGrouping, NegativeValuesShareFloorBuckets) {
  TWidthFont font({600, 600, 600, 600, 600});
  // Both ends of the negative buckets: -1 and -10 belong together, as do -11 and -20. Rounding
  // towards zero would put -1 into one group with 9.
  const int lefts[] = {-1, -10, -11, 9, -20};
  for (size_t i = 0; i < font.Glyphs.size(); ++i) {
    // The contour's leftmost x is the wanted value, which makes it the glyph's left side bearing.
    TContour& c = font.Glyphs[i]->MainOutline()->Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    c.AddNewPointDouble(lefts[i], 0, true);
    c.AddNewPointDouble(lefts[i], 100, true);
    c.AddNewPointDouble(lefts[i] + 100, 100, true);
  }
  EXPECT_EQ(font.Captions(TGroupColumn::gcLeftSideBearing),
            (std::vector<std::string>{"Left side bearing -20 - -11", "Left side bearing -10 - -1", "Left side bearing 0 - 9"}));
}

TEST(GlyphListGrouping, SingleRowEmptySetAndDefaultWithoutGroups) {
  TWidthFont one({100});
  EXPECT_EQ(one.Captions(TGroupColumn::gcNone), (std::vector<std::string>{"Glyphs, 1 item"}));

  TResultSet empty;
  empty.SetCaption("Unused");
  TGlyphListModel list;
  list.SetResultSet(&empty);
  TGlyphListViewSorter sorter(list);
  // An empty set still yields one group, so the caption has a place to show.
  sorter.Rebuild();
  ASSERT_EQ(list.Groups().size(), 1u);
  EXPECT_EQ(list.Groups()[0].Caption, "Unused, 0 items");
  EXPECT_EQ(list.ItemCount(), 0);

  // Without groups of the set's own the default grouping acts as none.
  TWidthFont two({5, 7});
  list.SetResultSet(&two.Rows);
  sorter.Refresh();
  // The fallback is not written back: the sorter still reports the default grouping, while
  // HasDefault tells that the set offers none.
  EXPECT_EQ(sorter.GroupColumn(), TGroupColumn::gcDefaultGroup);
  EXPECT_FALSE(sorter.HasDefault());
  ASSERT_EQ(list.Groups().size(), 1u);
  EXPECT_EQ(list.Groups()[0].Caption, "Glyphs, 2 items");
}

TEST(GlyphListGrouping, NamesCompareWithoutCaseThenByIndexThenByCodePoint) {
  TWidthFont font({1, 1, 1});
  font.Glyphs[0]->SetName("b");
  font.Glyphs[1]->SetName("A");
  font.Glyphs[2]->SetName("a");
  TGlyphListModel list;
  list.SetResultSet(&font.Rows);
  TGlyphListViewSorter sorter(list);
  sorter.SetSortColumn(TSortColumn::scGlyphName);
  sorter.Refresh();
  std::vector<std::string> names;
  for (const TRow* row : list.Groups()[0].Items) names.push_back(row->Name());
  // "A" and "a" are equal without case, so glyph 1 comes before glyph 2.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b"}));

  // Two rows of one glyph (a glyph row and a character row): by code point.
  font.Font.Characters().Add(0x41, font.Glyphs[0]->GlyphIndex());
  // Glyph 0 now has two code points, U+0041 and U+10FF00. Its two rows share name and index, which
  // leaves only the code point to separate them.
  const int character = font.Font.Characters().Add(0x10FF00, font.Glyphs[0]->GlyphIndex());
  TResultSet rows;
  // The character row is created first, so the expected order cannot come from insertion.
  TRow::Create(rows, font.Font.Characters()[character]);
  TRow::Create(rows, font.Glyphs[0]);
  list.SetResultSet(&rows);
  sorter.SetComparer(std::make_unique<TGlyphListViewSortComparer>(sorter));
  sorter.Refresh();
  ASSERT_EQ(list.Groups()[0].Items.size(), 2u);
  // The row without a character container is the glyph row; it sorts by U+0041, ahead of U+10FF00.
  EXPECT_EQ(list.Groups()[0].Items[0]->RowData().GetCharacterContainer(), nullptr);
  // Setting no comparer must also take its handlers off the list.
  sorter.SetComparer(nullptr);
  EXPECT_FALSE(list.HasCompareHandlers());
}

}  // namespace
}  // namespace vf
