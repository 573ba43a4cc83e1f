// Mark and cursive attachment: the font forms read into glyph anchors and
// classes and written back, their bad input, variable anchors, the run, and
// the project and undo streams.
#include <gtest/gtest.h>

#include "anchortestfont.h"
#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "support/fixtures.h"

namespace vf {
namespace {

using Words = std::vector<int>;

// Words go out high byte first, as OpenType stores them, and lose what lies above 16 bits. A
// coordinate of -10 can therefore be given as 0xFFF6.
std::vector<uint8_t> Bytes(const Words& aWords) {
  std::vector<uint8_t> bytes;
  for (int w : aWords) {
    bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
  }
  return bytes;
}

// Glyphs 0 .notdef, 1 a, 2 b, 3 c, 4 acute, 5 grave, 6 dotbelow, 7 f_i.
// Bases a and b; marks acute and grave of class 0, dotbelow of class 1;
// a has both anchors, b only class 0's.
const Words cMarkToBase = {
    1, 72, 82, 2, 40, 12,
    // BaseArray at 12 and its anchors
    2, 10, 16, 22, 0,                   //
    1, 250, 600, 1, 250, 0xFFF6, 1, 300, 700,  //
    // MarkArray at 40 and its anchors
    3, 0, 14, 0, 20, 1, 26,         //
    1, 100, 500, 1, 120, 500, 1, 110, 0,  //
    // mark coverage at 72, base coverage at 82
    1, 3, 4, 5, 6, 1, 2, 1, 2};

class GPOSMark : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }

  GPOSMark() : fs({".notdef", "a", "b", "c", "acute", "grave", "dotbelow", "f_i"}) {}

  // The cast is unchecked: Sub has to be the class that a lookup of aKind creates, or a base of
  // it. A new lookup per call keeps the subtables apart.
  template <class Sub = TGPOSMarkToXXXLookupSub>
  Sub& NewSub(TLookupKind aKind) {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(aKind);
    return static_cast<Sub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  }
  template <class Sub = TGPOSMarkToXXXLookupSub>
  Sub& Read(TLookupKind aKind, const std::vector<uint8_t>& aBytes) {
    Sub& sub = NewSub<Sub>(aKind);
    TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    fs.Set.fGlyphClasses.BeginFastGlyphId();
    // Refused tables throw from the load and the tests go on with the same class list, so the fast
    // glyph id bracket must be closed on that path too before the error is passed on.
    try {
      sub.LoadFromFontStream(stream);
    } catch (...) {
      fs.Set.fGlyphClasses.EndFastGlyphId();
      throw;
    }
    fs.Set.fGlyphClasses.EndFastGlyphId();
    return sub;
  }
  static std::vector<uint8_t> Write(TAbstractFeatureSetLookupSub& aSub) {
    TMemoryStream stream;
    aSub.SaveToFontStream(stream, nullptr);
    return stream.Bytes();
  }
  TAnchorClass* Class(const std::string& aName) { return fs.Font.fClasses.FindClass(aName); }
  // The text is "x,y", or "none" when there is no anchor, so a missing anchor can be compared like
  // a found one. aMark picks the side: acute can carry one anchor as a mark and another as a base
  // for other marks.
  std::string Anchor(const std::string& aGlyph, TAnchorClass* aClass, bool aMark, int aComponent = 0,
                     const TBaseLayer* aLayer = nullptr) {
    return test::AnchorText(fs.Font.fAnchors.FindAnchor(fs.Font.Access(aGlyph), aClass, aMark, aComponent, aLayer));
  }
  TOTGPOSAnchor& Force(const std::string& aGlyph, TAnchorClass* aClass, bool aMark, int16_t aX, int16_t aY,
                       int aComponent = 0, TFontMaster* aMaster = nullptr) {
    TOTGPOSAnchor& a = fs.Font.fAnchors.ForceAnchor(fs.Font.Access(aGlyph), aClass, aMark, aComponent,
                                                    aMaster ? aMaster : fs.Font.M(0));
    a.fXCoord = aX;
    a.fYCoord = aY;
    return a;
  }
  // A class is written as its display name with its glyphs in list order, such as
  // "@M2B_M_1[acute,grave]"; a class made for a single glyph shows that glyph's name, hence
  // "dotbelow[dotbelow]".
  static std::string Names(const TGlyphClassReferenceList& aList) {
    std::string text;
    for (const TGlyphClass* c : aList) {
      text += (text.empty() ? "" : " ") + c->DisplayName() + "[";
      for (int i = 0; i < c->Count(); ++i) text += (i ? "," : "") + c->Font().GlyphName(c->Glyph(i));
      text += "]";
    }
    return text;
  }
  static std::string Pairs(const TGPOSMarkToXXXLookupSub& aSub) {
    std::string text;
    for (const auto& p : aSub.fPairs->Items())
      text += (text.empty() ? "" : " ") + p->fMarkClass->DisplayName() + ">" + p->fAnchorClass->fName;
    return text;
  }
  // Asking twice for a glyph must give the same class: the run tests list a mark through one call
  // and pair it through another, and the undo test marks the class it gets here for deletion and
  // expects the subtable to lose it.
  TGlyphClass* Single(const std::string& aName) { return fs.Set.fGlyphClasses.ForceByGlyph(fs.Font[aName]); }

  test::TAnchorTestFeatureSet fs;
};

TEST_F(GPOSMark, MarkToBaseBecomesAnchorsClassesAndPairs) {
  auto& sub = Read(TLookupKind::lkMarkToBase, Bytes(cMarkToBase));
  TAnchorClass* first = Class("Anchor_1");
  TAnchorClass* second = Class("Anchor_2");
  ASSERT_TRUE(first && second);
  // Marks of one class share an anchor class, so acute and grave are gathered into one glyph
  // class, while dotbelow, alone in class 1, keeps a single-glyph class. Anchor classes count from
  // 1, so mark class 0 is Anchor_1.
  EXPECT_EQ(Names(*sub.fBases), "@M2B_B__a[a,b]");
  EXPECT_EQ(Names(*sub.fMarks), "@M2B_M_1[acute,grave] dotbelow[dotbelow]");
  EXPECT_EQ(Pairs(sub), "@M2B_M_1>Anchor_1 dotbelow>Anchor_2");
  EXPECT_EQ(Anchor("a", first, false), "250,600");
  // The second offset of a is 16 from the BaseArray at 12, so this anchor lies at byte 28, and its
  // Y word 0xFFF6 is -10 when read as signed. The offset of b for class 1 is 0, which stands for
  // no anchor.
  EXPECT_EQ(Anchor("a", second, false), "250,-10");
  EXPECT_EQ(Anchor("b", first, false), "300,700");
  EXPECT_EQ(Anchor("b", second, false), "none");
  EXPECT_EQ(Anchor("grave", first, true), "120,500");
  EXPECT_EQ(Anchor("dotbelow", second, true), "110,0");

  // Written back: the same anchors, b still without class 1's anchor.
  const std::vector<uint8_t> bytes = Write(sub);
  EXPECT_EQ(test::Be16At(bytes, 6), 2);
  const int baseArray = test::Be16At(bytes, 10);
  EXPECT_EQ(test::Be16At(bytes, baseArray), 2);
  EXPECT_EQ(test::Be16At(bytes, baseArray + 8), 0);  // b, class 1

  // A second font with the same glyph ids and nothing read yet shows that the bytes alone carry
  // the anchors. Mark-to-mark has the same layout as mark-to-base, so the bytes can be read as
  // either kind.
  test::TAnchorTestFeatureSet other({".notdef", "a", "b", "c", "acute", "grave", "dotbelow", "f_i"});
  TAbstractFeatureSetLookup* lookup = other.Set.AddLookup(TLookupKind::lkMarkToMark);
  auto& again = static_cast<TGPOSMarkToXXXLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  again.LoadFromFontStream(stream);
  // A mark-to-mark subtable names its classes with the mark-to-mark prefixes.
  EXPECT_EQ(Names(*again.fBases), "@M2M_B__a[a,b]");
  EXPECT_EQ(Names(*again.fMarks), "@M2M_M_1[acute,grave] dotbelow[dotbelow]");
  TGlyphAnchors& anchors = other.Font.fAnchors;
  const auto at = [&](const char* g, const char* c, bool m) {
    return test::AnchorText(anchors.FindAnchor(other.Font.Access(g), other.Font.fClasses.FindClass(c), m, 0));
  };
  EXPECT_EQ(at("a", "Anchor_2", false), "250,-10");
  EXPECT_EQ(at("b", "Anchor_2", false), "none");
  EXPECT_EQ(at("acute", "Anchor_1", true), "100,500");
}

TEST_F(GPOSMark, WritingNumbersTheUsedClassesInOrderOfUse) {
  TAnchorClass& top = fs.Font.fClasses.CreateClass("top");
  TAnchorClass& bottom = fs.Font.fClasses.CreateClass("bottom");
  auto& sub = NewSub(TLookupKind::lkMarkToBase);
  sub.fBases->Add(Single("a"));
  sub.fMarks->Add(Single("dotbelow"));
  sub.fMarks->Add(Single("acute"));
  // dotbelow comes first among the marks and the pairs, so its class bottom is numbered 0 and top
  // 1, though top was created first.
  sub.fPairs->ForceAnchor(Single("dotbelow"), &bottom);
  sub.fPairs->ForceAnchor(Single("acute"), &top);
  Force("a", &bottom, false, 200, -5);
  Force("acute", &top, true, 90, 480);
  const std::vector<uint8_t> bytes = Write(sub);
  EXPECT_EQ(test::Be16At(bytes, 6), 2);    // markClassCount
  const int baseArray = test::Be16At(bytes, 10);
  EXPECT_EQ(test::Be16At(bytes, baseArray), 1);      // one base: a
  EXPECT_EQ(test::Be16At(bytes, baseArray + 4), 0);  // a has no anchor of class 1 (top)
  // Anchor offsets count from the BaseArray. The one at 2, for class 0, leads to format 1, X 200
  // and Y -5, which is 0xFFFB as a word.
  const int bottomAnchor = baseArray + test::Be16At(bytes, baseArray + 2);
  EXPECT_EQ(Words({test::Be16At(bytes, bottomAnchor), test::Be16At(bytes, bottomAnchor + 2), test::Be16At(bytes, bottomAnchor + 4)}),
            Words({1, 200, 0xFFFB}));
  // Mark records in glyph order: acute (class 1, its anchor), dotbelow
  // (class 0, no anchor: a table at (0, 0)).
  const int markArray = test::Be16At(bytes, 8);
  EXPECT_EQ(test::Be16At(bytes, markArray), 2);
  EXPECT_EQ(test::Be16At(bytes, markArray + 2), 1);
  EXPECT_EQ(test::Be16At(bytes, markArray + 6), 0);
  // A base may have a null anchor offset but a mark record may not, so the missing anchor needs a
  // table of its own. The second mark record has its class at 6 and its offset at 8.
  const int empty = markArray + test::Be16At(bytes, markArray + 8);
  EXPECT_EQ(Words({test::Be16At(bytes, empty), test::Be16At(bytes, empty + 2), test::Be16At(bytes, empty + 4)}), Words({1, 0, 0}));
}

struct TBadCase {
  const char* Name;
  // Word i is byte 2i of cMarkToBase, so word 20 is the mark count at byte 40, word 6 the base
  // count at byte 12, and word 25 the class of the third mark record.
  std::vector<std::pair<size_t, int>> Patches;  // word index, value
  size_t Cut;                                   // bytes kept, 0: all
  const char* Message;
};

TEST_F(GPOSMark, BadSubtablesAreRefusedBeforeAnythingIsMade) {
  const std::vector<TBadCase> cases = {
      {"format", {{0, 2}}, 0, "Unsupported Mark To Base format 2"},
      {"mark count", {{20, 2}}, 0, "Invalid GPOS table: MarkCount does not match CoverageCount"},
      {"base count", {{6, 3}}, 0, "Invalid GPOS table: BaseCount does not match CoverageCount"},
      {"mark class", {{25, 2}}, 0, "Invalid GPOS table: mark record 2 has mark class 2, beyond markClassCount 2"},
      // A class count far beyond the records: the base block cannot fit.
      {"base block", {{3, 40}}, 0, nullptr},
      {"truncated", {}, 30, nullptr},
  };
  // With 40 classes the base block needs 2 * 40 offsets, 160 bytes, while 78 are left from byte 12
  // of the 90-byte table. Cut to 30 bytes, the table ends before its MarkArray at 40.
  for (const TBadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Words words = cMarkToBase;
    for (const auto& [at, value] : c.Patches) words[at] = value;
    std::vector<uint8_t> bytes = Bytes(words);
    if (c.Cut) bytes.resize(c.Cut);
    const int classesBefore = fs.Font.fClasses.Count();
    const int glyphClassesBefore = fs.Set.fGlyphClasses.Count();
    const std::string message = test::ExceptionMessage([&] { Read(TLookupKind::lkMarkToBase, bytes); });
    if (c.Message) {
      EXPECT_EQ(message, c.Message);
    } else {
      EXPECT_FALSE(message.empty());
    }
    // Refusal has to come before the first class or anchor is made, so a bad table leaves no
    // half-read data in the font. The lookup and its subtable are added by Read before the load
    // and are not covered by this.
    EXPECT_EQ(fs.Font.fClasses.Count(), classesBefore);
    EXPECT_EQ(fs.Set.fGlyphClasses.Count(), glyphClassesBefore);
    EXPECT_EQ(fs.Font.fAnchors.Count(), 0);
  }
}

TEST_F(GPOSMark, LigatureComponentsAndTheirCounts) {
  // MarkLigPos: one ligature f_i with 3 components and one mark class; the
  // second component has no anchor.
  const std::vector<uint8_t> bytes = Bytes({1, 48, 54, 1, 36, 12,
                                            // LigatureArray at 12, its LigatureAttach at 16
                                            1, 4, 3, 8, 0, 14, 1, 100, 600, 1, 400, 650,
                                            // MarkArray at 36
                                            1, 0, 6, 1, 50, 500,
                                            // mark coverage at 48, ligature coverage at 54
                                            1, 1, 4, 1, 1, 7});
  fs.Font.fComponents[7] = 2;
  auto& sub = Read<TGPOSMarkToLigatureLookupSub>(TLookupKind::lkMarkToLigature, bytes);
  EXPECT_EQ(fs.Font.fComponents[7], 3);
  TAnchorClass* c = Class("Anchor_1");
  // Components count from 0 here. The LigatureAttach at 16 holds offsets 8, 0 and 14, which put
  // the anchors of the first and third at bytes 24 and 30; the 0 leaves the second without one.
  EXPECT_EQ(Anchor("f_i", c, false, 0), "100,600");
  EXPECT_EQ(Anchor("f_i", c, false, 1), "none");
  EXPECT_EQ(Anchor("f_i", c, false, 2), "400,650");
  EXPECT_EQ(Anchor("acute", c, true), "50,500");

  // A count already above the stored one stays.
  fs.Font.fComponents[7] = 4;
  Read<TGPOSMarkToLigatureLookupSub>(TLookupKind::lkMarkToLigature, bytes);
  EXPECT_EQ(fs.Font.fComponents[7], 4);

  // Written: componentCount is the used count, the missing one a null offset.
  fs.Font.fComponents[7] = 3;
  const std::vector<uint8_t> written = Write(sub);
  // The LigatureArray is expected right behind the 12-byte header. The word at 14 is the offset of
  // its first LigatureAttach, counted from the array; there the component count comes first and
  // the offset of component k at 2 + 2k.
  const int attach = 12 + test::Be16At(written, 14);
  EXPECT_EQ(test::Be16At(written, attach), 3);
  EXPECT_NE(test::Be16At(written, attach + 2), 0);
  EXPECT_EQ(test::Be16At(written, attach + 4), 0);
  EXPECT_NE(test::Be16At(written, attach + 6), 0);
}

TEST_F(GPOSMark, VariableAnchorsRoundTripThroughFormat3) {
  test::TAnchorTestFeatureSet var({".notdef", "a", "acute"}, 1);
  TFontMaster* bold = var.Font.AddMaster({1.0});
  TAnchorClass& top = var.Font.fClasses.CreateClass("top");
  TAbstractFeatureSetLookup* lookup = var.Set.AddLookup(TLookupKind::lkMarkToBase);
  auto& sub = static_cast<TGPOSMarkToXXXLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  TGlyphClass* a = var.Set.fGlyphClasses.ForceByGlyph(var.Font["a"]);
  TGlyphClass* acute = var.Set.fGlyphClasses.ForceByGlyph(var.Font["acute"]);
  sub.fBases->Add(a);
  sub.fMarks->Add(acute);
  sub.fPairs->ForceAnchor(acute, &top);
  const auto set = [&](const char* g, bool m, TFontMaster* master, int16_t x, int16_t y) {
    TOTGPOSAnchor& an = var.Font.fAnchors.ForceAnchor(var.Font.Access(g), &top, m, 0, master);
    an.fXCoord = x;
    an.fYCoord = y;
  };
  set("a", false, var.Font.M(0), 250, 600);
  set("a", false, bold, 280, 600);  // only X varies
  set("acute", true, var.Font.M(0), 100, 500);
  set("acute", true, bold, 100, 500);
  const std::vector<uint8_t> bytes = Write(sub);
  // The first anchor offset stands 2 bytes into the BaseArray and counts from that array's start.
  // In an anchor of format 3 the words at 6 and 8 are the offsets of the X and Y variation data,
  // so X must have one and Y a null.
  const int base = test::Be16At(bytes, 10) + test::Be16At(bytes, test::Be16At(bytes, 10) + 2);
  EXPECT_EQ(test::Be16At(bytes, base), 3);
  EXPECT_NE(test::Be16At(bytes, base + 6), 0);
  EXPECT_EQ(test::Be16At(bytes, base + 8), 0);
  // The mark record puts its class before the offset, hence the 4. Both masters give acute
  // 100,500, so the shorter format 1 is enough.
  const int mark = test::Be16At(bytes, 8) + test::Be16At(bytes, test::Be16At(bytes, 8) + 4);
  EXPECT_EQ(test::Be16At(bytes, mark), 1);  // does not vary

  // Read into the font after it lost the bold master and every anchor: the
  // master is made again at the variation's tuple.
  var.Font.fAnchors.Clear();
  // Master and tuple go together, since both lists are indexed by the same number. bold is not
  // used after this; the checks below take the master from the font again.
  var.Font.fMasters.pop_back();
  var.Font.fTuples.pop_back();
  TAbstractFeatureSetLookup* l2 = var.Set.AddLookup(TLookupKind::lkMarkToBase);
  auto& again = static_cast<TGPOSMarkToXXXLookupSub&>(*l2->SubTables().Add(l2->CreateSubTable()));
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  again.LoadFromFontStream(stream);
  ASSERT_EQ(var.Font.MasterCount(), 2);
  EXPECT_TRUE(var.Font.fTuples[1].Equals(TVarTuple{1.0}));
  TAnchorClass* read = var.Font.fClasses.FindClass("Anchor_1");
  const auto at = [&](TFontMaster* m) {
    return test::AnchorText(var.Font.fAnchors.FindAnchor(var.Font.Access("a"), read, false, 0, m));
  };
  EXPECT_EQ(at(var.Font.M(0)), "250,600");
  EXPECT_EQ(at(var.Font.M(1)), "280,600");

  // The same table in a font that is not variable keeps only the default.
  test::TAnchorTestFeatureSet plain({".notdef", "a", "acute"});
  TAbstractFeatureSetLookup* l3 = plain.Set.AddLookup(TLookupKind::lkMarkToBase);
  auto& flat = static_cast<TGPOSMarkToXXXLookupSub&>(*l3->SubTables().Add(l3->CreateSubTable()));
  TReadOnlyMemoryStream stream3(bytes.data(), static_cast<int64_t>(bytes.size()));
  flat.LoadFromFontStream(stream3);
  EXPECT_EQ(plain.Font.MasterCount(), 1);
}

// The tests lay out a run by hand and call one subtable on one glyph, so that a placement can be
// worked out from the anchors set here: the base's anchor minus the mark's, corrected for the
// advances between their pens.
class GPOSMarkRun : public GPOSMark {
protected:
  GPOSMarkRun() {
    top = &fs.Font.fClasses.CreateClass("top");
    Force("a", top, false, 250, 600);
    Force("b", top, false, 300, 700);
    Force("acute", top, false, 100, 800);  // acute as base of mark-to-mark
    Force("acute", top, true, 100, 500);
    Force("grave", top, true, 120, 500);
    // Two component anchors, 0 and 1, which the stored component count of 2 below has to agree
    // with.
    Force("f_i", top, false, 100, 600, 0);
    Force("f_i", top, false, 400, 650, 1);
    fs.Font.fComponents[7] = 2;
  }
  TGPOSMarkToXXXLookupSub& Sub(TLookupKind aKind, const std::vector<std::string>& aBases) {
    auto& sub = NewSub(aKind);
    for (const std::string& b : aBases) sub.fBases->Add(Single(b));
    sub.fMarks->Add(Single("grave"));
    sub.fPairs->ForceAnchor(Single("grave"), top);
    return sub;
  }
  TGlyphPositioning* Add(const char* aGlyph, TGlyphOpenTypeType aType, int aAdvance) {
    TGlyphPositioning* p = segment.Add(nullptr, fs.Font[aGlyph]);
    p->fOTType = aType;
    p->fFontAdvance = aAdvance;
    return p;
  }
  TAnchorClass* top = nullptr;
  TScriptSegment segment;
};

TEST_F(GPOSMarkRun, MarkToBaseMeetsTheAnchors) {
  auto& sub = Sub(TLookupKind::lkMarkToBase, {"a"});
  Add("a", TGlyphOpenTypeType::gotBase, 500);
  Add("grave", TGlyphOpenTypeType::gotMark, 0);
  Add("grave", TGlyphOpenTypeType::gotMark, 0);
  EXPECT_FALSE(sub.ApplyToRunAt(segment, 0, 0));
  // The mark's placement counts from its pen, past the base's advance.
  ASSERT_TRUE(sub.ApplyToRunAt(segment, 1, 0));
  // The anchor of a at 250 less grave's 120, less the 500 that the pen has moved past a, is -370.
  // Y needs no such correction: 600 - 500 is 100.
  EXPECT_EQ(segment.Items(1)->fXPlacementVal, 250 - 120 - 500);
  EXPECT_EQ(segment.Items(1)->fYPlacementVal, 100);
  // A second mark finds the same base past the first.
  ASSERT_TRUE(sub.ApplyToRunAt(segment, 2, 0));
  EXPECT_EQ(segment.Items(2)->fAttachTo, 0);
  // Right to left, the advances after the base count the other way.
  TScriptSegment rtl;
  rtl.fLTR = false;
  rtl.Add(nullptr, fs.Font["a"])->fFontAdvance = 500;
  TGlyphPositioning* m = rtl.Add(nullptr, fs.Font["grave"]);
  m->fOTType = TGlyphOpenTypeType::gotMark;
  m->fFontAdvance = 30;
  ASSERT_TRUE(sub.ApplyToRunAt(rtl, 1, 0));
  // The result is 160: the mark's own advance of 30 is added and the 500 of a does not enter,
  // unlike left to right.
  EXPECT_EQ(m->fXPlacementVal, 250 - 120 + 30);
  // A base without the class's anchor leaves the mark where it is, and
  // the subtable still answers that it applied.
  TScriptSegment bare;
  bare.Add(nullptr, fs.Font["c"])->fFontAdvance = 500;
  bare.Add(nullptr, fs.Font["grave"])->fOTType = TGlyphOpenTypeType::gotMark;
  auto& onC = Sub(TLookupKind::lkMarkToBase, {"c"});
  // c has no anchor of class top. Because the answer is still true, a caller that stops at the
  // first subtable that applies will not try the next one for this mark.
  EXPECT_TRUE(onC.ApplyToRunAt(bare, 1, 0));
  EXPECT_EQ(bare.Items(1)->fXPlacementVal, 0);
  EXPECT_EQ(bare.Items(1)->fAttachTo, -1);
  // A base in no base class: nothing.
  auto& onlyB = Sub(TLookupKind::lkMarkToBase, {"b"});
  EXPECT_FALSE(onlyB.ApplyToRunAt(segment, 1, 0));
}

TEST_F(GPOSMarkRun, MarkToMarkKeepsToOneComponent) {
  auto& sub = Sub(TLookupKind::lkMarkToMark, {"acute"});
  Add("a", TGlyphOpenTypeType::gotBase, 500);
  TGlyphPositioning* first = Add("acute", TGlyphOpenTypeType::gotMark, 0);
  TGlyphPositioning* second = Add("grave", TGlyphOpenTypeType::gotMark, 0);
  // As if acute had already been placed on a. The second mark must follow it, so its X is -400 +
  // 100 - 120 = -420, and its Y is 800 - 500 from acute's anchor as a base.
  first->fXPlacementVal = -400;
  ASSERT_TRUE(sub.ApplyToRunAt(segment, 2, 0));
  EXPECT_EQ(second->fXPlacementVal, -400 + 100 - 120);
  EXPECT_EQ(second->fYPlacementVal, 300);
  // Marks of different components of a ligature do not attach.
  first->fLigatureIndex = second->fLigatureIndex = 1;
  first->fComponentIndex = 1;
  second->fComponentIndex = 2;
  EXPECT_FALSE(sub.ApplyToRunAt(segment, 2, 0));
}

TEST_F(GPOSMarkRun, MarkToLigatureTakesTheMarksComponent) {
  auto& sub = Sub(TLookupKind::lkMarkToLigature, {"f_i"});
  TGlyphPositioning* lig = Add("f_i", TGlyphOpenTypeType::gotLigature, 800);
  lig->fLigatureIndex = 1;
  TGlyphPositioning* mark = Add("grave", TGlyphOpenTypeType::gotMark, 0);
  mark->fLigatureIndex = 1;
  mark->fComponentIndex = 2;  // after the second component
  // fComponentIndex counts from 1 and the anchors from 0, so 2 takes the anchor at 400 and gives
  // 400 - 120 - 800 = -520.
  ASSERT_TRUE(sub.ApplyToRunAt(segment, 1, 0));
  EXPECT_EQ(mark->fXPlacementVal, 400 - 120 - 800);
  // A mark typed after the ligature goes with its last component too.
  mark->fLigatureIndex = mark->fComponentIndex = 0;
  // Applying again gives -520 and not a sum, so the placement is set anew. Index 0 does not match
  // the ligature's 1, which sends the mark to the last component.
  ASSERT_TRUE(sub.ApplyToRunAt(segment, 1, 0));
  EXPECT_EQ(mark->fXPlacementVal, 400 - 120 - 800);
  mark->fLigatureIndex = 1;
  mark->fComponentIndex = 1;
  ASSERT_TRUE(sub.ApplyToRunAt(segment, 1, 0));
  EXPECT_EQ(mark->fXPlacementVal, 100 - 120 - 800);
}

TEST_F(GPOSMark, ProjectAndUndoStreamsKeepClassesAndPairs) {
  auto& sub = Read(TLookupKind::lkMarkToBase, Bytes(cMarkToBase));
  // Both lists are numbered before saving, since the stream refers to classes by index and a stale
  // number could load as another class.
  fs.Set.RebuildIds();
  fs.Font.fClasses.RebuildIds();
  TMemoryStream project;
  sub.SaveToProjectStreamVX14(project);
  project.SetPosition(0);
  auto& copy = NewSub(TLookupKind::lkMarkToBase);
  copy.LoadFromProjectStreamVX13(project, cFeatureSetStreamVersion);
  EXPECT_TRUE(copy.Matches(sub));
  EXPECT_FALSE(sub.Matches(sub));

  TGlyphClass* dotbelow = Single("dotbelow");
  dotbelow->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  TMemoryStream undo;
  // The undo data has to be taken before the deletion. The class is marked but still in the class
  // list, so the reload can find it and restore the pair.
  sub.SaveToUndoStream(undo);
  sub.DeleteMarkedGlyphs();
  EXPECT_EQ(Pairs(sub), "@M2B_M_1>Anchor_1");
  undo.SetPosition(0);
  sub.LoadFromUndoStream(undo);
  EXPECT_EQ(Pairs(sub), "@M2B_M_1>Anchor_1 dotbelow>Anchor_2");
  EXPECT_EQ(Names(*sub.fMarks), "@M2B_M_1[acute,grave] dotbelow[dotbelow]");

  TMemoryStream bad;
  for (int w : {0, 0, 1, 5, 0, 0}) WriteInteger(bad, w);
  bad.SetPosition(0);
  EXPECT_EQ(test::ExceptionMessage([&] { sub.LoadFromUndoStream(bad); }),
            "Undo/Redo stream error: Anchor Pair index out of bounds (5)");

  // An anchor index of 0 meant the entry/exit class up to version 10.
  TMemoryStream old;
  WriteInteger(old, 0);
  WriteInteger(old, 0);
  old.SetPosition(0);
  TMarkBaseSetAnchorPair pair(&fs.Set, nullptr, nullptr);
  // One stream is read under two versions: its zeros give the cursive class for version 10 and,
  // after rewinding, Anchor_1 for version 11. The version argument, not the data, picks the
  // meaning.
  pair.LoadFromProjectStreamVX13(old, 10);
  EXPECT_TRUE(pair.fAnchorClass->fIsCursive);
  old.SetPosition(0);
  pair.LoadFromProjectStreamVX13(old, 11);
  EXPECT_EQ(pair.fAnchorClass, Class("Anchor_1"));
}

TEST_F(GPOSMark, LookupKindsFollowTheMarkType) {
  TGPOSMarkToXXXLookup lookup(&fs.Set);
  EXPECT_EQ(lookup.GetLookupKind(), TLookupKind::lkMarkToBase);
  lookup.SetMarkType(TMarkType::mtMarkToMark);
  EXPECT_EQ(lookup.GetLookupKind(), TLookupKind::lkMarkToMark);
  // 7 is no named mark type. Setting it is accepted, and the error comes when the kind is asked
  // for.
  lookup.SetMarkType(static_cast<TMarkType>(7));
  EXPECT_EQ(test::ExceptionMessage([&] { lookup.GetLookupKind(); }), "Unknown lookup type");
  EXPECT_EQ(TGPOSMarkToLigatureLookup(&fs.Set).GetLookupKind(), TLookupKind::lkMarkToLigature);
}

TEST_F(GPOSMark, AutoClassAndBreakClass) {
  TAnchorClass& top = fs.Font.fClasses.CreateClass("top");
  auto& sub = NewSub(TLookupKind::lkMarkToBase);
  // The order c, a, b shows in the result: the joined class is named after c, its first glyph, and
  // keeps the glyphs as added.
  for (const char* b : {"c", "a", "b"}) sub.fBases->Add(Single(b));
  for (const char* m : {"grave", "acute"}) {
    sub.fMarks->Add(Single(m));
    sub.fPairs->ForceAnchor(Single(m), &top);
  }
  sub.AutoClass();
  EXPECT_EQ(Names(*sub.fBases), "@M2B_B__c[c,a,b]");
  EXPECT_EQ(Names(*sub.fMarks), "@M2B_M_1[grave,acute]");
  EXPECT_EQ(Pairs(sub), "@M2B_M_1>top");
  // AutoClass could join the marks because both pair with top, leaving one pair. Breaking the
  // class has to repeat that pair for both glyphs, or one would lose its anchor class.
  sub.BreakClass((*sub.fMarks)[0]);
  EXPECT_EQ(Names(*sub.fMarks), "grave[grave] acute[acute]");
  EXPECT_EQ(Pairs(sub), "grave>top acute>top");
}

// --- cursive attachment

TEST_F(GPOSMark, CursiveRecordsBecomeEntryAndExitAnchors) {
  // Coverage a b c; a exit only, b both, c neither.
  std::vector<uint8_t> bytes = Bytes({1, 36, 3, 0, 18, 24, 30, 0, 0,
                                      // anchors at 18, 24 and 30
                                      1, 500, 100, 1, 0, 100, 1, 450, 120,
                                      // coverage at 36
                                      1, 3, 1, 2, 3});
  auto& sub = Read<TGPOSCursiveLookupSub>(TLookupKind::lkCursiveAttachment, bytes);
  // fBases lists the glyphs with an exit and fMarks those with an entry. The record of b holds
  // offsets 24 and 30, entry first; the two zeros of c keep it out of both lists.
  EXPECT_EQ(Names(*sub.fBases), "a[a] b[b]");
  EXPECT_EQ(Names(*sub.fMarks), "b[b]");
  TGlyphAnchors& anchors = fs.Font.fAnchors;
  EXPECT_EQ(test::AnchorText(anchors.FindExit(fs.Font.Access("a"))), "500,100");
  EXPECT_EQ(test::AnchorText(anchors.FindEntry(fs.Font.Access("b"))), "0,100");
  EXPECT_EQ(test::AnchorText(anchors.FindExit(fs.Font.Access("b"))), "450,120");

  // Written: b once in the coverage with both offsets, a with exit only.
  const std::vector<uint8_t> written = Write(sub);
  // Records start at 6, entry before exit: a has 6 and 8, b has 10 and 12. The two lists must be
  // merged by glyph, or b would be written twice.
  ASSERT_EQ(test::Be16At(written, 4), 2);
  EXPECT_EQ(test::Be16At(written, 6), 0);
  EXPECT_NE(test::Be16At(written, 8), 0);
  EXPECT_NE(test::Be16At(written, 10), 0);
  EXPECT_NE(test::Be16At(written, 12), 0);

  bytes[5] = 2;  // two records for a coverage of three
  EXPECT_EQ(test::ExceptionMessage([&] { Read<TGPOSCursiveLookupSub>(TLookupKind::lkCursiveAttachment, bytes); }),
            "Expecting coverage table to be the same size as number of EntryExit records");

  auto& empty = NewSub<TGPOSCursiveLookupSub>(TLookupKind::lkCursiveAttachment);
  // The glyph a has an exit, but fMarks is empty: with no glyph to enter, nothing can join.
  empty.fBases->Add(Single("a"));
  EXPECT_TRUE(empty.GetEmpty());
}

TEST_F(GPOSMark, CursiveChainsJoinExitToEntry) {
  auto& sub = NewSub<TGPOSCursiveLookupSub>(TLookupKind::lkCursiveAttachment);
  for (const char* g : {"a", "b"}) sub.fBases->Add(Single(g));
  for (const char* g : {"b", "c"}) sub.fMarks->Add(Single(g));
  TGlyphAnchors& anchors = fs.Font.fAnchors;
  const auto set = [&](TOTGPOSAnchor& an, int16_t x, int16_t y) { an.fXCoord = x, an.fYCoord = y; };
  set(anchors.ForceExit(fs.Font.Access("a"), fs.Font.M(0)), 500, 100);
  set(anchors.ForceEntry(fs.Font.Access("b"), fs.Font.M(0)), 20, 150);
  set(anchors.ForceExit(fs.Font.Access("b"), fs.Font.M(0)), 400, 50);
  set(anchors.ForceEntry(fs.Font.Access("c"), fs.Font.M(0)), 10, 80);
  for (const bool rtlFlag : {false, true}) {
    SCOPED_TRACE(rtlFlag);
    // The flag belongs to the parent lookup, so one subtable with the same anchors serves both
    // ways of aligning.
    sub.fParent->fFlags = rtlFlag ? cLookupFlagRightToLeft : 0;
    TScriptSegment run;
    for (const char* g : {"a", "b", "c"}) run.Add(nullptr, fs.Font[g])->fFontAdvance = 600;
    // A join is made at the later glyph, whose entry meets the exit of the one before; glyph 0 has
    // none before it.
    EXPECT_FALSE(sub.ApplyToRunAt(run, 0, 0));
    ASSERT_TRUE(sub.ApplyToRunAt(run, 1, 0));
    ASSERT_TRUE(sub.ApplyToRunAt(run, 2, 0));
    run.AlignCursive();
    // Along the line: a ends at its exit, b starts at its entry.
    EXPECT_EQ(run.Items(0)->GetAdvanceWidth(), 500);
    EXPECT_EQ(run.Items(1)->fXPlacementVal, -20);
    // b is moved back 20 so that its entry lies at the exit of a; its own exit at 400 is then 380
    // from the pen, which becomes its advance.
    EXPECT_EQ(run.Items(1)->GetAdvanceWidth(), 400 - 20);
    // Across: the first glyph stays on the baseline, or the last one with
    // the right-to-left flag.
    const std::vector<int> y = {run.Items(0)->fYPlacementVal, run.Items(1)->fYPlacementVal,
                                run.Items(2)->fYPlacementVal};
    // With the flag c stays at 0, b is raised by 80 - 50 to 30 and a by another 150 - 100 to 80.
    // Without it a stays at 0, b goes to 100 - 150 = -50 and c to -50 + 50 - 80 = -80.
    if (rtlFlag)
      EXPECT_EQ(y, (std::vector<int>{150 - 100 + 80 - 50, 80 - 50, 0}));
    else
      EXPECT_EQ(y, (std::vector<int>{0, 100 - 150, 100 - 150 + 50 - 80}));
  }
}

}  // namespace
}  // namespace vf
