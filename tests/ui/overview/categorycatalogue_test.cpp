// The category tree over Debian fonts: block, general-category, unmapped and
// multi-mapped counts against counts made here from the Unicode data files
// over fontTools' cmap; suffixes, OpenType classes, symbol fonts and masters.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/textconv.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "layout/unicodescripts.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

std::string DataFile(const std::string& aName) { return std::string(VF_BUILD_DATA_DIR) + "/Unicode/" + aName; }

void LoadReferenceData() {
  // A static local is initialised once per process, so the first test to get here loads the tables
  // and later ones reuse them.
  static const bool loaded = [] {
    RegisterLayoutServices();
    LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
    MutableUnicodeScripts().LoadFromFile(std::string(VF_BUILD_DATA_DIR) + "/Unicode/Scripts.txt");
    return true;
  }();
  (void)loaded;
}

// The rows compared with the peer separate their fields by spaces, so a block name such as Basic
// Latin must not contain any itself.
std::string Underscored(std::string aText) {
  for (char& c : aText)
    if (c == ' ') c = '_';
  return aText;
}

// Depth first, parents before children.
void Walk(TAbstractCategory& aCategory, const std::function<void(TAbstractCategory&)>& aVisit) {
  aVisit(aCategory);
  for (int i = 0; i < aCategory.SubCategories().Count(); ++i) Walk(aCategory.SubCategories()[i], aVisit);
}

// The first match in depth-first order wins, so a name used twice gives the node nearer the start
// of the tree. The result is null when no node has the name; callers that dereference it at once
// need a name the tree holds.
TAbstractCategory* Find(TCategoryManager& aManager, const std::string& aName) {
  TAbstractCategory* found = nullptr;
  Walk(aManager.RootItem(), [&](TAbstractCategory& c) {
    if (!found && c.Name() == aName) found = &c;
  });
  return found;
}

// Member picks the font inside a collection file and is 0 for a plain font file. FullSweepOnly
// keeps a case out of ordinary runs.
struct TTreeCase {
  const char* Name;
  const char* Path;
  int Member;
  bool FullSweepOnly = false;
};

// googletest finds this overload by its name and prints the case name in messages instead of the
// bytes of the struct.
void PrintTo(const TTreeCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class CategoryTreeOfAFont : public ::testing::TestWithParam<TTreeCase> {};

// Both sides are reduced to lines of text: ours from walking the finished tree, the other from a
// Python script that reads the same font and the same Unicode directory. The checks after the
// comparison cover what those lines leave out, such as visibility, anchors, the name filter and
// scripts.
TEST_P(CategoryTreeOfAFont, CountsMatchTheUnicodeDataOverFontToolsCmap) {
  const TTreeCase& c = GetParam();
  const std::string path = test::SystemFont(c.Path);
  if (path.empty()) GTEST_SKIP() << c.Path << " is not installed";
  const char* sweep = std::getenv("VF_FULL_SWEEP");
  // Only the exact value 1 turns the long cases on; an unset variable gives a null pointer, which
  // is tested before it becomes a string.
  if (c.FullSweepOnly && !(sweep && std::string(sweep) == "1")) GTEST_SKIP() << "runs under VF_FULL_SWEEP=1";
  // The reference data has to be in place before the tree is built and counted, since blocks,
  // general categories and scripts come from it.
  LoadReferenceData();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, c.Member);
  TCategoryManager manager;
  BuildCategoryTree(manager);
  manager.RecalculateCategories(font, true);

  std::vector<std::string> ours;
  Walk(manager.RootItem(), [&](TAbstractCategory& aCategory) {
    if (auto* block = dynamic_cast<TUnicodeBlockCategory*>(&aCategory)) {
      // Blocks without characters give no line. The return leaves only this visit, and the walk
      // goes on to the next node.
      if (block->Count() == 0) return;
      ours.push_back("block " + Underscored(block->Name()) + " " + std::to_string(block->Count()) + " " +
                     std::to_string(block->BlockUndefined()));
      // The caption's progress: present(undefined!)/size.
      const std::string size = std::to_string(block->UnicodeBlock().CharCount);
      // Undefined characters are part of the count and not added to it: two present, one of them
      // unassigned, reads 2(1!) before the slash.
      const std::string expected = block->BlockUndefined() == 0
                                       ? std::to_string(block->Count()) + "/" + size
                                       : std::to_string(block->Count()) + "(" + std::to_string(block->BlockUndefined()) + "!)/" + size;
      EXPECT_EQ(block->DisplayProgress(), expected);
    } else if (dynamic_cast<TGeneralCategoryCharacterCategory*>(&aCategory) ||
               dynamic_cast<TOtherCharacterCategory*>(&aCategory)) {
      ours.push_back("gc " + Underscored(aCategory.Name()) + " " + std::to_string(aCategory.Count()));
    }
  });
  ours.push_back("unmapped " + std::to_string(Find(manager, "Unmapped")->Count()));
  ours.push_back("multimapped " + std::to_string(Find(manager, "Multi Mapped")->Count()));

  const test::TProcessResult peer =
      test::RunPython(test::FixtureText("overview_rows_peer.py"),
                      {path, std::to_string(c.Member), "tree", DataFile("UnicodeData.txt"), DataFile("Blocks.txt")});
  // Checked first, since the output of a failed script would only show up as a confusing
  // difference; its error text is printed instead.
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::vector<std::string> theirs;
  std::istringstream lines(peer.Output);
  for (std::string line; std::getline(lines, line);) theirs.push_back(line);
  EXPECT_EQ(test::LineDifference(theirs, ours), "");

  // Every glyph is somewhere; a static font shows no masters.
  EXPECT_EQ(Find(manager, "Glyphs")->Count(), font.Count());
  EXPECT_TRUE(Find(manager, "Characters")->Visible());
  EXPECT_TRUE(Find(manager, "Unicode")->Visible());
  EXPECT_FALSE(Find(manager, "All Symbols")->Visible());
  EXPECT_EQ(Find(manager, "Masters and Layers")->Visible(), font.IsVariable());
  // Anchor classes: each shown class lists its glyphs once, and its base and
  // mark sides split them (a glyph may carry both).
  TAbstractCategory& anchors = *Find(manager, "Anchors");
  int shown = 0;
  for (int i = 0; i < anchors.SubCategories().Count(); ++i) {
    // The cast is unchecked and relies on the children of Anchors all being anchor categories.
    // Hidden ones are skipped next.
    auto& anchor = static_cast<TAnchorCategory&>(anchors.SubCategories()[i]);
    if (!anchor.Visible()) continue;
    ++shown;
    TResultSet rows;
    anchor.Execute(rows, font);
    EXPECT_EQ(rows.Count(), anchor.Count()) << anchor.Name();
    const int base = anchor.AnchorTypeCategory2->Count(), mark = anchor.AnchorTypeCategory3->Count();
    // The two sides together cover the class and may overlap, so its count lies between the larger
    // side and their sum. With 3 base and 4 mark glyphs, 5 in all, two carry both, and 4 <= 5 <= 7
    // holds.
    EXPECT_LE(std::max(base, mark), anchor.Count()) << anchor.Name();
    EXPECT_GE(base + mark, anchor.Count()) << anchor.Name();
  }
  // The composite-member picker's category: hidden glyphs, a name filter
  // and an anchor side narrow the glyphs.
  if (shown > 0) {
    auto& first = static_cast<TAnchorCategory&>(anchors.SubCategories()[0]);
    TAnchorCategory* used = &first;
    // Stops at the first visible class. One exists, because shown is above zero here.
    for (int i = 0; i < anchors.SubCategories().Count() && !used->Visible(); ++i)
      used = &static_cast<TAnchorCategory&>(anchors.SubCategories()[i]);
    TAlmostAllGlyphCategory picker(nullptr, nullptr);
    picker.fAnchorClassInfo.fClass = used->AnchorClass();
    // With fMark set the picker keeps the mark side, so its rows must match the count of
    // AnchorTypeCategory3.
    picker.fAnchorClassInfo.fMark = true;
    TResultSet marks;
    picker.Execute(marks, font);
    EXPECT_EQ(marks.Count(), used->AnchorTypeCategory3->Count()) << used->Name();
    ASSERT_GT(marks.Count(), 0);
    // Glyphs are hidden by their container pointer. The assertion above makes sure row 0 exists,
    // and hiding that one glyph must cost exactly one row.
    picker.fHiddenGlyphs.insert(marks[0].RowData().GlyphContainer());
    TResultSet fewer;
    picker.Execute(fewer, font);
    EXPECT_EQ(fewer.Count(), marks.Count() - 1);
  }
  TAlmostAllGlyphCategory named(nullptr, nullptr);
  named.fFilter = "acute";
  TResultSet acute;
  named.Execute(acute, font);
  // The filter is written in lower case and the names are compared in upper case, so a name such
  // as Aacute passes in either spelling.
  for (const TRow* row : acute.Rows()) EXPECT_NE(UpperCaseText(row->Name()).find("ACUTE"), std::string::npos);

  // DejaVu Sans attaches its marks by anchors.
  if (std::string(c.Name) == "DejaVuSans") {
    EXPECT_GT(font.GetFeatureSet().AnchorClasses().Count(), 0);
  }
  if (font.GetFeatureSet().AnchorClasses().Count() > 0) {
    EXPECT_GT(shown, 0);
  }

  // The Latin script holds at least the basic letters.
  TAbstractCategory* latin = Find(manager, "Latin");
  ASSERT_NE(latin, nullptr);
  EXPECT_TRUE(latin->Visible());
  // 26 capital and 26 small letters make 52; accented letters only add to that, so the check is a
  // lower bound.
  EXPECT_GE(latin->Count(), 52);
  EXPECT_TRUE(Find(manager, "Scripts")->Visible());
}

// The last case sets FullSweepOnly and is skipped without the environment variable. The lambda
// gives each instance its case name, which googletest allows to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Debian, CategoryTreeOfAFont,
                         ::testing::Values(TTreeCase{"DejaVuSans", "truetype/dejavu/DejaVuSans.ttf", 0},
                                           TTreeCase{"NotoSans", "truetype/noto/NotoSans-Regular.ttf", 0},
                                           TTreeCase{"InterVariable", "truetype/inter-vf/Inter-roman.var.ttf", 0},
                                           TTreeCase{"NotoSansCJK", "opentype/noto/NotoSansCJK-Regular.ttc", 0, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(CategoryCatalogue, SuffixesClassesAndAStaticFont) {
  LoadReferenceData();
  TFontContainer font;
  font.Init(false, 8);
  // Each dotted part counts as a suffix of its own: b.sc.ss01 falls under both .sc and .ss01,
  // which makes .sc count 2 together with a.sc.
  for (const char* name : {"a.sc", "b.sc.ss01", "c.ss02", "c.ss10"}) font.AddGlyph()->SetName(name);
  TGlyphContainer* automatic = font.AddGlyph();
  automatic->SetName("base");
  // The type the glyph is set to and the type calculated for it are stored apart, so one glyph can
  // be found under Automatic and under Base.
  automatic->SetOTType(TGlyphOpenTypeType::gotAuto);
  automatic->SetOTTypeCalc(TGlyphOpenTypeType::gotBase);
  TCategoryManager manager;
  BuildCategoryTree(manager);
  manager.RecalculateCategories(font, true);

  // Natural order: .ss02 before .ss10; ".notdef" gives none.
  std::vector<std::string> suffixes;
  TAbstractCategory& root = *Find(manager, "Suffixes");
  // The number of child nodes is fixed and does not follow the font. A node in use is made
  // visible, so the loop reads names from visible children only.
  ASSERT_EQ(root.SubCategories().Count(), cCategoryChildSlots);
  for (int i = 0; i < root.SubCategories().Count(); ++i)
    if (root.SubCategories()[i].Visible()) suffixes.push_back(root.SubCategories()[i].Name());
  EXPECT_EQ(suffixes, (std::vector<std::string>{".sc", ".ss01", ".ss02", ".ss10"}));
  EXPECT_EQ(Find(manager, ".sc")->Count(), 2);
  EXPECT_EQ(Find(manager, ".sc")->DisplayName(), ".sc");

  // An automatic glyph calculated as base sits under both.
  auto rowsOf = [&](const std::string& aName) {
    TResultSet rows;
    Find(manager, aName)->Execute(rows, font);
    std::vector<std::string> names;
    for (const TRow* row : rows.Rows()) names.push_back(row->Name());
    return names;
  };
  const std::vector<std::string> automaticRows = rowsOf("Automatic");
  const std::vector<std::string> baseRows = rowsOf("Base");
  // Searched for rather than compared as a whole list, since other glyphs of the font may share
  // these categories.
  EXPECT_NE(std::find(automaticRows.begin(), automaticRows.end(), "base"), automaticRows.end());
  EXPECT_NE(std::find(baseRows.begin(), baseRows.end(), "base"), baseRows.end());

  // A static font: no master categories, "Masters and Layers" hidden.
  TAbstractCategory& masters = *Find(manager, "Masters and Layers");
  EXPECT_FALSE(masters.Visible());
  for (int i = 0; i < masters.SubCategories().Count(); ++i) EXPECT_FALSE(masters.SubCategories()[i].Visible());
  // Caption keys: the outline kinds sit under the virtual group.
  EXPECT_EQ(Find(manager, "Simple")->CaptionKey(), "FontCategories.Glyphs.Simple");
  EXPECT_EQ(Find(manager, "Glyphs")->IsDefaultCategory(), true);
}

TEST(CategoryCatalogue, SymbolFontShowsAllSymbolsOnly) {
  LoadReferenceData();
  test::TScratch scratch("symbolfont");
  const std::string path = scratch.fPath + "/symbol.ttf";
  // The script leaves the font a single cmap table marked as platform 3, encoding 0, the symbol
  // encoding, with codes from 0xF020 up. Its three entries are the 3 expected of All Symbols;
  // .notdef has no code and is not counted.
  const test::TProcessResult built = test::RunPython(R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
order = [".notdef", "space", "A", "B"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0xF020: "space", 0xF041: "A", 0xF042: "B"})
table = fb.font["cmap"].tables[0]
table.platformID, table.platEncID = 3, 0
fb.font["cmap"].tables = [table]
pen = TTGlyphPen(None)
pen.moveTo((0, 0)); pen.lineTo((0, 500)); pen.lineTo((400, 0)); pen.closePath()
glyph = pen.glyph()
fb.setupGlyf({n: glyph for n in order})
fb.setupHorizontalMetrics({n: (500, 0) for n in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Symbol Test", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[1])
)PY",
                                                     {path});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  // The checks below are about symbol fonts, so the test ends here if the import did not recognise
  // one.
  ASSERT_TRUE(font.IsSymbol());
  TCategoryManager manager;
  BuildCategoryTree(manager);
  manager.RecalculateCategories(font, true);
  EXPECT_TRUE(Find(manager, "All Symbols")->Visible());
  EXPECT_EQ(Find(manager, "All Symbols")->Count(), 3);
  EXPECT_FALSE(Find(manager, "Characters")->Visible());
  EXPECT_FALSE(Find(manager, "Scripts")->Visible());
  EXPECT_FALSE(Find(manager, "Unicode")->Visible());
}

TEST(CategoryCatalogue, UnicodeCategoryGroupsItsRowsByBlock) {
  LoadReferenceData();
  TFontContainer font;
  font.Init(false, 8);
  TGlyphContainer* glyph = font.AddGlyph();
  // All four characters share one glyph, so the rows follow characters and not glyphs. 0x41 and
  // 0x42 fall in Basic Latin, 0x3B1 and 0x378 in Greek and Coptic.
  for (int32_t cp : {0x41, 0x42, 0x3B1, 0x378}) font.Characters().Add(cp, glyph->GlyphIndex());
  TCategoryManager manager;
  BuildCategoryTree(manager);
  manager.RecalculateCategories(font, true);
  TAbstractCategory& unicode = *Find(manager, "Unicode");
  TResultSet rows;
  unicode.Execute(rows, font);
  EXPECT_EQ(rows.Groups().Name(), "Unicode Blocks");
  std::vector<std::string> groups;
  for (const TRow* row : rows.Rows()) groups.push_back(row->GroupName());
  // U+0378 is unassigned: listed in its block, and counted undefined.
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "Basic Latin"), font.CharacterRangeCount(0x20, 0x7F));
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "Greek and Coptic"), 2);
  // The cast gives null both when the block is not found and when the node is of another kind, so
  // the one assertion covers both.
  auto* greek = dynamic_cast<TUnicodeBlockCategory*>(Find(manager, "Greek and Coptic"));
  ASSERT_NE(greek, nullptr);
  EXPECT_EQ(greek->DisplayProgress(), "2(1!)/" + std::to_string(greek->UnicodeBlock().CharCount));
  EXPECT_EQ(Find(manager, "Undefined Characters")->Count(), 1);
}

}  // namespace
}  // namespace vf
