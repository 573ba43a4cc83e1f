// More suffixes, tags or anchor classes than the tree has places for: the
// first 256 in the tree's order are shown, the rest are not.
#include <gtest/gtest.h>

#include <cstdio>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/tagsettings.h"
#include "outline/anchorclasses.h"
#include "layout/opentypefeatureset.h"
#include "ui/overview/categorycatalogue.h"

namespace vf {
namespace {

// Fills one font with 300 suffixes, 300 tags and 300 anchor classes, has a category manager build
// and recalculate its tree, and checks where each branch stops. Branches are found by a
// depth-first search on the name, which throws when nothing matches, so a lookup never yields
// null. Suffixes and tags are judged by the visible direct children of their branch, anchors by
// the class each row holds. The tree is built before it is recalculated from the filled font.
TAbstractCategory& CategoryLimitsChild(TCategoryManager& aManager, const std::string& aName) {
  std::function<TAbstractCategory*(TAbstractCategory&)> find = [&](TAbstractCategory& aParent) -> TAbstractCategory* {
    for (int i = 0; i < aParent.SubCategories().Count(); ++i) {
      TAbstractCategory& child = aParent.SubCategories()[i];
      if (child.Name() == aName) return &child;
      if (TAbstractCategory* found = find(child)) return found;
    }
    return nullptr;
  };
  TAbstractCategory* found = find(aManager.RootItem());
  if (!found) throw std::runtime_error("no category " + aName);
  return *found;
}

std::vector<std::string> CategoryLimitsShown(TAbstractCategory& aParent) {
  std::vector<std::string> names;
  for (int i = 0; i < aParent.SubCategories().Count(); ++i)
    if (aParent.SubCategories()[i].Visible()) names.push_back(aParent.SubCategories()[i].Name());
  return names;
}

std::string CategoryLimitsName(const char* aFormat, int aNumber) {
  char text[32];
  std::snprintf(text, sizeof text, aFormat, aNumber);
  return text;
}

TEST(CategoryLimits, TheFirst256SuffixesTagsAndAnchorClassesAreShown) {
  TFontContainer font;
  font.Init(false, 8);
  for (int i = 0; i < 300; ++i) font.AddGlyph()->SetName(CategoryLimitsName("g.s%03d", i));
  TTagSettings& tags = font.Tags();
  // The count is read before the tag is added, so a new tag's number equals the number of tags
  // before it.
  while (tags.Count() < 300) {
    const std::string description = CategoryLimitsName("Tag %d", tags.Count());
    tags.AddTag().SetTagDescription(description);
  }
  TAnchorClassList& classes = font.GetFeatureSet().AnchorClasses();
  // Created from mark299 down to mark0, so finding mark0 first below shows sorting, not creation
  // order.
  for (int i = 299; i >= 0; --i) classes.CreateClass(CategoryLimitsName("mark%d", i));

  TCategoryManager manager;
  BuildCategoryTree(manager);
  manager.RecalculateCategories(font, true);

  const std::vector<std::string> suffixes = CategoryLimitsShown(CategoryLimitsChild(manager, "Suffixes"));
  ASSERT_EQ(suffixes.size(), 256u);
  EXPECT_EQ(suffixes.front(), ".s000");
  EXPECT_EQ(suffixes.back(), ".s255");

  // "No Tag" and the numbered tags 0 .. 255 ("Custom" only with glyphs).
  const std::vector<std::string> shownTags = CategoryLimitsShown(CategoryLimitsChild(manager, "Tags"));
  // One row for "No Tag" plus 256 numbered tags gives 257.
  ASSERT_EQ(shownTags.size(), 257u);
  EXPECT_EQ(shownTags.back(), "Tag 255");

  // The entry/exit class first, then the classes in natural order (each
  // shows once a glyph uses it).
  TAbstractCategory& anchorRoot = CategoryLimitsChild(manager, "Anchors");
  std::vector<std::string> anchors;
  // Visibility is not asked here, since no glyph uses these classes; rows without a class are
  // skipped.
  for (int i = 0; i < anchorRoot.SubCategories().Count(); ++i)
    if (TAnchorClass* anchor = static_cast<TAnchorCategory&>(anchorRoot.SubCategories()[i]).AnchorClass())
      anchors.push_back(anchor->fName);
  // The entry/exit class takes one of the 256 places, which leaves 255 for mark0 to mark254.
  ASSERT_EQ(anchors.size(), 256u);
  EXPECT_EQ(anchors[0], classes.EntryExitClass().fName);
  EXPECT_EQ(anchors[1], "mark0");
  EXPECT_EQ(anchors.back(), "mark254");
}

}  // namespace
}  // namespace vf
