// The CFF structures: damaged tables refused with clear errors (and a sweep of
// truncations and corruptions of a real table), the DICT and INDEX number
// forms, and a written font read back by fontTools and by our reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "cfftestdata.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/outlineelements.h"
#include "sfnt/cffdict.h"
#include "sfnt/cfffont.h"
#include "sfnt/cfftable.h"
#include "support/fixtures.h"
#include "support/glyfdata.h"
#include "support/mutation.h"
#include "support/peers.h"

namespace vf::test {
namespace {

using B = TCharstringBuilder;

// Where TSmallCFF puts the five-byte operands of its Top DICT.
constexpr size_t kTopDictAt = 4 + 12 + 11;
// The values follow the order in which TSmallCFF::Build emits the operands, and PatchTop computes
// byte positions from them, so the two must change together.
enum class TTopOperand { toCharStrings, toPrivateSize, toPrivateOffset };

// Overwrites the four value bytes of one operand, big-endian, leaving its prefix byte 29 alone.
// aOwnTopDict is the length of fTopDict, which Build puts first. An operand plus its operator
// takes 6 bytes, but the Private size and offset share one operator, hence the 1 taken off for the
// offset. With an empty fTopDict the values start at 1, 7 and 12 within the Top DICT.
void PatchTop(TBytes& aBytes, size_t aOwnTopDict, TTopOperand aWhich, uint32_t aValue) {
  const size_t at = kTopDictAt + aOwnTopDict + 1 + 6 * static_cast<size_t>(aWhich) - (aWhich == TTopOperand::toPrivateOffset);
  for (int i = 0; i < 4; ++i) aBytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(aValue >> (24 - 8 * i));
}

// fBytes is a function, so each table is built when its test runs and not during static
// initialization. fError must equal the whole exception text.
struct TBadCase {
  const char* fWhat;
  std::function<TBytes()> fBytes;
  const char* fError;
};

TBytes With(const std::function<void(TSmallCFF&)>& aChange) {
  TSmallCFF cff;
  aChange(cff);
  return cff.Build();
}

// Gives aCount operands of value 1 followed by the operator. Operators from 1200 up become two
// bytes, so Operands(1, 1209) ends in 12 9.
TBytes Operands(int aCount, int aOperator) {
  B b;
  for (int i = 0; i < aCount; ++i) b.N(1);
  return b.Op(aOperator).fBytes;
}

const TBadCase kBadCases[] = {
    {"major version 2", [] { return With([](TSmallCFF& c) { c.fMajor = 2; }); }, "Invalid CFF header"},
    {"header size 3", [] {
       TBytes b = TSmallCFF().Build();
       // Byte 2 of the header holds the header size, which Build sets to 4.
       b[2] = 3;
       return b;
     }, "Invalid CFF header"},
    {"no header", [] { return TBytes{1, 0}; }, "Invalid CFF header"},
    {"49 Top DICT operands", [] { return With([](TSmallCFF& c) { c.fTopDict = Operands(49, 0); }); }, "Stack overflow"},
    {"Top DICT 12 9", [] { return With([](TSmallCFF& c) { c.fTopDict = Operands(1, 1209); }); }, "Wrong DICT bytes 12 9"},
    {"FDSelect without ROS", [] { return With([](TSmallCFF& c) { c.fTopDict = Operands(1, 1237); }); },
     "CFF font not marked containing CID data, yet an FDSelect operator exists"},
    {"unknown FDSelect format", [] {
       // The three zeros and 1230 mark the font as CID-keyed, so FDSelect is accepted as an
       // operator. Its offset 2 points into the header, where the byte 4 is then taken for the
       // FDSelect format.
       return With([](TSmallCFF& c) { c.fTopDict = B().N(0).N(0).N(0).Op(1230).N(2).Op(1237).fBytes; });
     }, "Unsupported FDSelect format!"},
    {"Private DICT 12 16", [] { return With([](TSmallCFF& c) { c.fPrivate = Operands(1, 1216); }); },
     "Wrong DICT bytes 12 16"},
    {"Private DICT byte 0", [] { return With([](TSmallCFF& c) { c.fPrivate = Operands(1, 0); }); }, "Wrong DICT byte 0"},
    {"Private DICT operator without operands", [] { return With([](TSmallCFF& c) { c.fPrivate = B().Op(20).fBytes; }); },
     "Stack underflow"},
    {"Subrs past the end", [] { return With([](TSmallCFF& c) { c.fPrivate = B().N(30000).Op(19).fBytes; }); },
     "CFF Subrs offset points past the data"},
    {"CharStrings past the end", [] {
       TBytes b = TSmallCFF().Build();
       PatchTop(b, 0, TTopOperand::toCharStrings, 100000);
       return b;
     }, "CFF CharStrings offset points past the data"},
    {"Private DICT past the end", [] {
       TBytes b = TSmallCFF().Build();
       PatchTop(b, 0, TTopOperand::toPrivateOffset, 100000);
       return b;
     }, "CFF Private DICT lies outside the data"},
    {"Private DICT longer than the data", [] {
       TBytes b = TSmallCFF().Build();
       // Only the length is changed here. The offset stays valid, so this covers the sum of offset
       // and length and not the offset alone.
       PatchTop(b, 0, TTopOperand::toPrivateSize, 100000);
       return b;
     }, "CFF Private DICT lies outside the data"},
    {"INDEX offset past the data", [] {
       TBytes b = TSmallCFF().Build();
       // The Name INDEX starts at byte 4 with a two-byte count, the offset size and two four-byte
       // offsets. Byte 14 is the low byte of the second offset, which goes from 2 to 112. The
       // error counts offsets from zero, so it names offset 1.
       b[4 + 3 + 7] = 0x70;  // the Name INDEX's last offset
       return b;
     }, "CFF INDEX offset 1 points past the data"},
    {"INDEX offset size 5", [] {
       TBytes b = TSmallCFF().Build();
       b[4 + 2] = 5;
       return b;
     }, "CFF INDEX with offset size 5"},
    {"INDEX cut after its count", [] {
       TBytes b = TSmallCFF().Build();
       // Keeps the four header bytes and the two count bytes. The count still says one item, so an
       // offset size has to follow.
       b.resize(6);
       return b;
     }, "CFF INDEX truncated"},
    {"INDEX cut in its offsets", [] {
       TBytes b = TSmallCFF().Build();
       // Keeps the count, the offset size and three bytes of the first four-byte offset.
       b.resize(10);
       return b;
     }, "CFF INDEX offsets truncated"},
    {"DICT cut inside an operand", [] {
       // Byte 28 announces a two-byte integer, but one byte follows. The Private DICT is the last
       // thing Build writes here, so the data ends there too.
       return With([](TSmallCFF& c) { c.fPrivate = TBytes{28, 1}; });
     }, "CFF data ends inside an operand or operator"},
};

class CFFBadInput : public testing::TestWithParam<TBadCase> {};

// A good font is loaded first, so the final count of 0 shows that a failed load also drops the
// entry held before it and does not leave stale data behind.
TEST_P(CFFBadInput, IsRefusedWithAClearErrorAndLeavesNoFont) {
  TCFFFont font;
  LoadCFF(font, TSmallCFF().Build());
  ASSERT_EQ(font.Count(), 1);
  EXPECT_EQ(ExceptionMessage([&] { LoadCFF(font, GetParam().fBytes()); }), GetParam().fError);
  EXPECT_EQ(font.Count(), 0);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// two descriptions must not differ in punctuation alone. "Top DICT 12 9" becomes "Top_DICT_12_9".
INSTANTIATE_TEST_SUITE_P(Cases, CFFBadInput, testing::ValuesIn(kBadCases), [](const auto& aInfo) {
  std::string name = aInfo.param.fWhat;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(CFFFontSet, OnlyTheFirstFontIsReadAndNamesMustMatchTopDicts) {
  TSmallCFF two;
  two.fNames = two.fTopDicts = 2;
  // Three glyphs that consist of the endchar operator alone. Both Top DICTs point at this one
  // CharStrings INDEX.
  two.fCharStrings = {TBytes{14}, TBytes{14}, TBytes{14}};
  TCFFFont font;
  LoadCFF(font, two.Build());
  ASSERT_EQ(font.Count(), 1);
  EXPECT_EQ(font.GetItem(0).fFontName, "T");
  EXPECT_EQ(font.GetItem(0).GetGlyphCount(), 3);
  // Two names now stand against one Top DICT, which is refused before any font is taken.
  two.fTopDicts = 1;
  EXPECT_EQ(ExceptionMessage([&] { LoadCFF(font, two.Build()); }),
            "Invalid CFF data, name index count does not match top dictionary count");
}

TEST(CFFFontDicts, ReadTheirPrivateDictsAndSubroutines) {
  TSmallCFF cff;
  cff.fFontDicts = 3;
  // The subroutine is "7 hmoveto return". A charstring calls it with -107, because Type 2 adds a
  // bias of 107 to the number when there are fewer than 1240 subroutines, giving index 0.
  cff.fLocalSubrs = {B().N(7).Op(22).Op(11).fBytes};
  cff.fCharStrings = {B().N(-107).Op(10).Op(14).fBytes};
  TCFFFont font;
  LoadCFF(font, cff.Build());
  TCFFFontEntry& entry = font.GetItem(0);
  ASSERT_TRUE(entry.fIsCID);
  ASSERT_EQ(entry.fFDArray->GetCount(), 3);
  EXPECT_EQ(entry.fFDArray->GetItem(2).fSubr->GetCount(), 1);
  EXPECT_EQ(entry.fCharSet->Count(), 0);
  TOutlineElements outline(nullptr);
  entry.GetGlyphOutline(0, nullptr, outline);
  // The contour is one on-curve point at (7, 0), which can only come from the subroutine, as the
  // charstring itself moves nowhere.
  EXPECT_EQ(OutlineToPeerGlyph(0, "", outline).fContours, (std::vector<std::vector<double>>{{7, 0, 1}}));
}

// FDSelect refers to Font DICTs by position. If the empty one were skipped, the third would slide
// to index 1 and glyph 1 would look up the wrong entry or none.
TEST(CFFFontDicts, AnEmptyFontDictKeepsAnEmptyPrivateDictInItsPlace) {
  TSmallCFF cff;
  cff.fFontDicts = 3;
  cff.fEmptyFontDict = 1;
  cff.fFontDictOfGlyph = {0, 2};  // glyph 1 uses the Font DICT after the empty one
  cff.fLocalSubrs = {B().N(7).Op(22).Op(11).fBytes};
  cff.fCharStrings = {B().N(-107).Op(10).Op(14).fBytes, B().N(-107).Op(10).Op(14).fBytes};
  TCFFFont font;
  LoadCFF(font, cff.Build());
  TCFFFontEntry& entry = font.GetItem(0);
  ASSERT_EQ(entry.fFDArray->GetCount(), 3);
  EXPECT_EQ(entry.fFDArray->GetItem(1).fSubr->GetCount(), 0);
  EXPECT_EQ(entry.fFDArray->GetItem(2).fSubr->GetCount(), 1);
  TOutlineElements outline(nullptr);
  entry.GetGlyphOutline(1, nullptr, outline);
  EXPECT_EQ(OutlineToPeerGlyph(1, "", outline).fContours, (std::vector<std::vector<double>>{{7, 0, 1}}));
}

// The subroutines hold 2000 times 100 bytes, about 200 KB, and every Font DICT leads to the same
// copy. Reading it for each of 2000 Font DICTs would take about 400 MB from a small table, so the
// load has to stop by the total it reads.
TEST(CFFFontDicts, ManyPointingAtOneLargeSubrsIndexAreRefused) {
  TSmallCFF cff;
  cff.fLocalSubrs.assign(2000, TBytes(100, 139));
  cff.fFontDicts = 2000;
  const TBytes bytes = cff.Build();
  TCFFFont font;
  EXPECT_EQ(ExceptionMessage([&] { LoadCFF(font, bytes); }), "CFF structures refer to more data than the table holds");
  // Twenty Font DICTs refer to about 4 MB in a table of little more than 200 KB and still load, so
  // the limit must leave room for ordinary sharing.
  cff.fFontDicts = 20;
  LoadCFF(font, cff.Build());
  EXPECT_EQ(font.GetItem(0).fFDArray->GetCount(), 20);
}

// Unlike 12 16 in kBadCases, this operator does not end the load. The two widths after it show
// that its operand is not mistaken for one of theirs.
TEST(CFFPrivateDict, TwelveFifteenIsAWarningAndReadingGoesOn) {
  TSmallCFF cff;
  cff.fPrivate = B().N(1).Op(1215).N(300).Op(20).N(-200).Op(21).fBytes;
  TCFFFont font;
  std::vector<std::string> warnings;
  font.fOnWarning = [&](const std::string& aText) { warnings.push_back(aText); };
  LoadCFF(font, cff.Build());
  EXPECT_EQ(warnings, std::vector<std::string>{"Invalid DICT bytes 12 15"});
  EXPECT_EQ(font.GetItem(0).fDefaultWidthX, 300);
  EXPECT_EQ(font.GetItem(0).fNominalWidthX, -200);
}

// With 2048 units per em the stored 0.001 becomes 0.001 * 2048 = 2.048, and with 1000 it becomes
// 1. A font without the operator gets the identity matrix.
TEST(CFFTopDict, FontMatrixIsScaledByTheUnitsPerEm) {
  for (const auto& [unitsPerEm, scale] : {std::pair{2048, 2.048}, std::pair{1000, 1.0}}) {
    TSmallCFF cff;
    TBytes& top = cff.fTopDict;
    for (const double v : {0.001, 0.0, 0.0, 0.001, 0.0, 0.0}) {
      TMemoryStream s;
      WriteCFFDictReal(s, v);
      const TBytes bytes = s.Bytes();
      top.insert(top.end(), bytes.begin(), bytes.end());
    }
    // The six operands come before their operator, 12 7, as everywhere in a DICT.
    top.insert(top.end(), {12, 7});
    TCFFFont font;
    font.fUnitsPerEm = unitsPerEm;
    LoadCFF(font, cff.Build());
    EXPECT_TRUE(SameCM(font.GetItem(0).Matrix2, TCM{scale, 0, 0, 0, scale, 0, 0, 0, 1})) << unitsPerEm;
  }
  TCFFFont plain;
  LoadCFF(plain, TSmallCFF().Build());
  EXPECT_EQ(plain.GetItem(0).Matrix2, kIdentityCM);
}

// The values sit on both sides of each limit: one byte up to 107 either way, two up to 1131, three
// for the rest of the 16-bit range and five beyond it.
TEST(CFFNumbers, DictIntegersTakeTheirShortestForm) {
  for (const auto& [value, size] : std::vector<std::pair<int64_t, size_t>>{
           {0, 1}, {107, 1}, {-107, 1}, {108, 2}, {1131, 2}, {-1131, 2}, {1132, 3}, {-32768, 3}, {32768, 5}, {-40000, 5}}) {
    TMemoryStream s;
    WriteCFFDictInteger(s, value);
    EXPECT_EQ(static_cast<size_t>(s.Size()), size) << value;
    TCFFBytes bytes(s);
    // ReadCFFOperand expects the first byte to be taken from the stream already and passed in,
    // since that byte decides how many more follow.
    const uint8_t b0 = bytes.Next();
    EXPECT_EQ(ReadCFFOperand(bytes, b0, true), static_cast<double>(value));
  }
}

// Values are written with six significant digits, so 12345678 comes back as 12345700. The result
// is therefore compared with the text and not with the value. As an example, -2.25 takes the
// nibbles e 2 a 2 5 f, or the bytes E2 A2 5F.
TEST(CFFNumbers, RealsAreWrittenAsNibblesOfTheirShortText) {
  for (const auto& [value, text] : std::vector<std::pair<double, std::string>>{
           {1.0 / 2048, "0.000488281"}, {-2.25, "-2.25"}, {1e-10, "1e-10"}, {0.039625, "0.039625"}, {12345678, "1.23457e+07"}}) {
    TMemoryStream s;
    WriteCFFDictReal(s, value);
    TCFFBytes bytes(s);
    ASSERT_EQ(bytes.Next(), 30);
    EXPECT_DOUBLE_EQ(ParseCFFReal(bytes), std::stod(text)) << text;
    // The closing f nibble, and a second f where the count would be odd, must be consumed as well,
    // or the next operand would start in the wrong place.
    EXPECT_TRUE(bytes.AtEnd()) << text;
  }
  TMemoryStream bad;
  // Nibble a is the decimal point and f ends the number. Text that is no number reads as 0 and
  // throws nothing.
  for (uint8_t b : {0xAA, 0xAF}) WriteByte(bad, b);  // "..."
  TCFFBytes bytes(bad);
  EXPECT_EQ(ParseCFFReal(bytes), 0);
}

// The expected sizes agree with counting the offset array along with the items. For 250 bytes in 3
// items, four one-byte offsets make 254, which fits one byte; for 253 they make 257, which does
// not, although the end offset alone would be 254.
TEST(CFFIndex, OffsetSizeFollowsTheTotalItemSize) {
  EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(250, 3), 1);
  EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(253, 3), 2);
  EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(65000, 200), 2);
  EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(65500, 200), 3);
  EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(16777000, 100), 4);
}

TEST(CFFTable, OnlyTheCFFTagMakesATable) {
  EXPECT_EQ(ExceptionMessage([] { TTableCFF table(TTag('g', 'l', 'y', 'f')); }),
            "Creating Fonttable TTableCFF with tag glyf");
  // A table that has loaded nothing answers queries with an empty name and a count of 0 and does
  // not throw.
  TTableCFF table(TTag('C', 'F', 'F', ' '));
  EXPECT_EQ(table.GetGlyphName(0), "");
  EXPECT_EQ(table.GetGlyphCount(), 0);
}

// Reading every truncation and seeded corruption of a real table, and every
// glyph of what still reads, ends in a result or an exception.
TEST(CFFMalformed, TruncatedAndCorruptedTablesNeverCrash) {
  const std::string path = SystemFont("opentype/cantarell/Cantarell-Regular.otf");
  ASSERT_FALSE(path.empty());
  const TBytes bytes = ReadCFFTable(path);
  int glyphsRead = 0;
  const int read = ReadMutations(bytes, 28, [&](const TBytes& aBytes) {
    TTableCFF table(TTag('C', 'F', 'F', ' '));
    TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    table.LoadFromStream(stream);
    for (int32_t g = 0; g < table.GetGlyphCount(); ++g) {
      TOutlineElements outline(nullptr);
      // A glyph that throws is caught here so that the remaining glyphs of the same table are
      // still tried. An exception from LoadFromStream leaves the callback instead.
      try {
        table.GetGlyphOutlines(g, nullptr, outline);
        ++glyphsRead;
      } catch (const std::exception&) {
      }
    }
  });
  EXPECT_GT(read, 0);
  // Without this the test could pass with the glyph loop never having decoded anything.
  EXPECT_GT(glyphsRead, 0);
}

// --- writing

// The glyphs of a real font, decoded by our reader, as the writer's source.
class TDecodedGlyphs : public ICFFGlyphSource {
public:
  // Copies everything out of a local font that is gone when the constructor returns. Widths come
  // from the horizontal metrics and not from the charstrings, which gives the writer's widths a
  // source independent of the CFF reader. aCount is capped at the font's glyph count.
  TDecodedGlyphs(const std::string& aPath, int32_t aCount) {
    TCFFFont font;
    LoadCFF(font, ReadCFFTable(aPath));
    TCFFFontEntry& entry = font.GetItem(0);
    const auto metrics = ReadHorizontalMetrics(aPath);
    for (int32_t g = 0; g < std::min(aCount, entry.GetGlyphCount()); ++g) {
      fNames.push_back(entry.fCharSet->GetGlyphName(g));
      fWidths.push_back(metrics.at(static_cast<size_t>(g)).AdvanceWidth);
      fOutlines.push_back(std::make_unique<TOutlineElements>(nullptr));
      entry.GetGlyphOutline(g, nullptr, *fOutlines.back());
    }
  }
  int32_t GlyphCount() const override { return static_cast<int32_t>(fNames.size()); }
  std::string GlyphName(int32_t aIndex) const override { return fNames.at(static_cast<size_t>(aIndex)); }
  double AdvanceWidth(int32_t aIndex) const override { return fWidths.at(static_cast<size_t>(aIndex)); }
  // The outline stays owned by this object, so the pointer is good only as long as the object
  // lives.
  const TOutlineElements* GlyphOutline(int32_t aIndex) const override {
    return fOutlines.at(static_cast<size_t>(aIndex)).get();
  }

  // The three vectors run in parallel, indexed by glyph.
  std::vector<std::string> fNames;
  std::vector<double> fWidths;
  std::vector<std::unique_ptr<TOutlineElements>> fOutlines;
};

TEST(CFFWrite, AWrittenFontReadsBackInFontToolsAndInOurReader) {
  const std::string path = SystemFont("opentype/cantarell/Cantarell-Regular.otf");
  ASSERT_FALSE(path.empty());
  // The count is far above the font's own, so all its glyphs are taken.
  const TDecodedGlyphs glyphs(path, 100000);
  TTableCFF table(TTag('C', 'F', 'F', ' '));
  TCFFFontEntry& entry = table.CFFFont().AddEntry();
  // The space and the parentheses do not survive writing: fontTools is expected to see
  // CantarellRegular. The space in the weight below goes the same way.
  entry.fFontName = "Cantarell (Regular)";
  entry.fVersion = "1.0";
  entry.fFamilyName = "Cantarell";
  entry.fWeight = "Bold Italic";
  entry.fItalicAngle = -11.5;
  entry.fUnderlinePosition = -120;
  entry.fDefaultWidthX = 600;
  entry.fNominalWidthX = 500;
  entry.Matrix2 = {0.001, 0, 0, 0, 0.001, 0, 0, 0, 1};
  // Only a pointer is stored, so the source must outlive SaveToStream, which pulls names, widths
  // and outlines from it.
  table.CFFFont().fGlyphSource = &glyphs;
  TMemoryStream out;
  table.SaveToStream(out);
  // Glyph names take the first strings; the Top DICT's non-standard ones follow.
  const TCFFStringIndex& strings = *table.CFFFont().fNonStdStrings;
  ASSERT_GT(strings.GetCount(), 3);
  EXPECT_EQ(strings.GetString(strings.GetCount() - 2), "Cantarell");
  EXPECT_EQ(strings.GetString(strings.GetCount() - 1), "BoldItalic");

  TScratch scratch("cff_write");
  out.SaveToFile(scratch.fPath + "/cff.bin");
  const std::string text = RunCFFPeer({"table", scratch.fPath + "/cff.bin"});
  EXPECT_NE(text.find("name CantarellRegular\n"), std::string::npos);
  EXPECT_NE(text.find("matrix 0.001 0 0 0.001 0 0\n"), std::string::npos);
  EXPECT_NE(text.find("private 600 500 -15 -15\n"), std::string::npos);
  EXPECT_NE(text.find("top Weight BoldItalic\ntop FamilyName Cantarell\ntop ItalicAngle -11.5\n"
                      "top UnderlinePosition -120\n"),
            std::string::npos);
  const std::vector<TPeerGlyph> peer = ParsePeerOutlines(text);
  // This has to stop the test on a difference, because the loop below indexes the source glyphs by
  // the peer's count.
  ASSERT_EQ(peer.size(), glyphs.fNames.size());
  TCFFFont back;
  LoadCFF(back, out.Bytes());
  int mismatches = 0;
  for (size_t g = 0; g < peer.size(); ++g) {
    const TPeerGlyph ours = OutlineToPeerGlyph(static_cast<int32_t>(g), glyphs.fNames[g], *glyphs.fOutlines[g]);
    EXPECT_EQ(peer[g].fName, glyphs.fNames[g]);
    EXPECT_EQ(peer[g].fWidth, std::to_string(static_cast<int>(glyphs.fWidths[g])));
    // The source outline goes through AsWritten first, since the written charstrings hold rounded
    // coordinates without repeated points.
    std::string diff = ComparePeerGlyphs(AsWritten(ours), peer[g]);
    TOutlineElements reread(nullptr);
    back.GetItem(0).GetGlyphOutline(static_cast<int32_t>(g), nullptr, reread);
    // Both sides now read the same written bytes, so no rounding is applied. The empty name does
    // no harm, as names are not compared there.
    if (diff.empty()) diff = ComparePeerGlyphs(OutlineToPeerGlyph(static_cast<int32_t>(g), "", reread), peer[g]);
    // Five differences are printed in full and the rest only counted, so a broad failure stays
    // readable.
    if (!diff.empty() && ++mismatches <= 5) ADD_FAILURE() << diff;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(back.GetItem(0).fCharSet->fGlyphNames, glyphs.fNames);
}

// More glyph names than 16-bit string ids can name: the font is written
// CID-keyed (Adobe-Identity-0, one Font DICT), glyph index = CID.
class TManyGlyphs : public ICFFGlyphSource {
public:
  // Keeps a reference to aGlyphs, which must outlive this object and hold at least one glyph,
  // because the methods below take the index modulo its count.
  explicit TManyGlyphs(const TDecodedGlyphs& aGlyphs, int32_t aCount = 65400) : fGlyphs(aGlyphs), fCount(aCount) {}
  int32_t GlyphCount() const override { return fCount; }
  // The names run u65536, u65537 and so on. None repeats and none is a standard string, so each
  // would need a string id of its own.
  std::string GlyphName(int32_t aIndex) const override { return "u" + std::to_string(0x10000 + aIndex); }
  double AdvanceWidth(int32_t aIndex) const override { return fGlyphs.AdvanceWidth(aIndex % fGlyphs.GlyphCount()); }
  const TOutlineElements* GlyphOutline(int32_t aIndex) const override {
    return fGlyphs.GlyphOutline(aIndex % fGlyphs.GlyphCount());
  }
  const TDecodedGlyphs& fGlyphs;
  const int32_t fCount;
};

// The CFF table of the glyphs, written as one font entry with its names.
void WriteCFF(const TManyGlyphs& aGlyphs, TMemoryStream& aOut) {
  TTableCFF table(TTag('C', 'F', 'F', ' '));
  TCFFFontEntry& entry = table.CFFFont().AddEntry();
  entry.fFontName = "Many";
  entry.fFamilyName = "Many Glyphs";
  entry.fFullFontName = "Many Glyphs Regular";
  entry.fCopyright = "A notice";
  entry.fVersion = "1.000";
  entry.fWeight = "Regular";
  // fontTools finds this value in the Private DICT of the Font DICT when the font is CID-keyed.
  entry.fNominalWidthX = 500;
  entry.Matrix2 = {0.001, 0, 0, 0, 0.001, 0, 0, 0, 1};
  table.CFFFont().fGlyphSource = &aGlyphs;
  table.SaveToStream(aOut);
}

// What fontTools prints of the CFF bytes, decompiled as cff with its Top
// DICT as top, by the Python line aPrint.
std::string FontToolsPrints(TMemoryStream& aCFF, const std::string& aPrint) {
  TScratch scratch("cff_many");
  aCFF.SaveToFile(scratch.fPath + "/cff.bin");
  // aPrint is appended to the script as its last statement and can use cff and top, while the path
  // arrives as sys.argv[1].
  const test::TProcessResult peer = test::RunPython(R"PY(
import sys
from fontTools.cffLib import CFFFontSet
cff = CFFFontSet()
cff.decompile(open(sys.argv[1], "rb"), None)
top = cff.topDictIndex[0]
)PY" + aPrint + "\n",
                                                    {scratch.fPath + "/cff.bin"});
  // The function returns a value, so the ASSERT macros cannot be used in it. After a failed run it
  // returns whatever was printed, and the caller's comparison fails too.
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  return peer.Output;
}

TEST(CFFWrite, MoreGlyphNamesThanStringIdsMakeACIDKeyedFont) {
  const std::string path = SystemFont("opentype/cantarell/Cantarell-Regular.otf");
  ASSERT_FALSE(path.empty());
  const TDecodedGlyphs glyphs(path, 50);
  const TManyGlyphs many(glyphs);
  TMemoryStream out;
  WriteCFF(many, out);
  TCFFFont back;
  LoadCFF(back, out.Bytes());
  TCFFFontEntry& read = back.GetItem(0);
  EXPECT_TRUE(read.fIsCID);
  ASSERT_EQ(read.GetGlyphCount(), many.GlyphCount());
  EXPECT_EQ(read.fCharSet->GetGlyphName(65399), "cid65399");
  // Covers both ends and the seam of the repeated outlines: 49 is the last of the 50 source
  // glyphs, and 50 uses the outline of glyph 0 again.
  for (int32_t g : {0, 1, 49, 50, 12345, 65399}) {
    TOutlineElements reread(nullptr);
    read.GetGlyphOutline(g, nullptr, reread);
    EXPECT_EQ(ComparePeerGlyphs(OutlineToPeerGlyph(g, "", reread),
                                AsWritten(OutlineToPeerGlyph(g, "", *many.GlyphOutline(g)))),
              "")
        << g;
  }
  EXPECT_EQ(FontToolsPrints(out, R"PY(
print(top.ROS, top.CIDCount, len(top.FDArray), top.FDSelect[65399], top.FDArray[0].Private.nominalWidthX,
      cff.strings[top.FDArray[0].FontName] if isinstance(top.FDArray[0].FontName, int) else top.FDArray[0].FontName,
      top.FamilyName, len(top.CharStrings), top.charset[65399]))PY"),
            "('Adobe', 'Identity', 0) 65400 1 0 500 Many ManyGlyphs 65400 cid65399\n");
}

// String ids end at 64999: a font whose glyph names would need more is
// written CID-keyed, one whose names fit stays name-keyed, and fontTools
// finds every string id of the name-keyed font within that range.
TEST(CFFWrite, NameKeyedFontsKeepTheirStringIdsBelow65000) {
  const std::string path = SystemFont("opentype/cantarell/Cantarell-Regular.otf");
  ASSERT_FALSE(path.empty());
  const TDecodedGlyphs glyphs(path, 50);
  struct TCase {
    int32_t Glyphs;
    bool CID;
  };
  // Standard strings take ids 0 to 390, which leaves 64609 up to 64999. The change comes at 64579
  // glyphs, 30 short of that, so ids remain for the Top DICT's own strings. With 64690 glyphs the
  // names alone would be too many.
  for (const TCase c : {TCase{64578, false}, TCase{64579, true}, TCase{64690, true}}) {
    const TManyGlyphs many(glyphs, c.Glyphs);
    TMemoryStream out;
    WriteCFF(many, out);
    TCFFFont back;
    LoadCFF(back, out.Bytes());
    EXPECT_EQ(back.GetItem(0).fIsCID, c.CID) << c.Glyphs;
    EXPECT_EQ(FontToolsPrints(
                  out, "print(hasattr(top, 'ROS'), len(top.CharStrings), 391 + len(cff.strings.strings) - 1 <= 64999)"),
              std::string(c.CID ? "True" : "False") + " " + std::to_string(c.Glyphs) + " True\n")
        << c.Glyphs;
  }
}

TEST(CFFWrite, TheFontMatrixOfOtherUnitsPerEmAndStandardStrings) {
  const std::string path = SystemFont("opentype/cantarell/Cantarell-Regular.otf");
  const TDecodedGlyphs glyphs(path, 5);
  TCFFFont font;
  TCFFFontEntry& entry = font.AddEntry();
  entry.fFontName = "T";
  entry.fWeight = "Regular";
  entry.Matrix2 = {1.0 / 2048, 0, 0, 0, 1.0 / 2048, 0, 0, 0, 1};
  font.fGlyphSource = &glyphs;
  TMemoryStream out;
  font.SaveToStream(out);
  // "Regular" is one of the standard strings, so the weight must be written by its fixed id and
  // must not be stored again.
  for (int32_t i = 0; i < font.fNonStdStrings->GetCount(); ++i) EXPECT_NE(font.fNonStdStrings->GetString(i), "Regular");
  EXPECT_EQ(font.SetStringBySID("Regular"), 388);
  TScratch scratch("cff_write_matrix");
  out.SaveToFile(scratch.fPath + "/cff.bin");
  const std::string text = RunCFFPeer({"table", scratch.fPath + "/cff.bin"});
  EXPECT_NE(text.find("matrix 0.000488281 0 0 0.000488281 0 0\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("top Weight Regular\n"), std::string::npos);
}

TEST(CFFWrite, OnlyOneFontIsWritten) {
  TCFFFont font;
  // The font has no entry at all, so "exactly one" is checked from below: zero fonts are refused
  // as well.
  EXPECT_EQ(ExceptionMessage([&] { font.SaveToStream(*std::make_unique<TMemoryStream>()); }),
            "OpenType fonts with CFF based outlines require exactly one font!");
}

// The table reads its charstrings and subroutines in the bytes it keeps, not
// in the stream it was read from.
TEST(CFFTable, ReadsItsGlyphsInTheBytesItKeeps) {
  TSmallCFF cff;
  cff.fFontDicts = 2;
  cff.fLocalSubrs = {B().N(7).Op(22).Op(11).fBytes};
  cff.fGlobalSubrs = {B().N(3).Op(22).Op(11).fBytes};
  // The charstring calls local subroutine 0 with operator 10, then global subroutine 0 with
  // operator 29, then ends. Both calls use the bias of 107.
  cff.fCharStrings = {B().N(-107).Op(10).N(-107).Op(29).Op(14).fBytes};
  TTableCFF table(TTag('C', 'F', 'F', ' '));
  {
    TBytes bytes = cff.Build();
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    table.LoadFromStream(in);
    // Overwriting the source makes a leftover pointer into it show up as wrong outlines. Freed
    // memory might still hold the old bytes and hide the mistake.
    std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF});
  }
  TOutlineElements outline(nullptr);
  table.GetGlyphOutlines(0, nullptr, outline);
  // Moves are relative: the local subroutine goes to x = 7 and the global one adds 3, which starts
  // a second contour at x = 10.
  EXPECT_EQ(OutlineToPeerGlyph(0, "", outline).fContours, (std::vector<std::vector<double>>{{7, 0, 1}, {10, 0, 1}}));
}

// With fGlyphSource unset there is nothing to encode, so saving has to return the loaded table
// byte for byte.
TEST(CFFWrite, AReadTableWithoutGlyphSourceWritesItsOwnBytes) {
  const TBytes bytes = TSmallCFF().Build();
  TTableCFF table(TTag('C', 'F', 'F', ' '));
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  table.LoadFromStream(in);
  TMemoryStream out;
  table.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);
}

}  // namespace
}  // namespace vf::test
