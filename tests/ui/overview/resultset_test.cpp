// Result sets and rows: the all-glyph and all-character sets of Debian fonts
// against what fontTools reads (glyph order, cmap, hmtx, glyf bounds), and
// the row texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/codepointnotation.h"
#include "foundation/exceptions.h"
#include "layout/layoutservices.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/categories.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

// Every glyph and every character.
class TEverythingCategory : public TExecutableCategory {
public:
  using TExecutableCategory::TExecutableCategory;
  std::string GetName() const override { return "Everything"; }
  // The second parameter is ignored; the two flags alone decide, so one category object can list
  // glyphs first and characters later without being rebuilt.
  bool MatchesGlyph(TGlyphContainer&, bool&) override { return Glyphs; }
  bool MatchesCharacter(TCharacterContainer&, bool&) override { return Characters; }
  bool Glyphs = true;
  bool Characters = false;
};

// One parameter set of the suite. Member is handed both to the importer and to the Python peer, so
// both sides read the same font of a collection file.
struct TFontCase {
  const char* Name;
  const char* Path;
  int Member;
  bool FullSweepOnly = false;  // a 65,535-glyph font: only under VF_FULL_SWEEP=1
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const TFontCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ResultSetOfAFont : public ::testing::TestWithParam<TFontCase> {};

// Runs the peer script on the same file and compares its output line by line with the glyph rows,
// then executes the same category again for the character rows. A font that is not installed skips
// the test instead of failing it.
TEST_P(ResultSetOfAFont, AllGlyphRowsCarryWhatFontToolsReads) {
  const TFontCase& c = GetParam();
  const std::string path = test::SystemFont(c.Path);
  if (path.empty()) GTEST_SKIP() << c.Path << " is not installed";
  if (c.FullSweepOnly && !test::FullSweep()) GTEST_SKIP() << "runs under VF_FULL_SWEEP=1";
  RegisterLayoutServices();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, c.Member);

  const test::TProcessResult peer =
      test::RunPython(test::FixtureText("overview_rows_peer.py"), {path, std::to_string(c.Member)});
  // Stops here when the script failed, since its output could not serve as a reference; the
  // message carries what it wrote to its error stream.
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  TCategoryManager manager;
  auto* category = new TEverythingCategory(&manager.RootItem(), &manager);
  TResultSet rows;
  category->Execute(rows, font);
  ASSERT_EQ(rows.Count(), font.Count());
  EXPECT_EQ(rows.Caption(), "Everything");

  std::istringstream lines(peer.Output);
  std::string line;
  // The loop gives up after ten differing glyphs, so a font that is wrong throughout does not
  // flood the log.
  int index = 0, mismatches = 0;
  while (std::getline(lines, line) && mismatches < 10) {
    // Guards the row access below: a peer that reports more glyphs than there are rows ends the
    // test here.
    ASSERT_LT(index, rows.Count());
    std::istringstream fields(line);
    std::string peerIndex, name, cps, advance, lsb, rsb;
    fields >> peerIndex >> name >> cps >> advance >> lsb >> rsb;
    const TRow& row = rows[index];
    const TAbstractRowData& data = row.RowData();
    // CFF outlines are not measured by the peer: their hmtx bearing, which
    // the font's maker rounded, stands for the left bearing, within a unit.
    const bool lsbSame = rsb == "?" ? std::abs(row.LSB() - std::stoi(lsb)) <= 1 : std::to_string(row.LSB()) == lsb;
    // Sorted in a copy, because the comparison is textual and needs ascending order; the first
    // element is then also the lowest code point, which GetCodePoint must return.
    std::vector<int32_t> sorted = row.RowData().GlyphContainer()->CodePoints().Items();
    std::sort(sorted.begin(), sorted.end());
    std::string ours;
    for (int32_t cp : sorted) ours += (ours.empty() ? "" : ",") + std::to_string(cp);
    // An unmapped glyph is written as a dash, which keeps the whitespace-separated fields of the
    // peer's line in step.
    if (ours.empty()) ours = "-";
    // Numbers are compared as decimal text, just as the peer printed them. A glyph row's id is its
    // glyph index, and its code point is -1 when nothing maps to it.
    const bool same = row.GlyphIndex() == index && row.Name() == name && ours == cps &&
                      std::to_string(row.Width()) == advance && lsbSame &&
                      (rsb == "?" || std::to_string(row.RSB()) == rsb) &&
                      data.GetCodePoint() == (sorted.empty() ? -1 : sorted.front()) && data.GetId() == index;
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "glyph " << index << ": fontTools " << line << "; ours " << row.Name() << " " << ours << " "
                    << row.Width() << " " << row.LSB() << " " << row.RSB();
    }
    ++index;
  }
  // Catches a peer that listed fewer glyphs than there are rows. It also fails when the loop
  // stopped early at ten mismatches with rows left.
  EXPECT_EQ(index, rows.Count());

  // The character rows: one per mapped code point, ascending, each naming
  // its glyph.
  category->Glyphs = false;
  category->Characters = true;
  TResultSet characters;
  category->Execute(characters, font);
  ASSERT_EQ(characters.Count(), font.Characters().Count());
  // Strictly less, so a code point listed twice fails as well as one out of order.
  for (int i = 1; i < characters.Count(); ++i)
    ASSERT_LT(characters[i - 1].RowData().GetCodePoint(), characters[i].RowData().GetCodePoint());
  // The containers are checked on every 97th row only, as a sample; the order was checked on all
  // of them above.
  for (int i = 0; i < characters.Count(); i += 97) {
    const TAbstractRowData& data = characters[i].RowData();
    ASSERT_NE(data.GetCharacterContainer(), nullptr);
    EXPECT_EQ(data.GlyphContainer(), data.GetCharacterContainer()->Glyph());
    // Character rows take the code point as their id, where glyph rows take the glyph index.
    EXPECT_EQ(data.GetId(), data.GetCodePoint());
    EXPECT_EQ(data.GetCodePointsAsString(), CodePointToStr(data.GetCodePoint()));
  }
}

// The generator turns Name into part of the test name, so it may hold only letters, digits and
// underscores and must be unique in this list.
INSTANTIATE_TEST_SUITE_P(Debian, ResultSetOfAFont,
                         ::testing::Values(TFontCase{"DejaVuSans", "truetype/dejavu/DejaVuSans.ttf", 0},
                                           TFontCase{"InterVariable", "truetype/inter-vf/Inter-roman.var.ttf", 0},
                                           TFontCase{"NotoSansCJK", "opentype/noto/NotoSansCJK-Regular.ttc", 0, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(ResultSetRows, GlyphWithoutLayersAndCodePointTexts) {
  TFontContainer font;
  font.Init(false, 8);
  TGlyphContainer* bare = font.AddGlyph();
  bare->SetName("bare");
  TGlyphContainer* many = font.AddGlyph();
  many->SetName("many");
  TGlyphContainer* some = font.AddGlyph();
  some->SetName("some");
  // The default master, if there is one, is removed so that the row has no layer to measure; the
  // assertion below confirms it.
  if (TGlyphLayerMaster* layer = bare->Layers().DefaultMaster()) bare->Layers().DeleteMaster(layer->Master());
  ASSERT_EQ(bare->Layers().Count(), 0);
  // One unbroken run, U+4E00 to U+59B7.
  for (int32_t cp = 0x4E00; cp < 0x4E00 + 3000; ++cp) font.Characters().Add(cp, many->GlyphIndex());
  // Every second code point from U+5E00 to U+7180, so no two are adjacent. The three added next
  // follow a gap at U+7181 and form the only run, bringing the total to 2497 + 3 = 2500.
  for (int32_t i = 0; i < 2497; ++i) font.Characters().Add(0x5E00 + 2 * i, some->GlyphIndex());
  for (int32_t cp = 0x7182; cp <= 0x7184; ++cp) font.Characters().Add(cp, some->GlyphIndex());
  ASSERT_EQ(some->MapCount(), 2500);

  TResultSet rows;
  // The returned references are used after further rows were created, so rows must stay where they
  // are as the set grows.
  TRow& bareRow = TRow::Create(rows, bare);
  TRow& manyRow = TRow::Create(rows, many);
  TRow& someRow = TRow::Create(rows, some, 3);
  ASSERT_EQ(rows.Count(), 3);

  const TAbstractRowData& b = bareRow.RowData();
  EXPECT_EQ(b.MasterOutlineType(), TGlyphType::gtEmpty);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.LSB(), 0);
  EXPECT_EQ(b.RSB(), 0);
  EXPECT_EQ(b.GetHint(nullptr), "Glyph #" + std::to_string(bare->GlyphIndex()) + " - No Layers - bare");
  EXPECT_EQ(b.GetCodePoint(), -1);
  EXPECT_EQ(b.CodePointsAsChar(false), " ");
  EXPECT_EQ(b.GetCodePointsAsString(), "");

  // With 3000 code points the text is a count; the 2500 of the other glyph are still listed.
  EXPECT_EQ(manyRow.RowData().GetCodePointsAsString(), "3000 code-points");
  EXPECT_EQ(manyRow.RowData().GetCodePoint(), 0x4E00);
  EXPECT_EQ(manyRow.RowData().CodePointsAsChar(false), "\u4E00");

  // 2500 code points, a run among them: listed, the run joined.
  const std::string listed = someRow.RowData().GetCodePointsAsString();
  // The notation is shared state that the row text reads at each call. It is put back to dollar
  // hex at once, the form the text taken beforehand shows, so that later tests do not see bare
  // hex.
  SetCurrentCodePointNotation(cpnBareHex);
  const std::string bare16 = someRow.RowData().GetCodePointsAsString();
  SetCurrentCodePointNotation(cpnDollarHex);
  EXPECT_EQ(bare16.substr(0, 10), "5E00, 5E02");
  // The last 15 characters: 7180 stands alone because 7181 is unmapped, and 7182 to 7184 are
  // joined with a hyphen.
  EXPECT_EQ(bare16.substr(bare16.size() - 15), "7180, 7182-7184");
  EXPECT_EQ(listed.substr(0, 12), "$5E00, $5E02");
  // The cast is unchecked and relies on the Create overload with a palette entry building this row
  // data type.
  EXPECT_EQ(static_cast<const TRowColorGlyphData&>(someRow.RowData()).PaletteEntryIndex(), 3u);

  // A glyph with a layer describes its kind at that layer.
  const TBaseLayer* master = many->Layers().DefaultMaster()->GetBaseLayer();
  EXPECT_EQ(manyRow.RowData().GetHint(master), "Glyph #" + std::to_string(many->GlyphIndex()) + " - Empty - many");
  EXPECT_EQ(rows.Groups().GetGroupCaption(7), "");
  // Three rows have indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_THROW(rows[3], EArgumentOutOfRangeException);
}

TEST(ResultSetRows, CharacterRowsOfASymbolFont) {
  TFontContainer font;
  font.Init(true, 8);
  TGlyphContainer* glyph = font.AddGlyph();
  const int first = font.Characters().Add(0xF041, glyph->GlyphIndex());
  // Add returns the index of the new entry. The pointer is fetched before the second Add and used
  // after it, so the container must survive that insertion.
  TCharacterContainer* a41 = font.Characters()[first];
  const int second = font.Characters().Add(0xF100, glyph->GlyphIndex());
  TResultSet rows;
  TRow& a = TRow::Create(rows, a41);
  TRow& other = TRow::Create(rows, font.Characters()[second]);
  // In a symbol font U+F041 shows as the character 0x41, its offset from U+F000. U+F100 has offset
  // 0x100, beyond a single byte, and gives an empty text.
  EXPECT_EQ(a.RowData().CodePointsAsChar(true), "A");
  EXPECT_EQ(other.RowData().CodePointsAsChar(true), "");
  EXPECT_EQ(a.RowData().GlyphContainer(), glyph);
  EXPECT_EQ(a.GlyphIndex(), glyph->GlyphIndex());
}

}  // namespace
}  // namespace vf
