// Type 2 charstrings: the operators' rules on small built charstrings,
// fontTools as the judge of every curve operator, the limits that bound a
// hostile glyph, and the writer's operator choice.
#include <gtest/gtest.h>

#include <sstream>

#include "cfftestdata.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/outlineelements.h"
#include "sfnt/cffdict.h"
#include "sfnt/cfffont.h"
#include "sfnt/cfftable.h"
#include "support/fixtures.h"

namespace vf::test {
namespace {

using B = TCharstringBuilder;

// Glyph 0 of a small CFF decoded: its outline, warnings and error.
struct TDecoded {
  TPeerGlyph fGlyph;
  std::vector<std::string> fWarnings;
  std::string fError;
};

// The warning callback is set before LoadCFF, so warnings from loading land in fWarnings too. Only
// the decoding runs inside ExceptionMessage: a table that cannot be loaded raises out of Decode
// instead of filling fError. fGlyph is made from whatever the outline holds at the end, also after
// an error.
TDecoded Decode(const TSmallCFF& aCFF, const TStandardEncodingGlyph& aLookup = nullptr) {
  TDecoded r;
  TCFFFont font;
  font.fOnWarning = [&](const std::string& aText) { r.fWarnings.push_back(aText); };
  LoadCFF(font, aCFF.Build());
  TOutlineElements outline(nullptr);
  r.fError = ExceptionMessage([&] { font.GetItem(0).GetGlyphOutline(0, aLookup, outline); });
  r.fGlyph = OutlineToPeerGlyph(0, "-", outline);
  return r;
}

// The other fields keep their defaults, so the font has this single glyph and no subroutines.
TDecoded Decode(const TBytes& aCharString) {
  TSmallCFF cff;
  cff.fCharStrings = {aCharString};
  return Decode(cff);
}

// Points as "x,y" (off-curve ones in brackets), contours split by "|".
std::string Points(const TPeerGlyph& aGlyph) {
  // The stream's default precision of six significant digits rounds coordinates, which is enough
  // for the small numbers compared as text here.
  std::ostringstream out;
  for (size_t c = 0; c < aGlyph.fContours.size(); ++c) {
    if (c) out << " |";
    const auto& v = aGlyph.fContours[c];
    // A point takes three values, the last being its on-curve flag. Each point brings its own
    // leading space, which is why the expected strings start with one: two contours of one point
    // give " 5,0 | 5,5".
    for (size_t i = 0; i < v.size(); i += 3) out << (v[i + 2] != 0 ? " " : " [") << v[i] << ',' << v[i + 1] << (v[i + 2] != 0 ? "" : "]");
  }
  return out.str();
}

// fPoints counts only when fError is empty. fWarnings is compared in both cases, so a failing row
// must also list the warnings raised before its error.
struct TReadCase {
  const char* fWhat;
  TBytes fCharString;
  const char* fPoints;
  const char* fError;
  std::vector<std::string> fWarnings;
};

// Opens a contour at 0,0 with exactly two operands, so without a width. A width can stand only
// before the first operator that clears the stack, so operands added after this are not taken for
// one.
B Move00() { return std::move(B().N(0).N(0).Op(21)); }

// In the odd operand row, 10 20 30 rlineto draws to 10,20 and keeps 30; the next rlineto takes 30
// 40 and reaches 40,60. In the five stem row, six operands of hstemhm are three stems and the four
// in front of hintmask are two more, so the five mask bits fit one byte. The parallel test below
// uses these rows as its glyphs.
const TReadCase kReadCases[] = {
    {"rmoveto without width", B().N(100).N(0).Op(21).Op(14).fBytes, " 100,0", "", {}},
    {"rmoveto after a width", B().N(650).N(100).N(0).Op(21).Op(14).fBytes, " 100,0", "", {}},
    {"hmoveto after a width", B().N(650).N(100).Op(22).Op(14).fBytes, " 100,0", "", {}},
    {"hmoveto with three operands", B().N(1).N(2).N(3).Op(22).fBytes, "", "Problem!", {}},
    {"endchar after a width", B().N(500).Op(14).fBytes, "", "", {}},
    {"rlineto leaves its odd operand to the next operator",
     Move00().N(10).N(20).N(30).Op(5).N(40).Op(5).Op(14).fBytes, " 0,0 10,20 40,60", "",
     {"Expected no more Stack items 1"}},
    {"hlineto alternates", Move00().N(10).N(20).N(-10).Op(6).Op(14).fBytes, " 0,0 10,0 10,20 0,20", "", {}},
    {"vlineto alternates", Move00().N(10).N(20).Op(7).Op(14).fBytes, " 0,0 0,10 20,10", "", {}},
    {"a line back to the start is dropped", Move00().N(10).N(0).N(0).N(10).N(-10).N(-10).Op(5).Op(14).fBytes,
     " 0,0 10,0 10,10", "", {}},
    {"every moveto starts a contour", B().N(5).Op(22).N(5).Op(4).Op(14).fBytes, " 5,0 | 5,5", "", {}},
    {"hintmask after five stems skips one byte",
     B().N(0).N(10).N(20).N(10).N(40).N(10).Op(18).N(0).N(10).N(20).N(10).Op(19).Raw({0xFF}).N(1).N(2).Op(21).Op(14).fBytes,
     " 1,2", "", {}},
    {"hintmask after nine stems skips two bytes",
     [] {
       // 18 operands are nine stems, so the mask needs nine bits and takes two bytes. If only one
       // were skipped, the second 0xFF (255) would be read as the start of a 16.16 number and
       // swallow the four bytes after it.
       B b;
       for (int i = 0; i < 18; ++i) b.N(i % 2 ? 5 : 10);
       return b.Op(1).Op(19).Raw({0xFF, 0xFF}).N(1).N(2).Op(21).Op(14).fBytes;
     }(),
     " 1,2", "", {}},
    {"put and get", B().N(7).N(3).Op(1220).N(3).Op(1221).N(0).Op(21).Op(14).fBytes, " 7,0", "", {}},
    {"put at index 40", B().N(7).N(40).Op(1220).fBytes, "", "Transient array index 40 outside 0 to 31", {}},
    {"get at index 40", B().N(40).Op(1221).fBytes, "", "Transient array index 40 outside 0 to 31", {}},
    {"abs", B().N(-7).Op(1209).N(0).Op(21).Op(14).fBytes, " 7,0", "", {}},
    {"add", B().N(1).N(2).Op(1210).fBytes, "", "Arithmetic Operators not implemented yet!", {}},
    {"roll", B().N(1).N(2).Op(1230).fBytes, "", "Arithmetic Operators not implemented yet!", {}},
    {"ifelse", B().N(1).N(2).N(3).N(4).Op(1222).fBytes, "", "Conditional Operators not implemented yet!", {}},
    {"a 49th operand",
     [] {
       // No operator follows, because pushing the 49th operand must raise by itself.
       B b;
       for (int i = 0; i < 49; ++i) b.N(1);
       return b.fBytes;
     }(),
     "", "Stack overflow", {}},
    {"48 operands", [] {
       // The limit itself is allowed: 48 ones are 24 lines of 1,1 each. No moveto comes first, and
       // the expected contour begins at the end of the first line, 1,1, with no point at 0,0.
       B b;
       for (int i = 0; i < 48; ++i) b.N(1);
       return b.Op(5).Op(14).fBytes;
     }(), " 1,1 2,2 3,3 4,4 5,5 6,6 7,7 8,8 9,9 10,10 11,11 12,12 13,13 14,14 15,15 16,16 17,17 18,18 19,19 20,20 21,21 22,22 23,23 24,24", "", {}},
    {"an unknown escaped operator", B().N(1).Raw({12, 40}).fBytes, "", "Wrong Type 2 Operator bytes 12 40", {}},
    {"endchar with two operands", B().N(1).N(2).Op(14).fBytes, "", "Expected empty stack but still 2 items left", {}},
    {"operands left after a curve", Move00().N(1).N(1).N(1).N(1).N(1).N(1).N(9).Op(8).Op(14).fBytes, "",
     "Expected empty stack but still 1 items left", {"Expected empty stack but still 1 items left"}},
    {"a return outside a subroutine", Move00().Op(11).fBytes, " 0,0", "", {"Subroutine stack misses return operand."}},
    {"a hintmask cut short", B().N(0).N(10).Op(1).Op(19).fBytes, "", "CFF data ends inside an operand or operator", {}},
    {"a number cut short", B().Raw({28, 1}).fBytes, "", "CFF data ends inside an operand or operator", {}},
    {"callsubr without local subroutines", B().N(0).Op(10).fBytes, "", "List index out of bounds (0)", {}},
};

class CharstringRead : public testing::TestWithParam<TReadCase> {};

TEST_P(CharstringRead, FollowsTheOperatorRules) {
  const TReadCase& c = GetParam();
  const TDecoded d = Decode(c.fCharString);
  EXPECT_EQ(d.fError, c.fError);
  if (std::string(c.fError).empty()) {
    EXPECT_EQ(Points(d.fGlyph), c.fPoints);
  }
  EXPECT_EQ(d.fWarnings, c.fWarnings);
}

// gtest accepts only letters, digits and underscores in these names, so "a 49th operand" becomes
// a_49th_operand. The names must still differ after the replacement. The cast is needed because
// isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, CharstringRead, testing::ValuesIn(kReadCases), [](const auto& aInfo) {
  std::string name = aInfo.param.fWhat;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// The glyphs read on all cores come out as read one by one: the same
// outline, the same warnings kept with each glyph (and passed on as they
// are), a broken glyph marked. The font repeats the cases above over runs of
// glyphs on several threads.
TEST(CharstringParallelRead, EveryGlyphComesOutAsReadAlone) {
  TSmallCFF cff;
  cff.fCharStrings.clear();
  // Going round the rows puts failing, warning and clean glyphs next to each other, so state
  // carried over from one glyph to the next would show up as a difference.
  for (int g = 0; g < 700; ++g) cff.fCharStrings.push_back(kReadCases[g % std::size(kReadCases)].fCharString);
  const TBytes bytes = cff.Build();
  TTableCFF table(TTag('C', 'F', 'F', ' '));
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  table.LoadFromStream(stream);
  ASSERT_EQ(table.GetGlyphCount(), 700);
  // The callback writes to wherever heard points, and the loop below redirects it for each step.
  // It is still null during ReadGlyphOutlines, so that call must keep its warnings in the results
  // and not send them to the callback.
  std::vector<std::string>* heard = nullptr;
  table.CFFFont().fOnWarning = [&](const std::string& aText) { heard->push_back(aText); };

  std::vector<std::unique_ptr<TOutlineElements>> outlines;
  std::vector<TOutlineElements*> targets;
  // The raw pointers stay valid while outlines grows, since the vector moves the unique_ptrs and
  // not the outlines they own.
  for (int g = 0; g < 700; ++g) targets.push_back(outlines.emplace_back(std::make_unique<TOutlineElements>(nullptr)).get());
  const std::vector<TTableCFF::TGlyphRead> reads = table.ReadGlyphOutlines(nullptr, targets);
  ASSERT_EQ(reads.size(), 700u);
  for (int g = 0; g < 700; ++g) {
    SCOPED_TRACE(g);
    std::vector<std::string> alone;
    heard = &alone;
    TOutlineElements outline(nullptr);
    const std::string error = ExceptionMessage([&] { table.GetGlyphOutlines(g, nullptr, outline); });
    // A parallel read reports only that a glyph failed, so the error text of the single read is
    // reduced to whether there was one. The points below are compared for failed glyphs as well.
    EXPECT_EQ(reads[g].Failed, !error.empty());
    EXPECT_EQ(reads[g].Warnings, alone);
    EXPECT_EQ(Points(OutlineToPeerGlyph(0, "-", *targets[g])), Points(OutlineToPeerGlyph(0, "-", outline)));
    std::vector<std::string> passed;
    heard = &passed;
    for (const std::string& w : reads[g].Warnings) table.PassOnWarning(w);
    EXPECT_EQ(passed, alone);
  }
}

// Subroutine k calls subroutine k + 1; the last one returns.
TSmallCFF SubroutineChain(int aSubroutines, bool aGlobal) {
  TSmallCFF cff;
  std::vector<TBytes>& subrs = aGlobal ? cff.fGlobalSubrs : cff.fLocalSubrs;
  // 29 is callgsubr and 10 is callsubr.
  const int call = aGlobal ? 29 : 10;
  // The operand is the index less a bias, which is 107 for fewer than 1240 subroutines. Subroutine
  // 0 therefore calls number 1 with -106.
  for (int k = 0; k + 1 < aSubroutines; ++k) subrs.push_back(B().N(k + 1 - 107).Op(call).Op(11).fBytes);
  subrs.push_back(B().N(3).Op(22).Op(11).fBytes);
  // -107 selects subroutine 0, so a chain of n subroutines nests exactly n calls. The only drawing
  // is the 3 hmoveto in the last one, which shows that the whole chain was followed.
  cff.fCharStrings = {B().N(-107).Op(call).Op(14).fBytes};
  return cff;
}

TEST(CharstringSubroutines, TenNestedCallsWorkAndAnEleventhStopsTheGlyph) {
  for (const bool global : {false, true}) {
    SCOPED_TRACE(global ? "global" : "local");
    const TDecoded ten = Decode(SubroutineChain(10, global));
    EXPECT_EQ(ten.fError, "");
    EXPECT_EQ(Points(ten.fGlyph), " 3,0");
    EXPECT_EQ(Decode(SubroutineChain(11, global)).fError,
              global ? "Subroutine stack limit exceeded 10" : "Subroutine stack limit exceeedd 10");
  }
}

TEST(CharstringSubroutines, AnIndexOutsideTheSubroutinesIsARangeError) {
  // Two subroutines are reached by the operands -107 and -106. The operand 5 asks for 5 + 107 =
  // 112, and the message names that index with the bias already added.
  TSmallCFF cff = SubroutineChain(2, false);
  cff.fCharStrings = {B().N(5).Op(10).fBytes};
  EXPECT_EQ(Decode(cff).fError, "List index out of bounds (112)");
}

TEST(CharstringSubroutines, CallsThatFanOutStopAtTheOperationBudget) {
  // Each subroutine calls the next eight times: 8^9 calls unless bounded.
  TSmallCFF cff;
  // The depth is kept at ten, subroutines 0 to 9, so the nesting limit does not stop the glyph
  // first. Without a budget the last one would be called 8^9 = 134217728 times.
  for (int k = 0; k < 9; ++k) {
    B b;
    for (int i = 0; i < 8; ++i) b.N(k + 1 - 107).Op(29);
    cff.fGlobalSubrs.push_back(b.Op(11).fBytes);
  }
  cff.fGlobalSubrs.push_back(B().Op(11).fBytes);
  cff.fCharStrings = {B().N(-107).Op(29).Op(14).fBytes};
  EXPECT_EQ(Decode(cff).fError, "Charstring exceeds 100000 operands and operators");
}

TEST(CharstringComposite, EndcharWithFourOperandsPlacesTheAccentOverTheBase) {
  TSmallCFF cff;
  // Five operands: the width 500, the accent's offset 30,-20, then the character codes of base and
  // accent. The fifth, 194, is put in by the next line.
  cff.fCharStrings = {B().N(500).N(30).N(-20).N(97).Op(14).fBytes};
  // Inserted in front of the final endchar byte. 194 lies above 107, the highest value of the one
  // byte form, and is written here in the two byte form: (247 - 247) * 256 + 86 + 108 = 194.
  cff.fCharStrings[0].insert(cff.fCharStrings[0].end() - 1, {247, 86});  // 194, the acute accent
  // The lookup turns a character code into a glyph index, with -1 for a code that has no glyph.
  // Either part missing leaves nothing to compose, as the last check shows for the accent.
  const auto lookup = [](int32_t aCode) { return aCode == 97 ? 3 : aCode == 194 ? 7 : -1; };
  const TDecoded d = Decode(cff, lookup);
  EXPECT_EQ(d.fError, "");
  EXPECT_EQ(d.fGlyph.fComponents, (std::vector<std::string>{"3 0.000000 0.000000", "7 30.000000 -20.000000"}));
  EXPECT_EQ(Decode(cff, [](int32_t aCode) { return aCode == 97 ? 3 : -1; }).fError,
            "CFF - Can't create composite for encodings 194 and 97.");
}

// Every curve and flex operator, drawn by fontTools from the same bytes.
TEST(CharstringCurves, EveryCurveOperatorDrawsAsFontToolsDraws) {
  // flex1 (1237) comes twice because its last operand follows the longer direction: the first sums
  // to 110,2 and ends with a horizontal step, the second to 2,110 and ends with a vertical one.
  // The last charstring has no curve but 16.16 numbers: 2.5 for the start and -0.75 for the line,
  // which ends at 10,1.75.
  const std::vector<TBytes> charStrings = {
      Move00().N(10).N(20).N(30).N(40).N(50).N(60).N(1).N(2).N(3).N(4).N(5).N(6).Op(8).Op(14).fBytes,
      Move00().N(5).N(10).N(20).N(30).N(40).N(1).N(2).N(3).N(4).Op(26).Op(14).fBytes,
      Move00().N(5).N(10).N(20).N(30).N(40).N(1).N(2).N(3).N(4).Op(27).Op(14).fBytes,
      Move00().N(10).N(20).N(30).N(40).N(1).N(2).N(3).N(4).N(7).Op(30).Op(14).fBytes,
      Move00().N(10).N(20).N(30).N(40).N(1).N(2).N(3).N(4).N(7).Op(31).Op(14).fBytes,
      Move00().N(10).N(20).N(30).N(40).N(1).N(2).N(3).N(4).Op(31).Op(14).fBytes,
      Move00().N(10).N(20).N(30).N(40).N(50).N(60).N(7).N(8).Op(24).Op(14).fBytes,
      Move00().N(7).N(8).N(9).N(1).N(10).N(20).N(30).N(40).N(50).N(60).Op(25).Op(14).fBytes,
      Move00().N(10).N(1).N(20).N(2).N(30).N(0).N(30).N(0).N(20).N(-2).N(10).N(-1).N(50).Op(1235).Op(14).fBytes,
      Move00().N(10).N(20).N(5).N(30).N(30).N(20).N(10).Op(1234).Op(14).fBytes,
      Move00().N(10).N(3).N(20).N(5).N(30).N(30).N(20).N(-4).N(10).Op(1236).Op(14).fBytes,
      Move00().N(10).N(3).N(20).N(5).N(30).N(0).N(30).N(-2).N(20).N(-4).N(10).Op(1237).Op(14).fBytes,
      Move00().N(3).N(10).N(5).N(20).N(0).N(30).N(-2).N(30).N(-4).N(20).N(10).Op(1237).Op(14).fBytes,
      B().N(0).Raw({255, 0, 2, 0x80, 0}).Op(21).N(10).Raw({255, 0xFF, 0xFF, 0x40, 0}).Op(5).Op(14).fBytes,
  };
  TScratch scratch("charstring_curves");
  const std::string file = scratch.fPath + "/charstrings.txt";
  {
    // The block destroys the output stream before the peer is started, so the peer does not open a
    // file that is still being written.
    std::ostringstream text;
    for (const TBytes& cs : charStrings) {
      text << "0 0 ";
      // High half of the byte first: 139 becomes "8b".
      for (uint8_t b : cs) text << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
      text << '\n';
    }
    TFileStream out(file, TFileMode::fmCreate);
    out.WriteBuffer(text.str().data(), text.str().size());
  }
  const std::vector<TPeerGlyph> peer = ParsePeerOutlines(RunCFFPeer({"charstrings", file}));
  // Fatal, because the loop indexes peer by the position of the charstring.
  ASSERT_EQ(peer.size(), charStrings.size());
  for (size_t i = 0; i < charStrings.size(); ++i) {
    const TDecoded d = Decode(charStrings[i]);
    EXPECT_EQ(d.fError, "") << i;
    EXPECT_EQ(ComparePeerGlyphs(d.fGlyph, peer[i]), "") << i << ":" << Points(d.fGlyph) << " /" << Points(peer[i]);
  }
}

// --- writing

std::unique_ptr<TOutlineElements> Outline(const std::vector<std::vector<std::tuple<double, double, bool>>>& aContours) {
  auto outline = std::make_unique<TOutlineElements>(nullptr);
  for (const auto& contour : aContours) {
    // Each inner list becomes one cubic path. Its flag marks on-curve points, so a curve is two
    // false points followed by a true one.
    TContour& c = outline->AddPath(TBezierCurve::bcCubicCFF)->Contour();
    for (const auto& [x, y, on] : contour) c.AddNewCoordinatePoint({x, y}, on);
  }
  return outline;
}

// A width equal to aDefault is left out of the charstring; another one is stored as its difference
// from aNominal. With both at 0, a width of 0 writes nothing.
TBytes Write(const TOutlineElements* aOutline, double aWidth, int32_t aDefault = 0, int32_t aNominal = 0) {
  TCFFFont font;
  TCFFFontEntry& entry = font.AddEntry();
  entry.fDefaultWidthX = aDefault;
  entry.fNominalWidthX = aNominal;
  TMemoryStream out;
  TCFFCharString(&font, aOutline, aWidth, &entry).SaveToStream(out);
  return out.Bytes();
}

TEST(CharstringWrite, ASquareIsOneMoveAndOneJoinedLineRun) {
  // The width bytes 248 36 are (248 - 247) * 256 + 36 + 108 = 400. One byte numbers are the value
  // plus 139, so 239 is 100 and 39 is -100. The fourth side is not written, because a contour
  // closes by itself.
  const auto square = Outline({{{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}});
  // 500 - 100 (nominal), vmoveto 0, hlineto 100 100 -100, endchar.
  EXPECT_EQ(Write(square.get(), 500, 0, 100), (TBytes{248, 36, 139, 4, 239, 239, 39, 6, 14}));
  // The width equals the default, so the same outline loses just its two width bytes.
  EXPECT_EQ(Write(square.get(), 500, 500, 100), (TBytes{139, 4, 239, 239, 39, 6, 14}));
}

TEST(CharstringWrite, EmptyGlyphsAreEndcharWithTheirWidth) {
  EXPECT_EQ(Write(nullptr, 0), TBytes{14});
  // 250 is stored as 247 142, since 142 + 108 = 250.
  EXPECT_EQ(Write(nullptr, 250), (TBytes{247, 142, 14}));
}

TEST(CharstringWrite, CurveRunsJoinUpToFortyEightOperands) {
  std::vector<std::tuple<double, double, bool>> contour{{0, 0, true}};
  for (int i = 0; i < 9; ++i) {
    const double x = 30.0 * i;
    // The deltas of each curve are 10,10 then 10,0 then 10,-10. All fit one byte, so the byte
    // count below is also the operand count. Nine curves need 54 operands, six more than the stack
    // holds, and the ninth gets an operator of its own.
    contour.insert(contour.end(), {{x + 10, 10, false}, {x + 20, 10, false}, {x + 30, 0, true}});
  }
  const auto outline = Outline({contour});
  const TBytes bytes = Write(outline.get(), 0);
  // vmoveto 0, then 48 operands and rrcurveto, 6 operands and rrcurveto, endchar.
  ASSERT_EQ(bytes.size(), 2 + 48 + 1 + 6 + 1 + 1u);
  EXPECT_EQ(bytes[1], 4);
  EXPECT_EQ(bytes[2 + 48], 8);
  EXPECT_EQ(bytes[2 + 48 + 1 + 6], 8);
  EXPECT_EQ(bytes.back(), 14);
  EXPECT_EQ(Points(Decode(bytes).fGlyph), Points(OutlineToPeerGlyph(0, "-", *outline)));
}

TEST(CharstringWrite, DeltasOutsideSixteenBitsAreRefused) {
  // The limit applies to the delta between points, here 40000 along x, above the 32767 that a 16
  // bit operand can hold.
  const auto far = Outline({{{0, 0, true}, {40000, 0, true}}});
  EXPECT_EQ(ExceptionMessage([&] { Write(far.get(), 0); }), "Can't store this value 40000");
  // Both ends of the 16 bit range must still be accepted and read back unchanged.
  const auto near = Outline({{{0, 0, true}, {32767, -32768, true}}});
  EXPECT_EQ(Points(Decode(Write(near.get(), 0)).fGlyph), " 0,0 32767,-32768");
}

TEST(CharstringWrite, OperatorBracketsMustPair) {
  TCFFFont font;
  TCFFFontEntry& entry = font.AddEntry();
  // No outline is needed, as the brackets are called directly. An end without a begin raises, and
  // so does a second begin before the first has ended.
  TCFFCharString writer(&font, nullptr, 0, &entry);
  EXPECT_EQ(ExceptionMessage([&] { writer.EndSaveOperator(); }), "EndSaveOperator not expected!");
  EXPECT_EQ(ExceptionMessage([&] {
              writer.BeginSaveOperator(TType2Operator::tt2hlineto, 1);
              writer.BeginSaveOperator(TType2Operator::tt2hlineto, 1);
            }),
            "BeginSaveOperator not expected!");
}

}  // namespace
}  // namespace vf::test
