// The category model: caption keys through virtual groups, progress texts,
// which categories a recalculation reaches, and counting and execution with
// the stop rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "ui/overview/categories.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

// A category with predictable matches: glyphs by even index, characters from 0x41 up. The optional
// log receives the name at each count, so a test can read which categories were reached and in
// what order.
class TNamed : public TExecutableCategory {
public:
  TNamed(TAbstractCategory* aParent, TCategoryManager* aManager, std::string aName, std::vector<std::string>* aLog = nullptr)
      : TExecutableCategory(aParent, aManager), fName(std::move(aName)), fLog(aLog) {}
  std::string GetName() const override { return fName; }
  void CalculateCount(TFontContainer& aFont) override {
    if (fLog) fLog->push_back(fName);
    TExecutableCategory::CalculateCount(aFont);
  }
  // Glyphs with an even index; stops after StopAfter glyphs when set.
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override {
    // The glyph that reaches the limit is still judged. With StopAfter 3, glyph 2 sets aStop and
    // also matches, so it belongs to the result. A negative value means no limit.
    if (StopAfter >= 0 && aGlyph.GlyphIndex() + 1 >= StopAfter) aStop = true;
    return aGlyph.GlyphIndex() % 2 == 0;
  }
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool&) override { return aCharacter.Codepoint() >= 0x41; }
  int StopAfter = -1;

private:
  std::string fName;
  std::vector<std::string>* fLog;
};

class TProgress : public TNamed {
public:
  using TNamed::TNamed;
  void GetProgress(int32_t& aProgress, int32_t& aUndefined, int32_t& aMax) const override {
    aProgress = 3;
    aUndefined = Undefined;
    aMax = 10;
  }
  int32_t Undefined = 0;
};

TEST(CategoryModel, CaptionKeysSkipVirtualGroups) {
  TCategoryManager manager;
  // Passing the parent to the constructor is what places a category in the tree. Simple hangs
  // below the virtual group, yet its key goes straight from Glyphs to Simple.
  auto* glyphs = new TNamed(&manager.RootItem(), &manager, "Glyphs");
  auto* unused = new TNamed(glyphs, &manager, "Unused");
  auto* kinds = new TVirtualCategory(glyphs, &manager);
  auto* simple = new TNamed(kinds, &manager, "Simple");
  EXPECT_EQ(glyphs->CaptionKey(), "FontCategories.Glyphs");
  EXPECT_EQ(unused->CaptionKey(), "FontCategories.Glyphs.Unused");
  EXPECT_EQ(simple->CaptionKey(), "FontCategories.Glyphs.Simple");
  // No translation loaded: the English name.
  EXPECT_EQ(simple->DisplayName(), "Simple");
  simple->SetProperties(simple->Properties() | cfDoNotLocalize);
  EXPECT_EQ(simple->DisplayName(), "Simple");
  EXPECT_EQ(simple->Parent(), kinds);
  // The two are Unused and the virtual group; Simple counts in the group's own list.
  EXPECT_EQ(glyphs->SubCategories().Count(), 2);

  // Freeing a category takes it out of its parent's list.
  delete unused;
  EXPECT_EQ(glyphs->SubCategories().Count(), 1);
  EXPECT_TRUE(glyphs->SubCategories().Visible());
}

TEST(CategoryModel, DisplayProgress) {
  TCategoryManager manager;
  auto* progress = new TProgress(&manager.RootItem(), &manager, "Progress");
  // The flag is added to the existing ones. Further down, SetProperties(cfExecutable) replaces the
  // whole set instead, and the counter's "0" turns into an empty text.
  progress->SetProperties(progress->Properties() | cfShowProgress);
  EXPECT_EQ(progress->DisplayProgress(), "3/10");
  progress->Undefined = 1;
  EXPECT_EQ(progress->DisplayProgress(), "3(1!)/10");
  auto* counter = new TNamed(&manager.RootItem(), &manager, "Counter");
  EXPECT_EQ(counter->DisplayProgress(), "0");
  auto* group = new TVirtualCategory(&manager.RootItem(), &manager);
  EXPECT_EQ(group->DisplayProgress(), "");
  counter->SetProperties(cfExecutable);
  EXPECT_EQ(counter->DisplayProgress(), "");
}

TEST(CategoryModel, OutlineRecalculationReachesOnlyOutlineCategories) {
  TFontContainer font;
  font.Init(false, 8);
  std::vector<std::string> log;
  TCategoryManager manager;
  auto* full = new TNamed(&manager.RootItem(), &manager, "Full", &log);
  auto* outline = new TNamed(full, &manager, "Outline", &log);
  outline->SetProperties(outline->Properties() | cfImplicitCalculateOutline);
  auto* group = new TVirtualCategory(full, &manager);
  auto* deep = new TNamed(group, &manager, "Deep", &log);
  // Deep gives up the full flag and keeps only the outline one. It still appears in the full pass
  // below, so that pass reaches outline categories too.
  deep->SetProperties(static_cast<TCategoryFlags>((deep->Properties() & ~cfImplicitCalculateFull) | cfImplicitCalculateOutline));
  auto* child = new TDynamicChildCategory(full, &manager);
  EXPECT_FALSE(child->HasFlag(cfImplicitCalculateFull));
  EXPECT_TRUE(child->HasFlag(cfDynamicChild));

  manager.RecalculateCategories(font, false);
  // Full is passed over but its children are still visited, and the virtual group lets the pass
  // through to Deep.
  EXPECT_EQ(log, (std::vector<std::string>{"Outline", "Deep"}));
  log.clear();
  manager.RecalculateCategories(font, true);
  EXPECT_EQ(log, (std::vector<std::string>{"Full", "Outline", "Deep"}));
}

TEST(CategoryModel, CountingAndExecutionFollowTheStopRule) {
  TFontContainer font;
  font.Init(false, 8);
  while (font.Count() < 6) font.AddGlyph();
  for (int i = 0; i < 4; ++i) font.Characters().Add(0x40 + i, i);  // @ A B C
  TCategoryManager manager;
  auto* category = new TNamed(&manager.RootItem(), &manager, "Even");
  category->Recalculate(font);
  const int characters = font.Characters().Count();
  int letters = 0;
  // The letters are counted from the container, so characters an initialised font may already hold
  // do not upset the sum. Of those added here, 0x40 fails the test and the other three pass. The 3
  // in the sum stands for glyphs 0, 2 and 4.
  for (int i = 0; i < characters; ++i) letters += font.Characters()[i]->Codepoint() >= 0x41;
  EXPECT_EQ(category->Count(), 3 + letters);

  category->StopAfter = 3;  // glyphs 0, 1, 2, then stop
  TResultSet rows;
  category->Execute(rows, font);
  // The stop ends the pass over the glyphs only: glyphs 0 and 2 are listed, and the characters
  // follow in full from row 2 on.
  ASSERT_EQ(rows.Count(), 2 + letters);
  EXPECT_EQ(rows.Caption(), "Even");
  EXPECT_EQ(rows[0].GlyphIndex(), 0);
  EXPECT_EQ(rows[1].GlyphIndex(), 2);
  EXPECT_NE(rows[2].RowData().GetCharacterContainer(), nullptr);

  // The bases match nothing and stop at once.
  TExecutableCategory none(nullptr, nullptr);
  TResultSet empty;
  none.Execute(empty, font);
  EXPECT_EQ(empty.Count(), 0);

  // Symbol and Unicode modes set the visibility.
  category->SetProperties(category->Properties() | cfSymbolMode);
  // The font was initialised as a non-symbol font, so a category in symbol mode is hidden by the
  // next recalculation.
  category->Recalculate(font);
  EXPECT_FALSE(category->Visible());

  // NeedExecute asks the manager's handler.
  TAbstractCategory* asked = nullptr;
  manager.SetOnChange([&](TCategoryManager&, TAbstractCategory& aCategory) { asked = &aCategory; });
  category->NeedExecute();
  EXPECT_EQ(asked, category);
}

}  // namespace
}  // namespace vf
