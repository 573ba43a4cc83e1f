// Glyphs whose default master is made on first use, edited through the
// controller: Cantarell, DejaVu Sans and Noto Sans opened with their
// masters left to first use, an advance width set on one glyph nothing
// asked of yet (in DejaVu Sans a composite placed by offsets, or one taking
// its metrics from its first component) and the contour direction turned
// on another, both undone and redone; a composite of the turned glyph,
// untouched, follows it as the read one does, and so does a composite
// taking its metrics from the widened glyph; the undo gives the master the
// read makes, and the font's FONT block after the undo is the one the same
// font read with every master made at once writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "fontactionrunner.h"
#include "support/fontblock.h"

namespace vf {
namespace {

using test::TFontActionRunner;

struct TLazyEdit {
  const char* Path;
  const char* Widened;   // the glyph whose advance width is set
  const char* Turned;    // the glyph whose contours are turned
  const char* User;      // a composite using the turned glyph, or none
  const char* Follower;  // a composite taking its metrics from the widened glyph (base()), or none
};
const TLazyEdit kLazyEdits[] = {
    {"opentype/cantarell/Cantarell-Regular.otf", "a", "o", nullptr, nullptr},
    {"truetype/dejavu/DejaVuSans.ttf", "gcommaaccent", "fraction", "onehalf", nullptr},
    // A composite taking its metrics from its first component widened, and
    // a composite of the turned glyph that takes its metrics from it.
    {"truetype/dejavu/DejaVuSans.ttf", "Aacute", "s", "scedilla", nullptr},
    // The first component of composites that take their metrics from it
    // widened: they follow it.
    {"truetype/noto/NotoSans-Regular.ttf", "A", "Q", nullptr, "Agrave"}};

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

  for (TFontActionRunner* r : {&lazy, &eager}) {
    r->Select({a});
    ASSERT_TRUE(r->Manager().ActionLayerPropertyChange(TGlyphProperty::gpAW, "900"));
    EXPECT_EQ(r->Font()[a]->Layers().DefaultMaster()->Metrics().IntValueAW(), 900);
  }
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

INSTANTIATE_TEST_SUITE_P(Fonts, LazyMasterEdits, testing::ValuesIn(kLazyEdits),
                         [](const auto& aInfo) {
                           std::string name = aInfo.param.Path;
                           name = name.substr(name.rfind('/') + 1) + "_" + aInfo.param.Widened;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace vf
