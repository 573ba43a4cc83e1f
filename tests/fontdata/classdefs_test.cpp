/*
 * Checks glyph class definitions and coverage tables, both of which OpenType stores either as
 * plain arrays (format 1) or as ranges (format 2). Small hand-written tables fix the exact bytes,
 * the choice of the smaller format, the editing operations and the handling of cut or overlapping
 * input. The last test takes tables of real fonts from the fixture, loads them, compares them with
 * the expected runs and writes them back. The rewritten bytes then go to fontTools in a Python
 * process, so that a second reader confirms them.
 */
#include "fontdata/classdefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "layoutsubtables.h"

namespace vf {
namespace {

std::vector<uint8_t> ClassDefStreamBytes(TMemoryStream& s) { return s.Bytes(); }

std::vector<uint8_t> Save(TOTClassDef& cd) {
  TMemoryStream s;
  cd.SaveToStream(s);
  return ClassDefStreamBytes(s);
}

// The default glyph count is the maximum; tests pass a smaller one to see glyphs beyond the font
// cut off.
TOTClassDef Load(const std::vector<uint8_t>& aBytes, int aGlyphCount = cMaxGlyphCount) {
  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  TOTClassDef cd;
  cd.LoadFromStream(s, aGlyphCount);
  return cd;
}

// "first-last:class" runs of the classes from 1 up, as the fixture writes them.
std::string ClassRuns(const TOTClassDef& cd) {
  std::vector<std::pair<int, int>> pairs;
  // Class 0 is left out because it is the class of glyphs that a table does not list.
  for (int c = 1; c < cd.GetClassCount(); ++c)
    for (GlyphID g : cd.GetClass(c)) pairs.emplace_back(g, c);
  // The pairs were gathered class by class; sorting by glyph is what lets neighbouring glyphs form
  // a run.
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  // A run ends at a gap or at a change of class: (5,1) (6,1) (7,2) becomes "5-6:1 7-7:2".
  for (size_t i = 0; i < pairs.size();) {
    size_t j = i;
    while (j + 1 < pairs.size() && pairs[j + 1].first == pairs[j].first + 1 && pairs[j + 1].second == pairs[i].second) ++j;
    out += (out.empty() ? "" : " ") + std::to_string(pairs[i].first) + "-" + std::to_string(pairs[j].first) + ":" +
           std::to_string(pairs[i].second);
    i = j + 1;
  }
  return out;
}

// The glyphs are taken in list order without sorting, so a list in the wrong order shows up in the
// text: 5, 4 gives "5-5 4-4".
std::string CoverageRuns(const TGlyphIdList& aGlyphs) {
  std::string out;
  for (int i = 0; i < aGlyphs.Count();) {
    int j = i;
    while (j + 1 < aGlyphs.Count() && aGlyphs[j + 1] == aGlyphs[j] + 1) ++j;
    out += (out.empty() ? "" : " ") + std::to_string(aGlyphs[i]) + "-" + std::to_string(aGlyphs[j]);
    i = j + 1;
  }
  return out;
}

TEST(ByteOrder, SwapHelpers) {
  uint8_t b[4] = {1, 2, 3, 4};
  // The length is in bytes and the swap is done in place, so the 32-bit swap below starts from 2 1
  // 4 3.
  SwapBuffer16(b, 4);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{2, 1, 4, 3}));
  SwapBuffer32(b, 4);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{3, 4, 1, 2}));
  // A length that is not a multiple of the element size is refused before a byte is touched, as
  // the unchanged buffer below shows.
  EXPECT_THROW(SwapBuffer16(b, 3), Exception);
  EXPECT_THROW(SwapBuffer32(b, 6), Exception);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{3, 4, 1, 2}));
  EXPECT_EQ(SwappedUInt32(0x6C61746Eu), 0x6E74616Cu);
  EXPECT_EQ(SwappedInt16(static_cast<int16_t>(0x0180)), static_cast<int16_t>(0x8001));
}

TEST(GlyphRanges, RunsAndCoverageNumbering) {
  TClassRangeList classes;
  classes.fClassId = 7;
  // The runs are 3-5, 9-9 and 9-10, and each carries the class id as its data.
  classes.Assign({3, 4, 5, 9, 9, 10});
  ASSERT_EQ(classes.Count(), 3);  // a repeated glyph opens a new run at the same glyph
  EXPECT_EQ(classes[0].StartGlyph, 3);
  EXPECT_EQ(classes[0].EndGlyph, 5);
  EXPECT_EQ(classes[1].EndGlyph, 9);
  EXPECT_EQ(classes[2].StartGlyph, 9);
  EXPECT_EQ(classes[2].Data, 7);

  TCoverageRangeList coverage;
  coverage.Assign({20, 21, 22});
  coverage.Assign({5, 6});  // appends after the ranges already there
  ASSERT_EQ(coverage.Count(), 2);
  // In coverage, Data is the index of a range's first glyph. The range 20-22 takes 0 to 2, so 5-6
  // starts at 3.
  EXPECT_EQ(coverage[0].Data, 0);
  EXPECT_EQ(coverage[1].Data, 3);
  // Sorting also renumbers: 5-6 now starts at 0 and 20-22 at 2. Keeping the old numbers would give
  // glyphs the wrong coverage index.
  coverage.SortByRange();
  EXPECT_EQ(coverage[0].StartGlyph, 5);
  EXPECT_EQ(coverage[0].Data, 0);
  EXPECT_EQ(coverage[1].Data, 2);

  TGlyphClassEntryList pairs;
  pairs.AddGlyphList({8, 2}, 1);
  pairs.AddGlyphList({2}, 2);
  pairs.SortByGlyphId();
  EXPECT_EQ(pairs[0].GlyphId, 2);
  // Glyph 2 was added with class 1 and then with class 2, and the first one is found. A glyph that
  // is not listed has class 0.
  EXPECT_EQ(pairs.GlyphClass(2), 1);
  EXPECT_EQ(pairs.GlyphClass(99), 0);
}

TEST(ClassDef, SmallerFormIsWritten) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, GlyphID>> Glyphs;  // class, glyph
    std::vector<uint8_t> Expected;
  };
  // Format 1 takes 6 bytes plus 2 per glyph of the whole span, format 2 takes 4 plus 6 per run.
  // Glyphs 10 to 13 in two runs need 14 against 16 bytes, so format 1 is written; glyphs 5 and 500
  // need 998 against 16, so format 2 is. For a glyph in two classes the lower class is written.
  const Case cases[] = {
      {"class 0 only", {}, {0, 2, 0, 0}},
      {"compact span", {{1, 10}, {1, 11}, {1, 12}, {2, 13}}, {0, 1, 0, 10, 0, 4, 0, 1, 0, 1, 0, 1, 0, 2}},
      {"far apart", {{1, 5}, {1, 500}}, {0, 2, 0, 2, 0, 5, 0, 5, 0, 1, 1, 0xF4, 1, 0xF4, 0, 1}},
      {"glyph in two classes", {{1, 4}, {2, 4}}, {0, 1, 0, 4, 0, 1, 0, 1}},
      {"glyph twice in a class", {{1, 4}, {1, 4}}, {0, 1, 0, 4, 0, 1, 0, 1}},
      {"tie goes to format 2", {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, {0, 2, 0, 1, 0, 1, 0, 4, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOTClassDef cd;
    for (auto [cls, g] : c.Glyphs) cd.AddSingle(cls, g);
    EXPECT_EQ(Save(cd), c.Expected);
  }
}

TEST(ClassDef, ReadingKeepsClassZeroAndCreatesClasses) {
  // Format 1 from glyph 7 with the classes 0 and 3.
  TOTClassDef cd = Load({0, 1, 0, 7, 0, 2, 0, 0, 0, 3});
  // Class 3 is the highest one named, so classes 0 to 3 exist and the two unused ones are empty.
  ASSERT_EQ(cd.GetClassCount(), 4);
  EXPECT_EQ(cd.GetClass(0), (TGlyphIdList{7}));
  EXPECT_TRUE(cd.GetClass(1).Empty());
  EXPECT_TRUE(cd.GetClass(2).Empty());
  EXPECT_EQ(cd.GetClass(3), (TGlyphIdList{8}));
  EXPECT_EQ(cd.ClassOf(7), 0);
  // -1 tells a glyph that is stored nowhere from glyph 7, which the table puts in class 0
  // explicitly.
  EXPECT_EQ(cd.ClassOf(9), -1);
  // An unknown format leaves one empty class 0.
  TOTClassDef unknown = Load({0, 3, 0, 0});
  EXPECT_EQ(unknown.GetClassCount(), 1);
  EXPECT_TRUE(unknown.GetClass(0).Empty());
  // Format 2 with a range whose start lies above its end.
  TOTClassDef f2 = Load({0, 2, 0, 2, 0, 5, 0, 6, 0, 1, 0, 9, 0, 8, 0, 2});
  EXPECT_EQ(f2.GetClass(1), (TGlyphIdList{5, 6}));
  // The reversed range adds no glyphs but still brings class 2 into being.
  EXPECT_EQ(f2.GetClassCount(), 3);
  EXPECT_TRUE(f2.GetClass(2).Empty());
}

TEST(ClassDef, EditingOperations) {
  TOTClassDef cd;
  cd.AddRange(2, 10, 12);
  // A reversed range is accepted and adds nothing.
  cd.AddRange(1, 5, 4);
  EXPECT_EQ(cd.GetClassCount(), 3);
  EXPECT_TRUE(cd.GetClass(1).Empty());
  // The arguments are glyph, source class and target class. Class 4 does not exist yet, so it is
  // created together with the empty class 3.
  cd.MoveToClass(11, 2, 4);
  EXPECT_EQ(cd.GetClass(2), (TGlyphIdList{10, 12}));
  EXPECT_EQ(cd.GetClass(4), (TGlyphIdList{11}));
  EXPECT_THROW(cd.MoveToClass(99, 2, 1), EArgumentOutOfRangeException);
  EXPECT_THROW(cd.GetClass(5), EArgumentOutOfRangeException);
  // The target class is created before the missing source class 9 is noticed, which is why classes
  // 5 and 6 remain afterwards.
  EXPECT_THROW(cd.MoveToClass(10, 9, 6), EArgumentOutOfRangeException);
  EXPECT_EQ(cd.GetClassCount(), 7);  // classes appended before the failure stay
  TOTClassDef copy;
  copy.Assign(cd);
  EXPECT_EQ(ClassRuns(copy), ClassRuns(cd));
  // ClearFull removes class 0 as well, while Clear leaves one empty class 0 behind.
  copy.ClearFull();
  EXPECT_EQ(copy.GetClassCount(), 0);
  copy.Clear();
  EXPECT_EQ(copy.GetClassCount(), 1);

  // These local types show what AddFromGlyphClass asks of its argument: a member fGlyphs holding
  // pointers to objects that have GetGlyphIndex().
  struct TGlyph {
    int fIndex;
    int GetGlyphIndex() const { return fIndex; }
  };
  struct TGlyphClassLike {
    std::vector<const TGlyph*> fGlyphs;
  };
  const TGlyph a{30}, b{20};
  cd.AddFromGlyphClass(TGlyphClassLike{{&a, &b}});
  // The glyphs go into a new class at the end, in the order given and not sorted.
  EXPECT_EQ(cd.GetClass(cd.GetClassCount() - 1), (TGlyphIdList{30, 20}));
}

TEST(ClassDef, HostileAndTruncatedInput) {
  // One range over every glyph ID: only the font's glyphs are taken in.
  TOTClassDef wide = Load({0, 2, 0, 1, 0, 0, 0xFF, 0xFF, 0, 1}, 100);
  EXPECT_EQ(wide.GetClass(1).Count(), 100);
  // Many ranges over the same glyphs list each glyph once.
  std::vector<uint8_t> overlapping{0, 2, 0x10, 0};
  // The 4096 ranges cover the same glyphs. Without the check for duplicates, a font of 50 glyphs
  // would get 204,800 entries.
  for (int i = 0; i < 0x1000; ++i) overlapping.insert(overlapping.end(), {0, 0, 0xFF, 0xFF, 0, 1});
  EXPECT_EQ(Load(overlapping, 50).GetClass(1).Count(), 50);
  // Format 1 beyond the glyph count.
  EXPECT_EQ(Load({0, 1, 0, 98, 0, 4, 0, 1, 0, 1, 0, 1, 0, 1}, 100).GetClass(1), (TGlyphIdList{98, 99}));
  // Counts larger than the bytes that remain, and cut headers.
  const std::vector<std::vector<uint8_t>> truncated{
      {0, 2, 0xFF, 0xFF, 0, 1}, {0, 1, 0, 0, 0xFF, 0xFF}, {0, 1, 0}, {0}, {0, 2, 0, 1, 0, 1, 0, 2, 0}};
  for (const auto& bytes : truncated) {
    try {
      Load(bytes);
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const FontException& e) {
      EXPECT_NE(std::string(e.what()).find("ClassDef table truncated"), std::string::npos) << e.what();
    }
  }
}

TEST(Coverage, SmallerFormAndHostileInput) {
  auto save = [](const TGlyphIdList& g) {
    TMemoryStream s;
    SaveCoverageToStream(s, g);
    return s.Bytes();
  };
  auto load = [](const std::vector<uint8_t>& b, int aGlyphCount = cMaxGlyphCount) {
    TReadOnlyMemoryStream s(b.data(), static_cast<int64_t>(b.size()));
    TGlyphIdList g;
    LoadCoverageFromStream(s, g, aGlyphCount);
    return g;
  };
  // Format 1 takes 4 bytes plus 2 per glyph and format 2 takes 4 plus 6 per run, here 8 against
  // 16.
  EXPECT_EQ(save({3, 9}), (std::vector<uint8_t>{0, 1, 0, 2, 0, 3, 0, 9}));
  EXPECT_EQ(save({3, 4, 5, 9}), (std::vector<uint8_t>{0, 1, 0, 4, 0, 3, 0, 4, 0, 5, 0, 9}));
  // Seven glyphs in two runs need 18 bytes as format 1 and 16 as format 2. The second range is
  // written with start index 6, as six glyphs come before it.
  const TGlyphIdList runs{3, 4, 5, 6, 7, 8, 20};
  EXPECT_EQ(save(runs), (std::vector<uint8_t>{0, 2, 0, 2, 0, 3, 0, 8, 0, 0, 0, 20, 0, 20, 0, 6}));
  // Both forms would take 4 bytes, and format 2 is written.
  EXPECT_EQ(save({}), (std::vector<uint8_t>{0, 2, 0, 0}));
  EXPECT_EQ(load(save(runs)), runs);
  EXPECT_EQ(load({0, 2, 0, 1, 0, 0, 0xFF, 0xFF, 0, 0}, 10).Count(), 10);
  std::vector<uint8_t> overlapping{0, 2, 0x10, 0};
  for (int i = 0; i < 0x1000; ++i) overlapping.insert(overlapping.end(), {0, 0, 0xFF, 0xFF, 0, 0});
  EXPECT_EQ(load(overlapping, 50).Count(), 50);
  // Glyph 200 lies beyond the glyph count of 100 and is dropped without an error.
  EXPECT_EQ(load({0, 1, 0, 2, 0, 3, 0, 200}, 100), (TGlyphIdList{3}));
  EXPECT_THROW(load({0, 1, 0xFF, 0xFF, 0, 1}), FontException);
  EXPECT_THROW(load({0, 2, 0, 2, 0, 1, 0, 2, 0, 0}), FontException);
  // An unknown coverage format throws, unlike an unknown class definition format, which reads as
  // empty.
  EXPECT_THROW(load({0, 3, 0, 0}), FontException);
  EXPECT_THROW(load({0, 1}), FontException);
}

// Format 1 and format 2 sizes of a table from its expected runs.
size_t SmallestSize(const TFixtureTable& t) {
  size_t runs = 0, count = 0;
  int first = -1, last = -1;
  std::istringstream words(t.Expected);
  std::string run;
  while (words >> run) {
    // stoi stops at the first character that is not a digit, so "10-12:1" gives 10 and then, from
    // after the dash, 12.
    const int a = std::stoi(run), b = std::stoi(run.substr(run.find('-') + 1));
    if (first < 0) first = a;
    last = b;
    ++runs;
    count += static_cast<size_t>(b - a + 1);
  }
  const size_t form2 = 4 + 6 * runs;
  // For class definitions format 1 pays for the gaps between first and last glyph too; with no
  // runs there is no span, so it is ruled out. Coverage pays only for the glyphs listed.
  const size_t form1 = t.IsClassDef ? (runs ? 6 + 2 * static_cast<size_t>(last - first + 1) : SIZE_MAX) : 4 + 2 * count;
  return form1 < form2 ? form1 : form2;
}

TEST(LayoutSubtables, RealTablesDecodeAsFontToolsAndRewriteSmallest) {
  std::vector<TFixtureTable> tables;
  for (TFixtureTable& t : ReadLayoutSubtables())
    if (t.Kind != "anchor") tables.push_back(std::move(t));
  ASSERT_GE(tables.size(), 20u);
  std::string rewritten;  // for fontTools: "<font> <kind> <hex>" lines
  int formats[2][3] = {};
  for (const TFixtureTable& t : tables) {
    SCOPED_TRACE(t.Font + (t.IsClassDef ? " classdef " : " coverage ") + std::to_string(t.Bytes.size()));
    // Bytes[1] is the low byte of the big-endian format number. The remainder keeps the index
    // within the array, and the counts are checked after the loop.
    ++formats[t.IsClassDef][t.Bytes[1] % 3];
    TMemoryStream out;
    if (t.IsClassDef) {
      TOTClassDef cd = Load(t.Bytes, t.GlyphCount);
      EXPECT_EQ(ClassRuns(cd), t.Expected);
      cd.SaveToStream(out);
      // The written form may differ from the source, so it is read again and must give the same
      // runs.
      EXPECT_EQ(ClassRuns(Load(out.Bytes(), t.GlyphCount)), t.Expected);
    } else {
      TReadOnlyMemoryStream in(t.Bytes.data(), static_cast<int64_t>(t.Bytes.size()));
      TGlyphIdList glyphs;
      LoadCoverageFromStream(in, glyphs, t.GlyphCount);
      EXPECT_EQ(CoverageRuns(glyphs), t.Expected);
      SaveCoverageToStream(out, glyphs);
    }
    EXPECT_EQ(static_cast<size_t>(out.Size()), SmallestSize(t));
    std::string hex;
    for (uint8_t b : out.Bytes()) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    // One line per table in the order of the vector; the answers are matched to the tables by that
    // order alone.
    rewritten += t.Font + (t.IsClassDef ? " classdef " : " coverage ") + hex + "\n";
  }
  // Both formats must occur for both kinds, or part of the readers would go untested.
  for (int kind = 0; kind < 2; ++kind)
    for (int format = 1; format <= 2; ++format) EXPECT_GT(formats[kind][format], 0) << kind << " " << format;

  // fontTools reads what was written back to the same glyphs.
  const std::string script = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables.otBase import OTTableReader
fonts = {}
for line in sys.stdin:
    name, kind, hexdata = line.split()
    if name not in fonts:
        fonts[name] = TTFont(sys.argv[1] + "/" + name)
    font = fonts[name]
    reader = OTTableReader(bytes.fromhex(hexdata), tableTag="GSUB")
    table = otTables.ClassDef() if kind == "classdef" else otTables.Coverage()
    table.decompile(reader, font)
    if kind == "classdef":
        print(" ".join("%d:%d" % p for p in sorted((font.getGlyphID(g), c) for g, c in table.classDefs.items() if c)))
    else:
        print(" ".join(str(font.getGlyphID(g)) for g in table.glyphs))
)";
  const std::string dejavu = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string naskh = test::SystemFont("truetype/noto/NotoNaskhArabic-Regular.ttf");
  // Only the comparison with fontTools is skipped; the checks above have already run.
  if (dejavu.empty() || naskh.empty()) GTEST_SKIP() << "fonts of the fixture not installed";
  // Both fonts are reached through one folder of links.
  const std::string folder = test::MakeScratchFolder("layoutsubtables");
  std::filesystem::create_symlink(dejavu, folder + "/DejaVuSans.ttf");
  std::filesystem::create_symlink(naskh, folder + "/NotoNaskhArabic-Regular.ttf");
  const test::TProcessResult r = test::RunProcess({test::DebianPython(), "-c", script, folder}, rewritten);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream lines(r.Output);
  for (const TFixtureTable& t : tables) {
    std::string decoded;
    // The script prints one line for each table, a blank one if it has no entries, which keeps
    // lines and tables in step.
    std::getline(lines, decoded);
    // Expand the fixture's runs to compare with fontTools' plain lists.
    std::string expanded;
    std::istringstream words(t.Expected);
    std::string run;
    while (words >> run) {
      const int a = std::stoi(run), b = std::stoi(run.substr(run.find('-') + 1));
      const std::string suffix = t.IsClassDef ? run.substr(run.find(':')) : "";
      // A class run "3-5:2" expands to "3:2 4:2 5:2", and a coverage run "3-5" to "3 4 5".
      for (int g = a; g <= b; ++g) expanded += (expanded.empty() ? "" : " ") + std::to_string(g) + suffix;
    }
    EXPECT_EQ(decoded, expanded) << t.Font;
  }
}

}  // namespace
}  // namespace vf
