// Glyphs whose default master is made on first use, edited through the
// controller: Cantarell opened with its masters left to first use, an
// advance width set on one glyph nothing asked of yet and the contour
// direction turned on another, both undone and redone; the undo gives the
// master the read makes, and the font's FONT block after the undo is the
// one the same font read with every master made at once writes.
#include <gtest/gtest.h>

#include <algorithm>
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

const char* const kCantarell = "opentype/cantarell/Cantarell-Regular.otf";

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

TEST(LazyMasterEdits, UntouchedGlyphsEditUndoAndSaveAsTheReadOnes) {
  TFontActionRunner lazy(kCantarell), eager(kCantarell, false);
  TFontContainer& font = lazy.Font();
  const int a = lazy.Glyph("a"), o = lazy.Glyph("o");
  ASSERT_TRUE(font[a]->MasterPending());
  ASSERT_TRUE(font[o]->MasterPending());
  const auto same = [&](const char* aStep) {
    SCOPED_TRACE(aStep);
    EXPECT_EQ(LayerForm(font, a), LayerForm(eager.Font(), a));
    EXPECT_EQ(LayerForm(font, o), LayerForm(eager.Font(), o));
  };

  for (TFontActionRunner* r : {&lazy, &eager}) {
    r->Select({a});
    ASSERT_TRUE(r->Manager().ActionLayerPropertyChange(TGlyphProperty::gpAW, "900"));
    EXPECT_EQ(r->Font()[a]->Layers().DefaultMaster()->Metrics().IntValueAW(), 900);
  }
  ASSERT_TRUE(font[o]->MasterPending()) << "the edit of one glyph made another's master";
  for (TFontActionRunner* r : {&lazy, &eager}) {
    r->Select({o});
    ASSERT_TRUE(r->Manager().ActionOutlineContoursDirection());
  }
  same("edited");
  TFontContainer read;
  {
    TOpenTypeImporter reader(read);
    reader.LazyMasters = false;
    reader.ImportFromFile(test::SystemFont(kCantarell));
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

}  // namespace
}  // namespace vf
