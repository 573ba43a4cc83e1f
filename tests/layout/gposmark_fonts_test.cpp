// The mark and cursive attachment subtables of real fonts, read from the
// font's own bytes into glyph anchors and written again, judged by fontTools:
// what we write must attach the same glyphs at the same anchors as the
// original, whatever the class numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "anchortestfont.h"
#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string GPOSMarkPeerScript() {
  return test::FixtureText("gposmark_peer.py");
}

// The numbers are the GPOS lookup types 3 to 6. Anything else falls to the default and would be
// read as mark-to-mark, so the peer has to dump attachment subtables and no others.
TLookupKind KindOfType(int aType) {
  switch (aType) {
    case 3:
      return TLookupKind::lkCursiveAttachment;
    case 4:
      return TLookupKind::lkMarkToBase;
    case 5:
      return TLookupKind::lkMarkToLigature;
    default:
      return TLookupKind::lkMarkToMark;
  }
}

// The peer's dump: the glyph count and per attachment subtable its type,
// offset in the GPOS table, lookup index and lookup flags.
struct TDumpSubtable {
  int Type = 0;
  int64_t Offset = 0;
  int Lookup = 0, Flags = 0;
};
struct TMarkDump {
  std::vector<std::string> GlyphNames;
  std::vector<TDumpSubtable> Subtables;
  std::vector<uint8_t> GPOS;
};
// The text starts with a word and the glyph count, then has a word and four numbers per subtable,
// read until extraction fails. A missing text gives no glyphs and no subtables, which the caller
// must test for. The bytes of the table come from a second file beside it, ending in ".bin".
TMarkDump ReadMarkDump(const std::string& aDump) {
  TMarkDump dump;
  std::ifstream in(aDump);
  std::string word;
  int glyphs = 0;
  in >> word >> glyphs;
  for (int i = 0; i < glyphs; ++i) dump.GlyphNames.push_back("g" + std::to_string(i));
  for (TDumpSubtable s; in >> word >> s.Type >> s.Offset >> s.Lookup >> s.Flags;) dump.Subtables.push_back(s);
  dump.GPOS = test::ReadFileBytes(aDump + ".bin");
  return dump;
}
// The subtable at the dump's offset read into a new subtable of the lookup.
TAbstractFeatureSetLookupSub& ReadSubtable(TAbstractFeatureSetLookup& aLookup, const TMarkDump& aDump, int64_t aOffset) {
  TAbstractFeatureSetLookupSub& sub = *aLookup.SubTables().Add(aLookup.CreateSubTable());
  // The stream starts at the subtable because OpenType counts the offsets inside it from there.
  // Its length is not in the dump, so the stream runs on to the end of the table: offset 100 in a
  // table of 1000 bytes leaves 900.
  TReadOnlyMemoryStream source(aDump.GPOS.data() + aOffset, static_cast<int64_t>(aDump.GPOS.size()) - aOffset);
  sub.LoadFromFontStream(source);
  return sub;
}

class GPOSMarkFonts : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
};

TEST_P(GPOSMarkFonts, WrittenSubtablesAttachAsTheOriginal) {
  const std::string path = test::SystemFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const test::TScratch folder("gposmark");
  const std::string dump = folder.fPath + "/dump.txt", written = folder.fPath + "/written.txt";
  test::TProcessResult r = test::RunPython(GPOSMarkPeerScript(), {"dump", path, dump});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  const TMarkDump d = ReadMarkDump(dump);
  // An empty list would skip both loops below and let the test pass with nothing compared.
  ASSERT_FALSE(d.Subtables.empty());
  test::TAnchorTestFeatureSet fs(d.GlyphNames);
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  std::ofstream out(written);
  for (const TDumpSubtable& s : d.Subtables) {
    SCOPED_TRACE(testing::Message() << "type " << s.Type << " at " << s.Offset);
    // A lookup of its own for every subtable, but one shared font and class list, so later
    // subtables are read beside the classes and anchors that earlier ones made.
    TAbstractFeatureSetLookupSub& sub = ReadSubtable(*fs.Set.AddLookup(KindOfType(s.Type)), d, s.Offset);
    ASSERT_FALSE(sub.GetEmpty());
    TMemoryStream stream;
    sub.SaveToFontStream(stream, nullptr);
    out << s.Type << ' ' << test::ToHex(stream.Bytes()) << '\n';
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  // Closing flushes the file; the peer is another process and must find the lines on disk.
  out.close();

  r = test::RunPython(GPOSMarkPeerScript(), {"check", path, written});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  // The peer leaves one text per subtable, numbered from 0 in dump order, for the original as well
  // as for ours. The written lines must keep that order, or text k would be compared with another
  // subtable. Two empty texts would be equal, so the expected one must have content.
  for (size_t k = 0; k < d.Subtables.size(); ++k) {
    const std::string expected = test::ReadFileText(dump + "." + std::to_string(k));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(test::ReadFileText(written + "." + std::to_string(k)), expected) << "subtable " << k;
  }
}

// --- attachments on a glyph run, against HarfBuzz

struct TShapeCase {
  const char* Font;
  const char* Text;
  bool RightToLeft;
  // The ligature component (from 1) that the marks behind a ligature
  // belong to, as the substitution that made the ligature leaves them.
  int MarkComponent = 0;
};

struct THbGlyph {
  int Glyph = 0, X = 0, Y = 0, Advance = 0;
};

// "[g=c@x,y+a|...]" of hb-shape without glyph names, in logical order.
std::vector<THbGlyph> ParseHb(const std::string& aText, bool aRightToLeft) {
  std::vector<THbGlyph> glyphs;
  std::string body = aText.substr(aText.find('[') + 1);
  body = body.substr(0, body.find(']'));
  std::istringstream items(body);
  std::string item;
  while (std::getline(items, item, '|')) {
    // An item such as 7@-30,12+0 gives glyph 7, X -30, Y 12 and advance 0. stoi stops at the first
    // character that does not belong to the number, so the item need not be cut up. Without an '@'
    // the offsets stay 0.
    THbGlyph g;
    g.Glyph = std::stoi(item);
    const size_t at = item.find('@'), plus = item.find('+');
    if (at != std::string::npos) {
      g.X = std::stoi(item.substr(at + 1));
      g.Y = std::stoi(item.substr(item.find(',', at) + 1));
    }
    g.Advance = std::stoi(item.substr(plus + 1));
    glyphs.push_back(g);
  }
  // HarfBuzz lists a right-to-left run in visual order, so its last glyph comes first. The segment
  // is filled in logical order, which the reversal brings back.
  if (aRightToLeft) std::reverse(glyphs.begin(), glyphs.end());
  return glyphs;
}

class GPOSMarkShaping : public ::testing::TestWithParam<TShapeCase> {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
};

// The font's attachment lookups applied in lookup order to the glyphs that
// HarfBuzz chose (after its substitutions) give HarfBuzz's offsets.
TEST_P(GPOSMarkShaping, AttachmentsPlaceGlyphsAsHarfBuzz) {
  const TShapeCase& c = GetParam();
  const std::string path = test::SystemFont(c.Font);
  if (path.empty()) GTEST_SKIP() << c.Font << " is not installed";
  const test::TScratch folder("gposmarkshape");
  const std::string dump = folder.fPath + "/dump.txt", info = folder.fPath + "/info.txt";
  test::TProcessResult r = test::RunPython(GPOSMarkPeerScript(), {"dump", path, dump});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  r = test::RunPython(GPOSMarkPeerScript(), {"info", path, info});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  // Kerning is switched off because just the attachment lookups are applied here; kerned advances
  // in the expected output could not be matched.
  r = test::RunProcess({"hb-shape", "--no-glyph-names", "--no-clusters", "--features=-kern", path, c.Text});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const std::vector<THbGlyph> expected = ParseHb(r.Output, c.RightToLeft);

  const TMarkDump d = ReadMarkDump(dump);
  test::TAnchorTestFeatureSet fs(d.GlyphNames);
  std::vector<TAbstractFeatureSetLookup*> lookups;
  int lastLookup = -1;
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  for (const TDumpSubtable& s : d.Subtables) {
    // Neighbouring subtables with the same lookup index share one lookup. This relies on the dump
    // listing a lookup's subtables together; -1 is no index, so the first subtable starts a new
    // lookup.
    if (s.Lookup != lastLookup) {
      lookups.push_back(fs.Set.AddLookup(KindOfType(s.Type)));
      // The mark filtering sets are not read here.
      lookups.back()->fFlags = static_cast<uint16_t>(s.Flags & ~cLookupFlagUseMarkFilteringSet);
      lastLookup = s.Lookup;
    }
    ReadSubtable(*lookups.back(), d, s.Offset);
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();

  const size_t glyphs = d.GlyphNames.size();
  std::vector<int> advances(glyphs), classes(glyphs);
  std::ifstream metrics(info);
  // Glyphs the peer does not list keep advance 0 and class 0, which becomes gotUnassigned below;
  // an id past the glyph count makes at() throw.
  for (int id, advance, cls; metrics >> id >> advance >> cls;) {
    advances.at(static_cast<size_t>(id)) = advance;
    classes.at(static_cast<size_t>(id)) = cls;
  }
  TScriptSegment segment;
  segment.fLTR = !c.RightToLeft;
  for (const THbGlyph& g : expected) {
    TGlyphPositioning* p = segment.Add(nullptr, fs.Font.Glyph(g.Glyph));
    const int cls = classes.at(static_cast<size_t>(g.Glyph));
    p->fOTType = cls == 1   ? TGlyphOpenTypeType::gotBase
                 : cls == 2 ? TGlyphOpenTypeType::gotLigature
                 : cls == 3 ? TGlyphOpenTypeType::gotMark
                            : TGlyphOpenTypeType::gotUnassigned;
    // Marks take no room on the line.
    p->fFontAdvance = cls == 3 ? 0 : advances.at(static_cast<size_t>(g.Glyph));
    // The ligature gets ligature index 1 and component 0, and later marks the same index with the
    // case's component. In the lam-alef cases a fatha typed between lam and alef belongs to
    // component 1, one typed after alef to component 2. A mark that opens the run has no ligature
    // before it and is left out.
    if (c.MarkComponent && (cls == 2 || (cls == 3 && segment.Count() > 1))) {
      p->fLigatureIndex = 1;
      p->fComponentIndex = cls == 3 ? c.MarkComponent : 0;
    }
  }
  // Lookups go in order over the whole run, and for a glyph the first subtable that applies ends
  // the search, as OpenType asks. Trying the rest would let a later subtable move the glyph again.
  for (TAbstractFeatureSetLookup* lookup : lookups)
    for (int i = 0; i < segment.Count(); ++i)
      for (const auto& sub : lookup->SubTables().Items())
        if (sub->ApplyToRunAt(segment, i, 0)) break;
  // Joined heights can depend on the end of a chain, so this has to wait until the lookups have
  // joined their glyphs.
  segment.AlignCursive();
  int attached = 0;
  for (int i = 0; i < segment.Count(); ++i) {
    const TGlyphPositioning& p = *segment.Items(i);
    SCOPED_TRACE(testing::Message() << "glyph " << i << " (" << expected[static_cast<size_t>(i)].Glyph << ")");
    EXPECT_EQ(p.fXPlacementVal, expected[static_cast<size_t>(i)].X);
    EXPECT_EQ(p.fYPlacementVal, expected[static_cast<size_t>(i)].Y);
    if (p.fOTType != TGlyphOpenTypeType::gotMark) {
      EXPECT_EQ(p.GetAdvanceWidth(), expected[static_cast<size_t>(i)].Advance);
    }
    attached += p.fAttachTo >= 0;
  }
  // Zero offsets could match with nothing attached, so at least one glyph must have found a
  // partner; fAttachTo is -1 for a glyph without one.
  EXPECT_GT(attached, 0);
}

INSTANTIATE_TEST_SUITE_P(Debian, GPOSMarkShaping,
                         ::testing::Values(TShapeCase{"truetype/dejavu/DejaVuSans.ttf", "x\u0301\u0323", false},
                                           TShapeCase{"truetype/noto/NotoSansArabic-Regular.ttf",
                                                      "\u0628\u064e\u0651\u0628", true},
                                           TShapeCase{"truetype/noto/NotoSansArabic-Regular.ttf",
                                                      "\u0644\u064e\u0627", true, 1},
                                           TShapeCase{"truetype/noto/NotoSansArabic-Regular.ttf",
                                                      "\u0644\u0627\u064e", true, 2},
                                           TShapeCase{"truetype/noto/NotoSansDevanagari-Regular.ttf",
                                                      "\u0915\u0941\u0901", false},
                                           TShapeCase{"truetype/noto/NotoNastaliqUrdu-Regular.ttf",
                                                      "\u0628\u0628\u0628", true}));

INSTANTIATE_TEST_SUITE_P(Debian, GPOSMarkFonts,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSansArabic-Regular.ttf",
                                           "truetype/noto/NotoSansDevanagari-Regular.ttf",
                                           "truetype/noto/NotoNastaliqUrdu-Regular.ttf"),
                         [](const auto& aInfo) {
                           // gtest takes letters, digits and underscores in these names, so the
                           // folder and the part from '-', or else from '.', are cut:
                           // "truetype/noto/NotoSansArabic-Regular.ttf" becomes "NotoSansArabic".
                           // Two fonts that differ only after the hyphen would clash.
                           std::string name = aInfo.param;
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find('-') == std::string::npos ? name.find('.') : name.find('-'));
                         });

}  // namespace
}  // namespace vf
