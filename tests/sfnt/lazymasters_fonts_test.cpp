// Default masters made on first use: Debian's CFF and TrueType fonts open
// without making the master layer of a glyph of paths alone; the master made
// when the glyph's layers are first asked for is the one the read makes when
// it makes every master at once (the glyph record of the project form, the
// universal form of the layers, the record undo and the clipboard keep), and
// it is made once however many threads ask for it first.
#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/pendingmasters.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "pendingoutlines.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {
namespace {

// The masters the open still makes: an italic font's "I" (its slanted
// bearings give the caret offset). TrueType composites placed by offsets
// leave their masters pending, as do those that take their metrics from
// their first component (the base() expressions, which give them the
// metrics they were read with while their components are as read) and
// empty glyphs.
struct TLazyFont {
  const char* Path;
  int Member;
  int Step;               // every Step-th glyph is compared
  int MadeAtOpen;         // at most
  int PendingPercent;     // at least
  int PendingComposites;  // at least, of the glyphs compared
  int BaseComposites;     // at least, of those: taking their metrics from a component
};
const TLazyFont kLazyFonts[] = {{"opentype/cantarell/Cantarell-Regular.otf", 0, 1, 0, 100, 0, 0},
                                {"opentype/inter/Inter-BlackItalic.otf", 0, 1, 1, 99, 0, 0},
                                {"opentype/noto/NotoSansCJK-Regular.ttc", 0, 61, 0, 100, 0, 0},
                                {"truetype/dejavu/DejaVuSans.ttf", 0, 1, 0, 100, 2500, 400},
                                {"truetype/noto/NotoSans-Regular.ttf", 0, 1, 0, 100, 1400, 800},
                                {"truetype/noto/NotoNaskhArabic-Regular.ttf", 0, 1, 0, 100, 1200, 650},
                                {"truetype/noto/NotoSansSignWriting-Regular.ttf", 0, 17, 0, 99, 0, 0}};

void Import(TFontContainer& aFont, const std::string& aPath, int aMember, bool aLazy) {
  TOpenTypeImporter importer(aFont);
  importer.LazyMasters = aLazy;
  importer.ImportFromFile(aPath, aMember);
}

// The glyph's project record, the universal form of its layers and the
// record undo and the clipboard keep, one after the other.
std::vector<uint8_t> StreamForms(TGlyphContainer& aGlyph) {
  TMemoryStream s;
  aGlyph.SaveGlyphToStreamVX14(s);
  aGlyph.Layers().SaveToUniversalStream(s);
  aGlyph.SaveGlyphDataToStream(s);
  return s.Bytes();
}

class LazyMasters : public testing::TestWithParam<TLazyFont> {
protected:
  void SetUp() override {
    fPath = SystemFont(GetParam().Path);
    ASSERT_FALSE(fPath.empty()) << GetParam().Path << " is not installed";
  }
  std::string fPath;
};

// The open makes next to no master of a glyph of paths alone or of a
// composite placed by offsets; the advance width, type, component glyphs
// and dependencies the record answers are the read master's, and so are the
// glyphs' member flags; each master made later writes every stream form as
// the master the eager read made.
TEST_P(LazyMasters, FirstUseMakesTheMasterTheReadMakes) {
  TFontContainer lazy, eager;
  const int64_t madeBefore = TPendingMasters::MadeCount();
  Import(lazy, fPath, GetParam().Member, true);
  const int64_t madeAtOpen = TPendingMasters::MadeCount() - madeBefore;
  EXPECT_LE(madeAtOpen, GetParam().MadeAtOpen) << "masters were made at open";
  Import(eager, fPath, GetParam().Member, false);
  ASSERT_EQ(lazy.Count(), eager.Count());
  int pending = 0;
  for (int g = 0; g < lazy.Count(); ++g) {
    pending += lazy[g]->MasterPending() ? 1 : 0;
    ASSERT_FALSE(eager[g]->MasterPending());
  }
  EXPECT_GE(pending * 100, lazy.Count() * GetParam().PendingPercent);
  for (int g = 0; g < lazy.Count(); ++g) EXPECT_EQ(lazy[g]->Flags(), eager[g]->Flags()) << g;

  int compared = 0, composites = 0, bases = 0;
  for (int g = 0; g < lazy.Count(); g += GetParam().Step) {
    SCOPED_TRACE(g);
    TGlyphContainer& glyph = *lazy[g];
    TGlyphLayerMaster& read = *eager[g]->Layers().DefaultMaster();
    if (const TPendingMaster* record = glyph.PendingMaster()) {
      EXPECT_EQ(record->AdvanceWidthValue(), read.Metrics().ValueAW());
      EXPECT_EQ(record->GlyphType(), read.Outline().GlyphType());
      std::vector<TGlyphAccess*> want;
      read.Outline().ComponentGlyphs(want);
      const std::span<TGlyphAccess* const> glyphs = glyph.PendingComponentGlyphs();
      ASSERT_EQ(glyphs.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(glyphs[i]->GetGlyphIndex(), want[i]->GetGlyphIndex());
        EXPECT_EQ(glyph.UsesGlyph(glyphs[i]->GetGlyphIndex()), eager[g]->UsesGlyph(want[i]->GetGlyphIndex()));
      }
      EXPECT_EQ(glyph.HasGlyphMembers(), eager[g]->HasGlyphMembers());
      EXPECT_EQ(glyph.ComponentStates(), eager[g]->ComponentStates());
      EXPECT_TRUE(glyph.MasterPending()) << "an answer made the master";
      EXPECT_EQ(glyph.ToFormula(), eager[g]->ToFormula());
      for (const TExpressionDestination d : {TExpressionDestination::edLSB, TExpressionDestination::edAW})
        EXPECT_EQ(glyph.Expression(d), eager[g]->Expression(d));
      ++compared;
      composites += want.empty() ? 0 : 1;
      bases += record->BaseMetrics ? 1 : 0;
      EXPECT_EQ(record->BaseMetrics, read.Metrics().UseBaseWidth());
    }
    EXPECT_EQ(glyph.Name(), eager[g]->Name());
    EXPECT_EQ(StreamForms(glyph), StreamForms(*eager[g]));
    EXPECT_FALSE(glyph.MasterPending());
  }
  EXPECT_GT(compared, 0);
  EXPECT_GE(composites, GetParam().PendingComposites);
  EXPECT_GE(bases, GetParam().BaseComposites);
  int made = 0;  // a composite's stream forms make its components' masters too
  for (int g = 0; g < lazy.Count(); ++g) made += lazy[g]->MasterPending() ? 0 : 1;
  EXPECT_EQ(TPendingMasters::MadeCount() - madeBefore - madeAtOpen, made - (lazy.Count() - pending));
}

// Eight threads ask for the layers of the same glyphs first, in different
// orders: each glyph's master is made once, every thread sees that one, and
// it is the master the eager read makes.
TEST_P(LazyMasters, ConcurrentFirstUseMakesEachMasterOnce) {
  TFontContainer lazy, eager;
  Import(lazy, fPath, GetParam().Member, true);
  Import(eager, fPath, GetParam().Member, false);
  std::vector<int> glyphs;
  for (int g = 0; g < lazy.Count() && glyphs.size() < 2000; g += GetParam().Step)
    if (lazy[g]->MasterPending()) glyphs.push_back(g);
  ASSERT_GT(glyphs.size(), 100u);
  const int count = static_cast<int>(glyphs.size());
  const int64_t madeBefore = TPendingMasters::MadeCount();
  std::vector<std::vector<const TGlyphLayerMaster*>> seen(8, std::vector<const TGlyphLayerMaster*>(glyphs.size()));
  std::atomic<int64_t> widths{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < count; ++k) {
        const int at = (t % 2 ? count - 1 - k : k + t * 37) % count;
        const TGlyphLayerMaster* layer = lazy[glyphs[static_cast<size_t>(at)]]->Layers().DefaultMaster();
        seen[static_cast<size_t>(t)][static_cast<size_t>(at)] = layer;
        widths.fetch_add(layer ? layer->Metrics().IntValueAW() : -1, std::memory_order_relaxed);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(TPendingMasters::MadeCount() - madeBefore, count);
  int64_t expected = 0;
  for (int k = 0; k < count; ++k) {
    const int g = glyphs[static_cast<size_t>(k)];
    SCOPED_TRACE(g);
    for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(k)], seen[0][static_cast<size_t>(k)]);
    EXPECT_EQ(lazy[g]->Layers().Count(), 1);
    expected += eager[g]->Layers().DefaultMaster()->Metrics().IntValueAW();
    if (k % 16 == 0) {
      EXPECT_EQ(StreamForms(*lazy[g]), StreamForms(*eager[g]));
    }
  }
  EXPECT_EQ(widths.load(), 8 * expected);
}

// A glyph lets go of its record once its master was made (here on another
// thread): it answers as the master the eager read made, a second first use
// (from a third thread) makes nothing and finds the same master, and the
// records go when the last glyph given one lets go.
TEST_P(LazyMasters, ARecordLetGoAnswersAsTheMadeMaster) {
  const int64_t liveBefore = TPendingMasters::LiveCount();
  TFontContainer lazy, eager;
  Import(lazy, fPath, GetParam().Member, true);
  Import(eager, fPath, GetParam().Member, false);
  ASSERT_GT(TPendingMasters::LiveCount(), liveBefore);
  const size_t count = static_cast<size_t>(lazy.Count());
  std::vector<char> pending(count);
  for (size_t g = 0; g < count; ++g) pending[g] = lazy[static_cast<int>(g)]->MasterPending();
  std::vector<const TGlyphLayers*> made(count);
  std::thread([&] {
    for (size_t g = 0; g < count; ++g) made[g] = &lazy[static_cast<int>(g)]->Layers();
  }).join();
  for (int g = 0; g < lazy.Count(); ++g) lazy[g]->ReleaseMasterRecord();
  EXPECT_EQ(TPendingMasters::LiveCount(), liveBefore) << "records outlived their glyphs' masters";
  const int64_t madeBefore = TPendingMasters::MadeCount();
  std::vector<const TGlyphLayers*> again(count);
  std::thread([&] {
    for (size_t g = 0; g < count; ++g) again[g] = &lazy[static_cast<int>(g)]->Layers();
  }).join();
  EXPECT_EQ(TPendingMasters::MadeCount(), madeBefore);
  EXPECT_EQ(again, made);

  int compared = 0;
  for (int g = 0; g < lazy.Count(); g += GetParam().Step) {
    if (!pending[static_cast<size_t>(g)]) continue;
    SCOPED_TRACE(g);
    TGlyphContainer& glyph = *lazy[g];
    EXPECT_FALSE(glyph.MasterPending());
    EXPECT_TRUE(glyph.HasMasterRecord());
    EXPECT_EQ(glyph.PendingMaster(), nullptr);
    EXPECT_TRUE(glyph.PendingComponentGlyphs().empty());
    std::vector<TGlyphAccess*> members;
    eager[g]->Layers().DefaultMaster()->Outline().ComponentGlyphs(members);
    for (TGlyphAccess* member : members)
      EXPECT_EQ(glyph.UsesGlyph(member->GetGlyphIndex()), eager[g]->UsesGlyph(member->GetGlyphIndex()));
    EXPECT_EQ(glyph.HasGlyphMembers(), eager[g]->HasGlyphMembers());
    EXPECT_EQ(glyph.ComponentStates(), eager[g]->ComponentStates());
    EXPECT_EQ(glyph.ToFormula(), eager[g]->ToFormula());
    EXPECT_EQ(StreamForms(glyph), StreamForms(*eager[g]));
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// A font given up to the export lets its records go once its outlines were
// read, and writes the file the font read with every master made writes.
TEST(LazyMasterExport, AGivenUpFontLetsItsRecordsGo) {
  for (const char* path : {"opentype/cantarell/Cantarell-Regular.otf", "truetype/dejavu/DejaVuSans.ttf"}) {
    SCOPED_TRACE(path);
    const std::string file = SystemFont(path);
    ASSERT_FALSE(file.empty()) << path << " is not installed";
    const int64_t liveBefore = TPendingMasters::LiveCount();
    TFontContainer lazy, eager;
    Import(lazy, file, 0, true);
    Import(eager, file, 0, false);
    ASSERT_GT(TPendingMasters::LiveCount(), liveBefore);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = std::string(path).ends_with(".otf");
    TMemoryStream given, copied;
    TOpenTypeExporter(lazy, options, nullptr, TExportSource::esGivenUp).ExportToStream(given);
    EXPECT_EQ(TPendingMasters::LiveCount(), liveBefore);
    TOpenTypeExporter(eager, options, nullptr, TExportSource::esCopy).ExportToStream(copied);
    EXPECT_TRUE(given.Bytes() == copied.Bytes());
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LazyMasters, testing::ValuesIn(kLazyFonts),
                         [](const auto& aInfo) { return FontParamName(aInfo.param.Path); });

// A composite of two copies of the glyph below it, 30 times over a triangle
// (lattice_font.py), stays pending at open; asked about its members it asks
// each component once, not once for each of the 2^30 paths down to the base.
TEST(LazyMasterLattice, APendingCompositeAsksEachComponentOnce) {
  constexpr int kDepth = 30;
  const TScratch scratch("lazy_lattice");
  const std::string path = scratch.fPath + "/lattice.ttf";
  ASSERT_EQ(MakeFixtureFont("lattice_font.py", {std::to_string(kDepth)}, path), "");
  TFontContainer font;
  Import(font, path, 0, true);
  TGlyphContainer* top = nullptr;
  ASSERT_TRUE(font.GlyphByName("l0", top));
  ASSERT_TRUE(top->MasterPending());
  int64_t asked = 0;
  EXPECT_FALSE(top->AnyPendingMember(
      [&](TGlyphContainer&) {
        ++asked;
        return false;
      },
      false));
  EXPECT_EQ(asked, 2 * kDepth);
  // The cycle test of a component added to another glyph asks the same way.
  EXPECT_FALSE(top->ComponentsUseGlyph(0));
}

}  // namespace
}  // namespace vf::test
