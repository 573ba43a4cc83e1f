// The CFF2 reader: a variable font that fontTools' varLib builds from three
// masters, read into one outline per master and judged point for point by
// fontTools' own drawing at each location, also through the importer and the
// command-line driver; hand-made tables for the header,
// DICT, INDEX, blend and subroutine rules; damaged tables refused cleanly.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/sfnttables.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "sfnt/cff2reader.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "tablebytes.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using test::TBytes;

void SetUpFont(TFontContainer& aFont, int aGlyphs) {
  TVariationAxis& axis = aFont.VariationAxes().AddVariationAxis();
  axis.AxisTag = TTag("wght");
  axis.minValue = 400, axis.defaultValue = 400, axis.maxValue = 900;
  aFont.VariationAxes().RebuildIds();
  aFont.BeginUpdate();
  for (int i = 0; i < aGlyphs; ++i) aFont.AddGlyph();
  aFont.EndUpdate(false);
}

std::string Fmt(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::round(v * 100) / 100 + 0.0);
  return text;
}

// The outline in the peer's form: a move to the first point, lines and
// curves through the rest and back round to the start, the closing line left out.
std::string Dump(const TOutlineElements& aOutline) {
  std::string out;
  for (const TContour* c : const_cast<TOutlineElements&>(aOutline).OutlineContours()) {
    const int n = c->Count();
    if (n == 0) continue;
    const auto at = [&](int i) -> const TCoordinatePoint& { return c->RealPoint(i % n)->Coordinate; };
    const auto on = [&](int i) { return c->RealPoint(i % n)->OnCurve; };
    out += "m " + Fmt(at(0).X) + " " + Fmt(at(0).Y) + "\n";
    for (int i = 1; i <= n;) {
      if (on(i)) {
        if (i < n) out += "l " + Fmt(at(i).X) + " " + Fmt(at(i).Y) + "\n";
        ++i;
      } else {
        out += "c " + Fmt(at(i).X) + " " + Fmt(at(i).Y) + " " + Fmt(at(i + 1).X) + " " + Fmt(at(i + 1).Y) + " " +
               Fmt(at(i + 2).X) + " " + Fmt(at(i + 2).Y) + "\n";
        i += 3;
      }
    }
    out += "z\n";
  }
  return out;
}

// Builds the peer's font in the scratch folder: its glyph count and the
// outlines fontTools draws at 0, 0.5 and 1.
std::string BuildPeerFont(const std::string& aScratch, int& aGlyphs) {
  const auto peer = test::RunProcess(
      {test::DebianPython(), test::FixturePath("cff2_peer.py"), "build", aScratch + "/v.otf", aScratch + "/v.txt"});
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::ifstream in(aScratch + "/v.txt");
  std::string word;
  in >> word >> aGlyphs;
  std::stringstream rest;
  rest << in.rdbuf();
  return rest.str();
}

// Our outlines in the peer's form, at the masters at 0, 0.5 and 1.
std::string DumpMasters(TFontContainer& aFont, int aGlyphs) {
  std::string ours = "\n";
  for (double location : {0.0, 0.5, 1.0}) {
    TFontMaster* master = nullptr;
    for (int m = 0; m < aFont.FontMasters().Count(); ++m)
      if (aFont.FontMasters()[m].GetTuple().Count() == 1 && aFont.FontMasters()[m].GetTuple()[0] == location)
        master = &aFont.FontMasters()[m];
    if (!master) return "no master at " + Fmt(location);
    for (int g = 0; g < aGlyphs; ++g) {
      ours += "glyph " + std::to_string(g) + " " + Fmt(location) + "\n";
      ours += Dump(aFont[g]->Layers().ForceMaster(master, false).Outline().Elements());
    }
  }
  return ours;
}

TEST(CFF2ReaderOfFonts, VarLibFontHasOneOutlinePerMasterAsFontToolsDrawsIt) {
  const std::string scratch = test::MakeScratchFolder("cff2reader");
  int glyphs = 0;
  const std::string expected = BuildPeerFont(scratch, glyphs);
  ASSERT_GT(glyphs, 0);
  TBytes bytes;
  ASSERT_TRUE(test::ReadSfntTable(scratch + "/v.otf", "CFF2", bytes));
  TFontContainer font;
  SetUpFont(font, glyphs);
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  TCFF2Importer(font).LoadFromCFF2Table(stream);
  // The regions run 0..0.5..1 and 0.5..1..1: masters at 0, 0.5 and 1.
  ASSERT_EQ(font.FontMasters().Count(), 3);
  EXPECT_EQ(DumpMasters(font, glyphs), expected);

  // Damaged copies of the real table are refused with the program's own errors.
  test::ReadMutations(bytes, 11, [&](const TBytes& aBytes) {
    TFontContainer damaged;
    SetUpFont(damaged, glyphs);
    TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    TCFF2Importer(damaged).LoadFromCFF2Table(s);
  }, 64, 200);
}

TEST(CFF2ReaderOfFonts, TheImporterAndTheDriverReadTheVarLibFont) {
  const std::string scratch = test::MakeScratchFolder("cff2import");
  int glyphs = 0;
  const std::string expected = BuildPeerFont(scratch, glyphs);
  ASSERT_GT(glyphs, 0);
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(scratch + "/v.otf");
  EXPECT_TRUE(importer.FontWasCFF());
  ASSERT_EQ(font.Count(), glyphs);
  EXPECT_EQ(font.FontMasters().Count(), 3);
  ASSERT_NE(font.FontMasters().DefaultMaster(), nullptr);
  EXPECT_EQ(font.FontMasters().DefaultMaster()->GetTuple()[0], 0.0);
  EXPECT_EQ(DumpMasters(font, glyphs), expected);
  EXPECT_EQ(font[1]->Name(), "A");

  const test::TProcessResult driver =
      test::RunProcess({std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio", "info", scratch + "/v.otf"});
  ASSERT_EQ(driver.ExitCode, 0) << driver.Errors;
  for (const std::string& line : {"glyphs: " + std::to_string(glyphs), std::string("outlines: CFF"),
                                 std::string("masters: 3"), std::string("axes: 1")})
    EXPECT_NE(driver.Output.find(line + "\n"), std::string::npos) << line << "\n" << driver.Output;

  // Damaged copies of the whole font fail with the program's own errors and
  // leave the update bracket closed.
  std::ifstream file(scratch + "/v.otf", std::ios::binary);
  const TBytes whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  test::ReadMutations(whole, 13, [](const TBytes& aBytes) {
    TFontContainer damaged;
    TOpenTypeImporter reader(damaged);
    TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    try {
      reader.ImportFromStream(s, TImportContext::Normal);
    } catch (...) {
      EXPECT_FALSE(damaged.IsUpdating());
      throw;
    }
    EXPECT_FALSE(damaged.IsUpdating());
  }, 48, 150);
}

// --- hand-made tables

using test::Put32;
void Int32(TBytes& b, int32_t v) {  // a DICT integer in its five-byte form
  b.push_back(29);
  Put32(b, static_cast<uint32_t>(v));
}
// A charstring integer.
void Num(TBytes& b, int v) {
  b.push_back(28);
  test::Put16(b, v & 0xFFFF);
}

TBytes Index(const std::vector<TBytes>& aItems) {
  TBytes b;
  Put32(b, static_cast<uint32_t>(aItems.size()));
  if (aItems.empty()) return b;
  b.push_back(4);
  uint32_t offset = 1;
  Put32(b, offset);
  for (const TBytes& i : aItems) Put32(b, offset += static_cast<uint32_t>(i.size()));
  for (const TBytes& i : aItems) b.insert(b.end(), i.begin(), i.end());
  return b;
}

// A store of one region (0, 1, 1) on one axis and one data subtable of that region.
TBytes Store() {
  TBytes b;
  test::Put16(b, 1);   // format
  Put32(b, 12);        // region list
  test::Put16(b, 1);   // data count
  Put32(b, 22);        // data
  test::Put16(b, 1);   // axes
  test::Put16(b, 1);   // regions
  for (int v : {0, 0x4000, 0x4000}) test::Put16(b, v);
  test::Put16(b, 0);   // items
  test::Put16(b, 0);   // word deltas
  test::Put16(b, 1);   // region indexes
  test::Put16(b, 0);
  return b;
}

struct TTable {
  std::vector<TBytes> CharStrings;
  std::vector<TBytes> GlobalSubrs, LocalSubrs;
  TBytes ExtraTopDict;
  int Major = 2;
};

TBytes Build(const TTable& t) {
  const TBytes global = Index(t.GlobalSubrs), chars = Index(t.CharStrings), local = Index(t.LocalSubrs),
               store = Store();
  const int topLength = 19 + static_cast<int>(t.ExtraTopDict.size());
  const int charsAt = 5 + topLength + static_cast<int>(global.size());
  const int fdArrayAt = charsAt + static_cast<int>(chars.size());
  const int fontDictLength = 11;
  const int fdArraySize = 4 + 1 + 8 + fontDictLength;
  const int privateAt = fdArrayAt + fdArraySize;
  const int privateLength = 6;
  const int storeAt = privateAt + privateLength + static_cast<int>(local.size());
  TBytes b = {static_cast<uint8_t>(t.Major), 0, 5};
  test::Put16(b, topLength);
  b.insert(b.end(), t.ExtraTopDict.begin(), t.ExtraTopDict.end());
  Int32(b, charsAt), b.push_back(17);
  Int32(b, fdArrayAt), b.push_back(12), b.push_back(36);
  Int32(b, storeAt), b.push_back(24);
  b.insert(b.end(), global.begin(), global.end());
  b.insert(b.end(), chars.begin(), chars.end());
  TBytes fontDict;
  Int32(fontDict, privateLength), Int32(fontDict, privateAt), fontDict.push_back(18);
  const TBytes fdArray = Index({fontDict});
  b.insert(b.end(), fdArray.begin(), fdArray.end());
  Int32(b, privateLength), b.push_back(19);  // Subrs right after the Private DICT
  b.insert(b.end(), local.begin(), local.end());
  test::Put16(b, static_cast<int>(store.size()));
  b.insert(b.end(), store.begin(), store.end());
  return b;
}

// The error of reading the table into a font of aGlyphs glyphs; "" when it read.
std::string ReadError(const TBytes& aTable, int aGlyphs, TFontContainer* aFont = nullptr) {
  TFontContainer own;
  TFontContainer& font = aFont ? *aFont : own;
  if (!aFont) SetUpFont(font, aGlyphs);
  TReadOnlyMemoryStream s(aTable.data(), static_cast<int64_t>(aTable.size()));
  return test::ExceptionMessage([&] { TCFF2Importer(font).LoadFromCFF2Table(s); });
}

TBytes Square(int aBlendDelta) {  // 100 + delta blend 100 rmoveto, 50 hlineto, 50 vlineto
  TBytes c;
  Num(c, 100), Num(c, aBlendDelta), Num(c, 1), c.push_back(16);
  Num(c, 100), c.push_back(21);
  Num(c, 50), c.push_back(6);
  Num(c, 50), c.push_back(7);
  return c;
}

TEST(CFF2Reader, BlendsAtEveryMaster) {
  TFontContainer font;
  SetUpFont(font, 2);
  TTable t;
  t.CharStrings = {{}, Square(20)};
  ASSERT_EQ(ReadError(Build(t), 2, &font), "");
  ASSERT_EQ(font.FontMasters().Count(), 2);  // the default (0) and 1
  std::vector<std::string> outlines;
  for (int m = 0; m < 2; ++m) outlines.push_back(Dump(font[1]->Layers().ForceMaster(&font.FontMasters()[m], false).Outline().Elements()));
  std::sort(outlines.begin(), outlines.end());
  EXPECT_EQ(outlines[0], "m 100.00 100.00\nl 150.00 100.00\nl 150.00 150.00\nz\n");
  EXPECT_EQ(outlines[1], "m 120.00 100.00\nl 170.00 100.00\nl 170.00 150.00\nz\n");
}

TEST(CFF2Reader, RefusesBrokenTables) {
  const auto with = [](auto aChange) {
    TTable t;
    t.CharStrings = {{}, Square(20)};
    aChange(t);
    return Build(t);
  };
  TBytes tooMany;
  for (int i = 0; i < kCFF2StackSize + 1; ++i) Num(tooMany, 1);
  TBytes vsindex;
  Num(vsindex, 3), vsindex.push_back(15);
  const TBytes badVSIndex = [&] { TBytes c = vsindex; TBytes s = Square(5); c.insert(c.end(), s.begin(), s.end()); return c; }();
  TBytes shortBlend;  // two values over one region need four operands
  Num(shortBlend, 1), Num(shortBlend, 2), Num(shortBlend, 3), Num(shortBlend, 2), shortBlend.push_back(16);
  TBytes recurse;  // global subroutine 0 calls itself
  Num(recurse, -107), recurse.push_back(29);
  // [0.001 0 0 0.002 0 0] and [0.001 0 0 0.001 0 0] as DICT reals and integers
  const TBytes matrix = {30, 0x0a, 0x00, 0x1f, 139, 139, 30, 0x0a, 0x00, 0x2f, 139, 139, 12, 7};
  const TBytes goodMatrix = {30, 0x0a, 0x00, 0x1f, 139, 139, 30, 0x0a, 0x00, 0x1f, 139, 139, 12, 7};
  struct TCase {
    const char* Name;
    TBytes Table;
    int Glyphs;
    const char* Error;
  };
  const TCase cases[] = {
      {"good", with([](TTable&) {}), 2, ""},
      {"good matrix", with([&](TTable& t) { t.ExtraTopDict = goodMatrix; }), 2, ""},
      {"one glyph more", with([](TTable&) {}), 1, "Glyph count mismatch"},
      {"version 1", with([](TTable& t) { t.Major = 1; }), 2, "Invalid CFF2 header"},
      {"wrong matrix", with([&](TTable& t) { t.ExtraTopDict = matrix; }), 2, "Invalid matrix"},
      {"514 operands", with([&](TTable& t) { t.CharStrings[1] = tooMany; }), 2, "Stack overflow"},
      {"vsindex 3", with([&](TTable& t) { t.CharStrings[1] = badVSIndex; }), 2,
       "vsindex 3 outside the 1 item variation data subtables"},
      {"short blend", with([&](TTable& t) { t.CharStrings[1] = shortBlend; }), 2,
       "blend of 2 values over 1 regions needs 4 operands, 3 are on the stack"},
      {"eleventh subroutine", with([&](TTable& t) { t.CharStrings[1] = recurse; t.GlobalSubrs = {recurse}; }), 2,
       "Subroutine stack limit exceeded 10"},
      {"subroutine outside", with([&](TTable& t) { t.CharStrings[1] = recurse; }), 2,
       "List index out of bounds (0)"},
      {"cut short", TBytes{2, 0, 5, 0}, 2, "Invalid CFF2 header"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadError(c.Table, c.Glyphs), c.Error) << c.Name;
}

TEST(CFF2Reader, HintMasksSkipTheirBytes) {
  struct TCase {
    const char* Name;
    std::vector<int> Before;  // operands of an hstemhm, none for no stems
    int MaskOperands;
    int Skipped;
  };
  const TCase cases[] = {{"one pair and two of its own", {10, 20}, 2, 1}, {"no stems", {}, 0, 1},
                         {"nine stems", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 2, 2}};
  for (const TCase& c : cases) {
    TBytes cs;
    if (!c.Before.empty()) {
      for (int v : c.Before) Num(cs, v);
      cs.push_back(18);
    }
    for (int i = 0; i < c.MaskOperands; ++i) Num(cs, 5);
    cs.push_back(19);
    // The mask bytes are rmoveto opcodes (21) that must be skipped, not run.
    for (int i = 0; i < c.Skipped; ++i) cs.push_back(21);
    Num(cs, 7), Num(cs, 8), cs.push_back(21);
    Num(cs, 10), cs.push_back(6);
    TTable t;
    t.CharStrings = {{}, cs};
    TFontContainer font;
    SetUpFont(font, 2);
    ASSERT_EQ(ReadError(Build(t), 2, &font), "") << c.Name;
    for (int m = 0; m < font.FontMasters().Count(); ++m)
      EXPECT_EQ(Dump(font[1]->Layers().ForceMaster(&font.FontMasters()[m], false).Outline().Elements()),
                "m 7.00 8.00\nl 17.00 8.00\nz\n")
          << c.Name << " master " << m;
  }
}

}  // namespace
}  // namespace vf
