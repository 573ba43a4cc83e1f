// Glyphs whose default master is made on first use, edited through the
// controller: Cantarell, DejaVu Sans and Noto Sans opened with their
// masters left to first use, an advance width set on one glyph nothing
// asked of yet (in DejaVu Sans a composite placed by offsets, or one taking
// its metrics from its first component) and the contour direction turned
// on another, both undone and redone; a composite of the turned glyph,
// untouched, follows it as the read one does, and so does a composite
// taking its metrics from the widened glyph; the undo gives the master the
// read makes, and the font's FONT block after the undo is the one the same
// font read with every master made at once writes. Each glyph's first edit
// makes the masters of the glyphs it changes and of what they read, not
// those of every composite the made ones reach; so does moving a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/pendingmasters.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/pointactions.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "fontactionrunner.h"
#include "support/fixtures.h"
#include "support/fontblock.h"
#include "support/testactions.h"

namespace vf {
namespace {

using test::TFontActionRunner;

struct TLazyEdit {
  const char* Path;
  const char* Widened;   // the glyph whose advance width is set
  const char* Turned;    // the glyph whose contours are turned
  const char* User;      // a composite using the turned glyph, or none
  const char* Follower;  // a composite taking its metrics from the widened glyph (base()), or none
  // At most this many masters are made by the first edit of the widened
  // glyph; the glyphs the edit leaves as they were read stay pending.
  int WideningMakes;
  const char* Moved;     // a glyph one of whose points is moved
  int MovingMakes;       // at most this many masters are made by that edit
};
// The bounds hold about twice what the edits change and read; a pass that
// makes the masters of glyphs whose components are merely made, not
// changed, makes hundreds (Noto Sans: 949 for A, 776 for B).
const TLazyEdit kLazyEdits[] = {
    {"opentype/cantarell/Cantarell-Regular.otf", "a", "o", nullptr, nullptr, 2, "o", 2},
    // A glyph many composites use moved.
    {"truetype/dejavu/DejaVuSans.ttf", "gcommaaccent", "fraction", "onehalf", nullptr, 10, "A", 120},
    // A composite taking its metrics from its first component widened, and
    // a composite of the turned glyph that takes its metrics from it.
    {"truetype/dejavu/DejaVuSans.ttf", "Aacute", "s", "scedilla", nullptr, 10, "s", 30},
    // The first component of composites that take their metrics from it
    // widened: they follow it. A glyph few composites use moved.
    {"truetype/noto/NotoSans-Regular.ttf", "A", "Q", nullptr, "Agrave", 150, "B", 30}};

std::vector<uint8_t> LayerForm(TFontContainer& aFont, int aGlyph) {
  TMemoryStream s;
  aFont[aGlyph]->Layers().DefaultMaster()->SaveToStreamVX14(s);
  return s.Bytes();
}

// The same edits on the font read with every master made at once: after
// each step both glyphs' masters write the same project form, and after the
// last undo both fonts write the same FONT block.
// The FONT block with the font's id (each font its own) zeroed.
std::vector<uint8_t> BlockWithoutId(TFontContainer& aFont) {
  std::vector<uint8_t> block = test::FontBlockBytes(aFont);
  std::fill(block.begin() + 4, block.begin() + 8, 0);
  return block;
}

class LazyMasterEdits : public testing::TestWithParam<TLazyEdit> {};

TEST_P(LazyMasterEdits, UntouchedGlyphsEditUndoAndSaveAsTheReadOnes) {
  const char* const path = GetParam().Path;
  TFontActionRunner lazy(path), eager(path, false);
  TFontContainer& font = lazy.Font();
  const int a = lazy.Glyph(GetParam().Widened), o = lazy.Glyph(GetParam().Turned);
  const int user = GetParam().User ? lazy.Glyph(GetParam().User) : -1;
  const int follower = GetParam().Follower ? lazy.Glyph(GetParam().Follower) : -1;
  ASSERT_TRUE(font[a]->MasterPending());
  if (follower >= 0) {
    ASSERT_TRUE(font[follower]->MasterPending());
    ASSERT_EQ(font[follower]->Expression(TExpressionDestination::edAW), "base()");
    ASSERT_EQ(font[follower]->PendingComponentGlyphs()[0]->GetGlyphIndex(), a);
  }
  ASSERT_TRUE(font[o]->MasterPending());
  if (user >= 0) {
    ASSERT_TRUE(font[user]->MasterPending());
    ASSERT_TRUE(font[user]->UsesGlyph(o));
    ASSERT_FALSE(font[a]->PendingComponentGlyphs().empty());
  }
  const auto same = [&](const char* aStep) {
    SCOPED_TRACE(aStep);
    EXPECT_EQ(LayerForm(font, a), LayerForm(eager.Font(), a));
    EXPECT_EQ(LayerForm(font, o), LayerForm(eager.Font(), o));
    if (user >= 0) {
      EXPECT_EQ(font[user]->Layers().DefaultMaster()->Outline().BoundingBoxInk().Left,
                eager.Font()[user]->Layers().DefaultMaster()->Outline().BoundingBoxInk().Left);
      EXPECT_EQ(LayerForm(font, user), LayerForm(eager.Font(), user));
    }
    if (follower >= 0) {
      EXPECT_EQ(font[follower]->Layers().DefaultMaster()->Metrics().IntValueAW(),
                font[a]->Layers().DefaultMaster()->Metrics().IntValueAW());
      EXPECT_EQ(LayerForm(font, follower), LayerForm(eager.Font(), follower));
    }
  };

  const int64_t madeBefore = TPendingMasters::MadeCount();
  lazy.Select({a});
  ASSERT_TRUE(lazy.Manager().ActionLayerPropertyChange(TGlyphProperty::gpAW, "900"));
  EXPECT_LE(TPendingMasters::MadeCount() - madeBefore, GetParam().WideningMakes);
  eager.Select({a});
  ASSERT_TRUE(eager.Manager().ActionLayerPropertyChange(TGlyphProperty::gpAW, "900"));
  for (TFontActionRunner* r : {&lazy, &eager})
    EXPECT_EQ(r->Font()[a]->Layers().DefaultMaster()->Metrics().IntValueAW(), 900);
  ASSERT_TRUE(font[o]->MasterPending()) << "the edit of one glyph made another's master";
  if (user >= 0) {
    ASSERT_TRUE(font[user]->MasterPending()) << "the edit of one glyph made another's master";
  }
  for (TFontActionRunner* r : {&lazy, &eager}) {
    r->Select({o});
    ASSERT_TRUE(r->Manager().ActionOutlineContoursDirection());
  }
  if (follower >= 0) {
    EXPECT_FALSE(font[follower]->MasterPending()) << "the follower did not follow its widened component";
  }
  same("edited");
  TFontContainer read;
  {
    TOpenTypeImporter reader(read);
    reader.LazyMasters = false;
    reader.ImportFromFile(test::SystemFont(path));
  }
  EXPECT_NE(LayerForm(font, o), LayerForm(read, o));
  for (int round = 0; round < 2; ++round) {
    for (TFontActionRunner* r : {&lazy, &eager}) {
      r->Undo();
      r->Undo();
    }
    same("undone");
    EXPECT_EQ(LayerForm(font, a), LayerForm(read, a));
    EXPECT_EQ(LayerForm(font, o), LayerForm(read, o));
    for (TFontActionRunner* r : {&lazy, &eager}) {
      r->Redo();
      r->Redo();
    }
    same("redone");
  }
  for (TFontActionRunner* r : {&lazy, &eager}) {
    r->Undo();
    r->Undo();
  }
  EXPECT_EQ(BlockWithoutId(font), BlockWithoutId(eager.Font()));
}

// A point of one glyph moved as the editor moves it, first in the open:
// the masters made are those of the glyphs the move changes and of what
// they read, and the font with the rest left pending writes the FONT block
// of the font read with every master made at once after the move, its
// undo and its redo.
TEST_P(LazyMasterEdits, AMovedPointMakesTheMastersOfWhatItChanges) {
  const char* const path = GetParam().Path;
  TFontActionRunner lazy(path), eager(path, false);
  const int moved = lazy.Glyph(GetParam().Moved);
  ASSERT_TRUE(lazy.Font()[moved]->MasterPending());
  const std::vector<uint8_t> read = BlockWithoutId(eager.Font());
  for (TFontActionRunner* r : {&lazy, &eager}) {
    const int64_t madeBefore = TPendingMasters::MadeCount();
    r->Select({moved});
    TGlyphLayerMaster& layer = *r->Font()[moved]->Layers().DefaultMaster();
    layer.GetSelection().Clear();
    layer.GetSelection().AddPointSelection(0, 0);
    ASSERT_TRUE(r->Run<TActionOutlineMovePoints>(
        TActionType::atOutlineMovePoints, [](TActionOutlineMovePoints& aMove) { aMove.fOffset = {10, 3}; },
        TSelectionTarget::stActiveLayer));
    if (r == &lazy) {
      EXPECT_LE(TPendingMasters::MadeCount() - madeBefore, GetParam().MovingMakes);
    }
  }
  const std::vector<uint8_t> edited = BlockWithoutId(eager.Font());
  EXPECT_NE(edited, read);
  EXPECT_EQ(BlockWithoutId(lazy.Font()), edited);
  for (TFontActionRunner* r : {&lazy, &eager}) r->Undo();
  EXPECT_EQ(BlockWithoutId(eager.Font()), read);
  EXPECT_EQ(BlockWithoutId(lazy.Font()), read);
  for (TFontActionRunner* r : {&lazy, &eager}) r->Redo();
  EXPECT_EQ(BlockWithoutId(lazy.Font()), edited);
  EXPECT_EQ(BlockWithoutId(eager.Font()), edited);
}

INSTANTIATE_TEST_SUITE_P(Fonts, LazyMasterEdits, testing::ValuesIn(kLazyEdits),
                         [](const auto& aInfo) {
                           std::string name = aInfo.param.Path;
                           name = name.substr(name.rfind('/') + 1) + "_" + aInfo.param.Widened;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A chain of 2,000 pending composites stored top first (lattice_font.py:
// each link two copies of the one below, the last two of the triangle "a").
// Before an edit the controller asks every glyph whether a glyph its
// components reach lost its hinting: edited, "a" is reached by every link,
// ".notdef" by none. Either way the asks look through each link a bounded
// number of times, not once for every link above it; the links stay
// pending, and the font writes the FONT block of the font read with every
// master made at once and edited the same way.
TEST(LazyMasterChain, AnEditLooksThroughEachLinkOfAPendingChainOnce) {
  constexpr int kDepth = 2000;
  const test::TScratch scratch("lazy_chain_edit");
  const std::string path = scratch.fPath + "/chain.ttf";
  ASSERT_EQ(test::MakeFixtureFont("lattice_font.py", {std::to_string(kDepth)}, path), "");
  test::RegisterTestMoveAction();
  for (const char* edited : {"a", ".notdef"}) {
    SCOPED_TRACE(edited);
    TTrueTypeFontManager lazy, eager;
    for (TTrueTypeFontManager* m : {&lazy, &eager}) {
      TOpenTypeImporter importer(m->FontContainer());
      importer.LazyMasters = m == &lazy;
      importer.ImportFromFile(path);
      m->SelectedGlyphList().SetSelected(m->FontContainer().GlyphIndexByName(edited), true);
    }
    TFontContainer& font = lazy.FontContainer();
    ASSERT_EQ(font.Count(), kDepth + 2);
    const int64_t before = TPendingMemberWalk::LookedThroughCount();
    ASSERT_TRUE(lazy.PerformActionByType(test::kTestMoveActionType, TSelectionTarget::stGlyphs, "Move"));
    EXPECT_LE(TPendingMemberWalk::LookedThroughCount() - before, 2 * font.Count());
    ASSERT_TRUE(eager.PerformActionByType(test::kTestMoveActionType, TSelectionTarget::stGlyphs, "Move"));
    for (int i = 0; i < kDepth; ++i) {
      TGlyphContainer* link = nullptr;
      ASSERT_TRUE(font.GlyphByName("l" + std::to_string(i), link));
      ASSERT_TRUE(link->MasterPending()) << link->Name();
    }
    EXPECT_EQ(BlockWithoutId(font), BlockWithoutId(eager.FontContainer()));
  }
}

}  // namespace
}  // namespace vf
