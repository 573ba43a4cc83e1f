// The glyph-property table: rows per code point in the chosen order and
// columns, enclosure with doubled quotes, the condensed ranges in each
// code-point notation, private use and unencoded glyphs left out, and the
// file output (byte-order mark, a missing path or folder refused).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/codepointnotation.h"
#include "interchange/tables/glyphpropertiestable.h"

namespace vf {
namespace {

// Bits to be combined with |. The columns come out in the order of the bits, not in the order
// written: kName | kCharacter gives Character, then Glyph name.
constexpr TGlyphColumns kIndex = 1u << 0, kCodePoint = 1u << 1, kCharacter = 1u << 2, kName = 1u << 3;

// Glyphs by name with their code points, in glyph order.
using TTableGlyphs = std::vector<std::pair<std::string, std::vector<int32_t>>>;
// A font whose glyph g has the name and code points of entry g, together with a run of the
// exporter over it.
struct TTableFont {
  explicit TTableFont(const TTableGlyphs& aGlyphs) {
    Font.Init(false, 0);  // .notdef and space (U+0020, U+00A0)
    // Entry 1 is seldom the space glyph, so its preset code points have to go, or U+0020 and
    // U+00A0 would show up under another name. With a single entry, glyph 1 remains as an extra
    // glyph without code points.
    Font.Items(1)->ClearCodePoints();
    while (Font.Count() < static_cast<int32_t>(aGlyphs.size())) Font.AddGlyph();
    Font.UpdateIndexes();
    for (size_t g = 0; g < aGlyphs.size(); ++g) {
      Font.Items(static_cast<int32_t>(g))->SetName(aGlyphs[g].first);
      for (const int32_t codePoint : aGlyphs[g].second) Font.AddCharacter(codePoint, static_cast<int32_t>(g));
    }
  }
  std::string Export(const TExportOptions& aOptions) {
    // Declared before the exporter, whose callback writes to it by reference, so it outlives the
    // exporter.
    std::string clipboard;
    TGlyphPropertiesTableExporter exporter(aOptions, nullptr, nullptr,
                                           [&clipboard](const std::string& aText) { clipboard = aText; });
    // Glyphs are handed over in glyph order. Any other order in the output is the exporter's work.
    for (int32_t g = 0; g < Font.Count(); ++g) exporter.ConsiderGlyph(*Font.Items(g));
    exporter.Finish();
    // The text given to the clipboard and the text asked for must agree. A callback that was never
    // called leaves the string empty and fails here for any table with text.
    EXPECT_EQ(clipboard, exporter.AsText());
    return clipboard;
  }
  TFontContainer Font;
};

// The code-point notation is a setting shared by the whole process, so it is saved before each
// test and put back afterwards, even when the test failed.
class GlyphPropertiesTable : public ::testing::Test {
protected:
  void SetUp() override { fNotation = CurrentCodePointNotation(); }
  void TearDown() override { SetCurrentCodePointNotation(fNotation); }
  uint8_t fNotation = 0;
};

TEST_F(GlyphPropertiesTable, FlatListsFollowTheOptions) {
  SetCurrentCodePointNotation(cpnBareHex);
  // Glyph order and code-point order differ on purpose: A is glyph 1 but comes third by code
  // point. The space has two code points and so gives two rows.
  TTableFont font({{".notdef", {}}, {"A", {0x41}}, {"quote\"d", {0x22}}, {"space", {0x20, 0xA0}}});
  TExportOptions defaults;  // tab, no enclosure, unencoded left out, by code point
  defaults.Columns = kIndex | kCodePoint | kName;
  struct TCase {
    const char* Name;
    // Changes a copy of the defaults, so that a case names only what it is about.
    std::function<void(TExportOptions&)> Change;
    std::string Text;
  };
  const TCase cases[] = {
      {"defaults", [](TExportOptions&) {},
       "Glyph index\tCode-point\tGlyph name\r\n3\t20\tspace\r\n2\t22\tquote\"d\r\n1\t41\tA\r\n3\tA0\tspace\r\n"},
      {"unencoded first, without header",
       [](TExportOptions& o) {
         // The glyph without a code point gets a row with a blank in that column, ahead of all
         // encoded ones.
         o.ExcludeUnencoded = false;
         o.IncludeColumnNames = false;
       },
       "0\t \t.notdef\r\n3\t20\tspace\r\n2\t22\tquote\"d\r\n1\t41\tA\r\n3\tA0\tspace\r\n"},
      {"by glyph order, two code points adjacent",
       [](TExportOptions& o) {
         o.Ordering = TExportOrdering::eoByGlyphOrder;
         o.IncludeColumnNames = false;
       },
       "1\t41\tA\r\n2\t22\tquote\"d\r\n3\t20\tspace\r\n3\tA0\tspace\r\n"},
      {"double quotes doubled, header enclosed too",
       [](TExportOptions& o) {
         // A quote inside a field is doubled, so the character " by itself becomes four quotes:
         // two that enclose it and two that stand for it.
         o.Enclosure = TExportFieldEnclosure::feDoubleQuote;
         o.Delimiter = U',';
         o.Columns = kName | kCharacter;
         o.Ordering = TExportOrdering::eoByGlyphOrder;
       },
       "\"Character\",\"Glyph name\"\r\n\"A\",\"A\"\r\n\"\"\"\",\"quote\"\"d\"\r\n\" \",\"space\"\r\n\"\u00A0\",\"space\"\r\n"},
      {"single quotes and a custom separator",
       [](TExportOptions& o) {
         // Only the enclosing character matters for doubling: the double quote in quote"d stays
         // single here.
         o.Enclosure = TExportFieldEnclosure::feSingleQuote;
         o.Delimiter = U'\u00A7';
         o.Columns = kIndex | kName;
         o.IncludeColumnNames = false;
         o.Ordering = TExportOrdering::eoByGlyphOrder;
       },
       "'1'\u00A7'A'\r\n'2'\u00A7'quote\"d'\r\n'3'\u00A7'space'\r\n'3'\u00A7'space'\r\n"},
  };
  for (const TCase& c : cases) {
    TExportOptions options = defaults;
    c.Change(options);
    EXPECT_EQ(font.Export(options), c.Text) << c.Name;
  }
}

// Ranges run over code points, not glyphs: 0410 and 0411 of De join 0412 of Ve. 0414 stands alone
// because 0413 is missing, and 0410, given a second time by De.alt, is listed once. Code point 0
// counts like any other.
TEST_F(GlyphPropertiesTable, RangesAreCondensedInTheNotation) {
  TTableFont font({{".notdef", {}},
                   {"De", {0x0410, 0x0411}},
                   {"Ve", {0x0412}},
                   {"De.alt", {0x0414, 0x0410}},
                   {"A", {0x41}},
                   {"B", {0x42}},
                   {"pua", {0xE000, 0xE001}},
                   {"nul", {0}},
                   {"one", {1}}});
  TExportOptions options;
  options.FormatKind = TExportFormat::efCondensedRanges;
  options.ExcludeUnencoded = false;  // unencoded glyphs never count here
  struct TCase {
    uint8_t Notation;
    bool ExcludePUA;
    std::string Text;
  };
  const TCase cases[] = {
      {cpnBareHex, true, "00\u201301, 41\u201342, 0410\u20130412, 0414"},
      {cpnZeroXHex, true, "0x00\u20130x01, 0x41\u20130x42, 0x0410\u20130x0412, 0x0414"},
      {cpnDecimal, false, "0\u20131, 65\u201366, 1040\u20131042, 1044, 57344\u201357345"},
  };
  for (const TCase& c : cases) {
    SetCurrentCodePointNotation(c.Notation);
    // Only the decimal case keeps private use: 0xE000 and 0xE001 appear as 57344–57345.
    options.ExcludePUA = c.ExcludePUA;
    EXPECT_EQ(font.Export(options), c.Text) << int(c.Notation);
  }
  options.ExcludePUA = true;
  options.FormatKind = TExportFormat::efFlatList;
  options.Columns = kName;
  options.IncludeColumnNames = false;
  EXPECT_EQ(font.Export(options).find("pua"), std::string::npos) << "private use left out of the flat list too";
  TTableFont empty(TTableGlyphs{{".notdef", {}}});
  options.FormatKind = TExportFormat::efCondensedRanges;
  // Without any encoded glyph there is no range, and the result is an empty text.
  EXPECT_EQ(empty.Export(options), "");
}

TEST_F(GlyphPropertiesTable, FilesGetAByteOrderMarkAndNeedAPathAndAFolder) {
  TTableFont font({{".notdef", {}}, {"A", {0x41}}});
  const std::string folder = ::testing::TempDir() + "glyphpropertiestable";
  std::filesystem::create_directories(folder);
  TExportOptions options;
  options.Columns = kName;
  options.FileFormat = TExportFileFormat::ffFile;
  // No clipboard callback is passed, which is enough for files and makes the last check of this
  // test fail as intended.
  auto run = [&font](const TExportOptions& aOptions) {
    TGlyphPropertiesTableExporter exporter(aOptions, nullptr, nullptr);
    for (int32_t g = 0; g < font.Font.Count(); ++g) exporter.ConsiderGlyph(*font.Font.Items(g));
    exporter.Finish();
  };
  // Caught by hand, since EXPECT_THROW checks the type but gives no access to the message.
  try {
    run(options);
    ADD_FAILURE() << "no path, no error";
  } catch (const EArgumentException& e) {
    EXPECT_STREQ(e.what(), "OutputPath is required for file export.");
  }
  options.OutputPath = folder + "/missing/table.csv";
  try {
    run(options);
    ADD_FAILURE() << "a missing folder, no error";
  } catch (const EWriteError& e) {
    EXPECT_NE(std::string(e.what()).find(options.OutputPath), std::string::npos) << e.what();
  }
  // The exporter must not create the missing folder on its way to the error.
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
  options.OutputPath = folder + "/table.tsv";
  { std::ofstream(options.OutputPath) << "old"; }
  run(options);
  // Opened as binary, so that the byte-order mark and the \r\n line ends are compared as they were
  // written.
  std::ifstream in(options.OutputPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The earlier content "old" is gone: the file is replaced, not appended to.
  EXPECT_EQ(bytes.str(), "\xEF\xBB\xBFGlyph name\r\nA\r\n");
  options.FileFormat = TExportFileFormat::ffClipboard;
  EXPECT_THROW(run(options), EArgumentException) << "a clipboard export without a clipboard";
}

// 0xD800 is a surrogate, which has no character of its own and cannot be written as text. The
// error comes only when the character column is asked for.
TEST_F(GlyphPropertiesTable, ACodePointThatIsNoCharacterEndsTheExport) {
  TTableFont font(TTableGlyphs{{"bad", {0xD800}}});
  TExportOptions options;
  options.Columns = kCharacter;
  EXPECT_THROW(font.Export(options), EConvertError);
  options.Columns = kName;
  EXPECT_EQ(font.Export(options), "Glyph name\r\nbad\r\n") << "without the character column it goes through";
}

}  // namespace
}  // namespace vf
