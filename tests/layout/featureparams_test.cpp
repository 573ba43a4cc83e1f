/*
 * Checks both directions of the naming data behind the size, ssNN and cvNN features. For writing,
 * a test fills the parts of params, calls AddToName with the name list and the feature list, and
 * then checks two results that must agree: the FeatureParams bytes, decoded by fontTools, and the
 * strings stored under the name ids in those bytes. Features have to be in the set before
 * AddToName, since it matches parameters to them by tag. For reading, bytes are loaded first, and
 * ProcessNaming then offers names whose ids decide where each text goes. The remaining tests cover
 * id allocation, project streams and the parameter list of named entries.
 */
#include "layout/featureparams.h"

#include <gtest/gtest.h>

#include "fontdata/namingtable.h"
#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// fontTools decodes FeatureParams bytes and prints their fields (sizes in
// points, as fontTools shows the decipoints).
constexpr const char* cFeatureParamsPeer = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables, otBase
kind, data = sys.argv[1], bytes.fromhex(sys.argv[2])
cls = {'size': otTables.FeatureParamsSize, 'ss': otTables.FeatureParamsStylisticSet,
       'cv': otTables.FeatureParamsCharacterVariants}[kind]
obj = cls()
obj.decompile(otBase.OTTableReader(data), TTFont())
if kind == 'size':
    v = [obj.DesignSize, obj.SubfamilyID, obj.SubfamilyNameID, obj.RangeStart, obj.RangeEnd]
elif kind == 'ss':
    v = [obj.Version, obj.UINameID]
else:
    v = [obj.Format, obj.FeatUILabelNameID, obj.FeatUITooltipTextNameID, obj.SampleTextNameID,
         obj.NumNamedParameters, obj.FirstParamUILabelNameID] + list(obj.Character)
print(' '.join(str(x) for x in v))
)";

// Every byte gives exactly two digits, which bytes.fromhex in the Python script depends on. The
// whole buffer is read from its start, so the stream position does not matter.
std::string Hex(TMemoryStream& aStream) {
  std::string text;
  const auto* p = static_cast<const uint8_t*>(aStream.Memory());
  for (int64_t i = 0; i < aStream.Size(); ++i) text += SafeFormat("%.2x", {static_cast<int>(p[i])});
  return text;
}

// A failed Python run is reported with its error text, but the function still returns, so the
// caller's comparison fails too. The line end added by print is stripped to allow a plain string
// comparison.
std::string Decoded(const std::string& aKind, TMemoryStream& aBytes) {
  test::TProcessResult r = test::RunPython(cFeatureParamsPeer, {aKind, Hex(aBytes)});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  while (!r.Output.empty() && (r.Output.back() == '\n' || r.Output.back() == '\r')) r.Output.pop_back();
  return r.Output;
}

// Looks only at platform 3, encoding 1 (Windows, Unicode BMP), with US English as the default
// language. An empty result means either that this platform list does not exist or that it lacks
// the id in that language.
std::string NameText(const TNameList& aNames, uint16_t aNameID, uint16_t aLanguage = 1033) {
  std::string text;
  const TNamePlatformList* p = aNames.GetNamePlatformList(3, 1);
  if (p) p->GetNameStringEx(aLanguage, aNameID, text);
  return text;
}

struct FeatureParamsTest : ::testing::Test {
  test::TTestFeatureSet fs{{"a", "b"}};
  TNameList names;
  TFeatureParams params;

  // The set takes ownership of the feature; the returned reference is for inspecting
  // fFeatureParams after AddToName.
  TOpenTypeFeature& AddFeature(const char* aTag) {
    return *fs.Set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&fs.Set, OTTag(aTag)));
  }
  // Uses the same platform, encoding and language that NameText reads by default.
  void AddName(uint16_t aNameID, const std::string& aText) { names.SetNameString(3, 1, aText, aNameID, 1033); }
};

TEST_F(FeatureParamsTest, OpticalSizeDecodesInFontToolsWithItsSubfamilyName) {
  TOpenTypeFeature& size = AddFeature("size");
  // Occupies the first font-specific id, so the subfamily name has to move on to 257.
  AddName(256, "in use");
  TFeatureParamOpticalSize& os = params.fOTLFFeatureParamOpticalSize;
  // Sizes are in decipoints: 120 is 12.0 points, and the range 90 to 160 is 9.0 to 16.0.
  os.fDesignSize = 120;
  os.fSubfamilyValue = 2;
  os.fRangeStartAfter = 90;
  os.fRangeEndAt = 160;
  os.AddNaming(1033, 0, "Caption");
  os.AddNaming(1031, 0, "Beschriftung");
  // A second text for the same language and name is turned down, and "Caption" stays.
  EXPECT_FALSE(os.AddNaming(1033, 0, "Again"));
  params.AddToName(names, fs.Set.fFeatures);
  EXPECT_EQ(os.fUISubfamilyNameID, 257);
  EXPECT_EQ(Decoded("size", size.fFeatureParams), "12.0 2 257 9.0 16.0");
  EXPECT_EQ(NameText(names, 257), "Caption");
  // Both languages share the one id 257, because translations are records of the same name.
  EXPECT_EQ(NameText(names, 257, 1031), "Beschriftung");
  EXPECT_EQ(NameText(names, 256), "in use");
}

// With the subfamily value left at 0, only the design size is written. The range 80 to 120 comes
// out as zeros and "Regular" uses up no name id.
TEST_F(FeatureParamsTest, OpticalSizeWithoutSubfamilyWritesNoName) {
  TOpenTypeFeature& size = AddFeature("size");
  TFeatureParamOpticalSize& os = params.fOTLFFeatureParamOpticalSize;
  os.fDesignSize = 100;
  os.fRangeStartAfter = 80;
  os.fRangeEndAt = 120;
  os.AddNaming(1033, 0, "Regular");
  params.AddToName(names, fs.Set.fFeatures);
  EXPECT_EQ(Decoded("size", size.fFeatureParams), "10.0 0 0 0.0 0.0");
  EXPECT_EQ(names.GetCount(), 0);
}

// A design size of 0 means there is no optical size to write, even with a subfamily value present,
// so bytes already in the feature must survive.
TEST_F(FeatureParamsTest, OpticalSizeOfDesignSizeZeroKeepsTheFeatureBytes) {
  TOpenTypeFeature& size = AddFeature("size");
  WriteBigEndianWord(size.fFeatureParams, 0xABCD);
  params.fOTLFFeatureParamOpticalSize.fSubfamilyValue = 3;
  params.AddToName(names, fs.Set.fFeatures);
  EXPECT_EQ(Hex(size.fFeatureParams), "ABCD");
}

TEST_F(FeatureParamsTest, StylisticSetsNameOnlySetsWithFeatureAndNames) {
  TOpenTypeFeature& ss01 = AddFeature("ss01");
  TOpenTypeFeature& ss02 = AddFeature("ss02");
  // A second feature with the same tag, as happens when scripts have their own variant, must
  // receive identical bytes and not a name id of its own.
  TOpenTypeFeature& ss01b = AddFeature("ss01");
  WriteBigEndianWord(ss02.fFeatureParams, 0x1234);
  TFeatureParamStylisticSets& ss = params.fOTLFFeatureParamStylisticSets;
  // The second argument is the set number as in the tag, so 1 belongs to ss01.
  ss.AddNaming(1033, 1, "Round dots");
  ss.AddNaming(1036, 1, "Points ronds");
  ss.AddNaming(1033, 3, "No feature");
  params.AddToName(names, fs.Set.fFeatures);
  EXPECT_EQ(Decoded("ss", ss01.fFeatureParams), "0 256");
  EXPECT_EQ(Hex(ss01b.fFeatureParams), Hex(ss01.fFeatureParams));
  EXPECT_EQ(Hex(ss02.fFeatureParams), "1234");  // no names: unchanged
  EXPECT_EQ(NameText(names, 256), "Round dots");
  EXPECT_EQ(NameText(names, 256, 1036), "Points ronds");
  // Set 3 has a name but no ss03 feature, so it must not take the next id.
  EXPECT_EQ(NameText(names, 257), "");
}

TEST_F(FeatureParamsTest, CharacterVariantDecodesInFontToolsWithConsecutiveParameterIds) {
  TOpenTypeFeature& cv05 = AddFeature("cv05");
  // Items counts from 0 while the tags count from 1, so cv05 is item 4.
  TCharacterVariant& cv = params.fOTLFFeatureParamCharacterVariants.Items(4);
  // Added out of order on purpose: ids must follow the keys 100, 101, 102 and not the order of
  // adding, because the font stores only the first id and the number of parameters.
  cv.fNames.AddName(1033, 102, "Third");
  cv.fNames.AddName(1033, 1, "Alternate g");
  cv.fNames.AddName(1033, 100, "First");
  cv.fNames.AddName(1033, 101, "Second");
  cv.fCharacters.Add('g');
  // A code point above 0xFFFF shows that characters are stored in 24 bits.
  cv.fCharacters.Add(0x1F600);
  params.AddToName(names, fs.Set.fFeatures);
  // Format 0, label 256, no tooltip, no sample text, three parameters from 257, then the
  // characters 103 ('g') and 128512 (0x1F600).
  EXPECT_EQ(Decoded("cv", cv05.fFeatureParams), "0 256 0 0 3 257 103 128512");
  EXPECT_EQ(NameText(names, 256), "Alternate g");
  EXPECT_EQ(NameText(names, 257), "First");
  EXPECT_EQ(NameText(names, 258), "Second");
  EXPECT_EQ(NameText(names, 259), "Third");
}

// The labels of named parameters must not land on names in use: the run of
// consecutive ids is reserved clear of them, also without a first label.
TEST_F(FeatureParamsTest, CharacterVariantParameterLabelsNeverOverwriteNamesInUse) {
  AddName(1, "Family");
  // Splits the free ids: only 256 and 257 are left below it.
  AddName(258, "Kept");
  TOpenTypeFeature& cv01 = AddFeature("cv01");
  TOpenTypeFeature& cv02 = AddFeature("cv02");
  TFeatureParamCharacterVariants& cvs = params.fOTLFFeatureParamCharacterVariants;
  cvs.Items(0).fNames.AddName(1033, 100, "P1");
  cvs.Items(0).fNames.AddName(1033, 101, "P2");
  cvs.Items(0).fNames.AddName(1033, 102, "P3");
  cvs.Items(1).fNames.AddName(1033, 101, "Only second");
  TOpenTypeFeature& size = AddFeature("size");
  params.fOTLFFeatureParamOpticalSize.fDesignSize = 100;
  params.fOTLFFeatureParamOpticalSize.fSubfamilyValue = 1;
  params.fOTLFFeatureParamOpticalSize.AddNaming(1033, 0, "Sub");
  params.AddToName(names, fs.Set.fFeatures);
  // Three consecutive ids from 256 would run over 258, so the run becomes 259 to 261. No label was
  // given, hence the 0 in the second field.
  EXPECT_EQ(Decoded("cv", cv01.fFeatureParams), "0 0 0 0 3 259");
  EXPECT_EQ(NameText(names, 258), "Kept");
  EXPECT_EQ(NameText(names, 259), "P1");
  EXPECT_EQ(NameText(names, 261), "P3");
  // cv02: parameter 2 only; its run starts after the ids of cv01 and the
  // empty first slot is not handed to anything else.
  EXPECT_EQ(Decoded("cv", cv02.fFeatureParams), "0 0 0 0 2 256");
  // Two slots fit into 256 and 257, and the parameter with key 101 takes the second of them.
  EXPECT_EQ(NameText(names, 257), "Only second");
  EXPECT_EQ(NameText(names, 1), "Family");
  // The unnamed first slot of cv02 (256) stays reserved for the pass.
  EXPECT_EQ(Decoded("size", size.fFeatureParams), "10.0 1 262 0.0 0.0");
}

// A run that no longer fits the font-specific ids is a clear error.
TEST_F(FeatureParamsTest, NoFreeRunOfNameIdsIsRefused) {
  AddName(300, "Used");
  TFreeNameIds ids(names);
  EXPECT_EQ(ids.NextRun(44), 256);  // 256..299
  // From 301 there are 65535 - 301 + 1 = 65235 ids left, so one more cannot fit. The refused
  // request must reserve nothing, or the next call would fail as well.
  EXPECT_EQ(test::ExceptionMessage([&] { ids.NextRun(65236); }), "No run of 65236 free font-specific name ids left");
  EXPECT_EQ(ids.NextRun(65235), 301);  // 301..65535
}

TEST_F(FeatureParamsTest, ReadingBackByNameIdsRestoresTheStrings) {
  // The ids as a font's FeatureParams name them.
  TMemoryStream cvBytes;
  // In order: format, label 300, tooltip 301, no sample text, two parameters from 310, one
  // character.
  for (uint16_t v : {0, 300, 301, 0, 2, 310, 1}) WriteBigEndianWord(cvBytes, v);
  WriteBigEndianUInt24(cvBytes, 0x41);
  cvBytes.SetPosition(0);
  TFeatureParamCharacterVariants& cvs = params.fOTLFFeatureParamCharacterVariants;
  cvs.LoadFeatureParamsFromStream(6, cvBytes);
  TFeatureParamStylisticSets& ss = params.fOTLFFeatureParamStylisticSets;
  TMemoryStream ssBytes;
  WriteBigEndianWord(ssBytes, 0);
  // The same id as the tooltip above, so one name has to reach two places.
  WriteBigEndianWord(ssBytes, 301);
  ssBytes.SetPosition(0);
  ss.LoadFeatureParamsFromStream(4, ssBytes);
  params.fOTLFFeatureParamOpticalSize.fSubfamilyValue = 1;
  params.fOTLFFeatureParamOpticalSize.fUISubfamilyNameID = 320;

  // Id 0 stands for an absent name, here the sample text, and must never match.
  EXPECT_FALSE(params.ProcessNaming(1033, 0, "zero"));
  EXPECT_TRUE(params.ProcessNaming(1033, 300, "Label"));
  EXPECT_TRUE(params.ProcessNaming(1033, 301, "Shared"));
  // The second parameter has id 310 + 1 = 311; with two parameters 312 is already outside.
  EXPECT_TRUE(params.ProcessNaming(1033, 311, "Param 2"));
  EXPECT_FALSE(params.ProcessNaming(1033, 312, "beyond the parameters"));
  EXPECT_TRUE(params.ProcessNaming(1033, 320, "Subfamily"));
  const TCharacterVariant& cv = cvs.Items(6);
  EXPECT_TRUE(cv.fIsAvailable);
  EXPECT_EQ(cv.fCharacters.Count(), 1);
  EXPECT_EQ(cv.fNames.DefaultName(cCVNameLabel), "Label");
  EXPECT_EQ(cv.fNames.DefaultName(cCVNameTooltip), "Shared");
  EXPECT_EQ(cv.fNames.DefaultName(cCVNameFirstParameter + 1), "Param 2");
  EXPECT_TRUE(ss.IncludesStylisticSet(4));
  EXPECT_EQ(params.fOTLFFeatureParamOpticalSize.fNames.Count(), 1);
}

TEST_F(FeatureParamsTest, TruncatedCharacterVariantParametersAreRefused) {
  TMemoryStream bytes;
  // Announces 5000 characters of three bytes each, although only one follows.
  for (uint16_t v : {0, 300, 0, 0, 0, 0, 5000}) WriteBigEndianWord(bytes, v);
  WriteBigEndianUInt24(bytes, 0x41);
  bytes.SetPosition(0);
  EXPECT_THROW(params.fOTLFFeatureParamCharacterVariants.LoadFeatureParamsFromStream(0, bytes), EFeatureSetException);
  TMemoryStream shortBytes;
  // Ends right after the format word, so the next read runs out of data.
  WriteBigEndianWord(shortBytes, 0);
  shortBytes.SetPosition(0);
  EXPECT_THROW(params.fOTLFFeatureParamCharacterVariants.LoadFeatureParamsFromStream(0, shortBytes), EReadError);
}

TEST_F(FeatureParamsTest, IncludesCharacterVariantOutsideTheRangeIsFalse) {
  TFeatureParamCharacterVariants& cvs = params.fOTLFFeatureParamCharacterVariants;
  // The last valid index, cv99. A character alone, without names, is enough for the variant to
  // count as included.
  cvs.Items(98).fCharacters.Add(0x41);
  EXPECT_TRUE(cvs.IncludesCharacterVariant(98));
  EXPECT_FALSE(cvs.IncludesCharacterVariant(99));
  EXPECT_FALSE(cvs.IncludesCharacterVariant(-1));
  // Index 0 is inside the range but has no content.
  EXPECT_FALSE(cvs.IncludesCharacterVariant(0));
}

TEST_F(FeatureParamsTest, ProjectStreamRoundTripAndLegacyMarker) {
  params.fOTLFFeatureParamOpticalSize.fDesignSize = 110;
  // Name ids are given out anew when names are written, so this one must not come back from the
  // project stream.
  params.fOTLFFeatureParamOpticalSize.fUISubfamilyNameID = 999;
  params.fOTLFFeatureParamOpticalSize.AddNaming(1033, 0, "Text");
  params.fOTLFFeatureParamStylisticSets.AddNaming(1033, 7, "Set seven");
  params.fOTLFFeatureParamCharacterVariants.Items(12).fNames.AddName(1033, 1, "cv13");
  params.fOTLFFeatureParamCharacterVariants.Items(12).fCharacters.Add(0x61);
  TMemoryStream stream;
  params.SaveToProjectStream(stream);
  stream.SetPosition(0);
  TFeatureParams back;
  // Loading has to replace what was there: one set name remains afterwards, not two.
  back.fOTLFFeatureParamStylisticSets.AddNaming(1033, 1, "stale");
  back.LoadFromProjectStream(stream);
  EXPECT_EQ(back.fOTLFFeatureParamOpticalSize.fDesignSize, 110);
  EXPECT_EQ(back.fOTLFFeatureParamOpticalSize.fUISubfamilyNameID, 0);
  EXPECT_EQ(back.fOTLFFeatureParamStylisticSets.fNames.Count(), 1);
  EXPECT_TRUE(back.fOTLFFeatureParamStylisticSets.IncludesStylisticSet(7));
  EXPECT_EQ(back.fOTLFFeatureParamCharacterVariants.Items(12).fNames.DefaultName(1), "cv13");
  EXPECT_EQ(back.fOTLFFeatureParamCharacterVariants.Items(12).fCharacters.Count(), 1);

  for (uint16_t marker : {uint16_t{1244}, uint16_t{1243}}) {
    TMemoryStream legacy;
    WriteBoolean(legacy, true);
    // The same value in all four words, as the check below looks only at the design size.
    for (int i = 0; i < 4; ++i) WriteBigEndianWord(legacy, 50);
    TNameInfoList().SaveToStream(legacy);
    WriteBoolean(legacy, true);
    params.fOTLFFeatureParamStylisticSets.fNames.SaveToStream(legacy);
    WriteBoolean(legacy, true);
    WriteBigEndianWord(legacy, marker);
    for (const auto& cv : params.fOTLFFeatureParamCharacterVariants.fItems) cv->SaveToStream(legacy);
    legacy.SetPosition(0);
    TFeatureParams old;
    old.LoadFromProjectStreamVX13(legacy);
    EXPECT_EQ(old.fOTLFFeatureParamOpticalSize.fDesignSize, 50);
    EXPECT_TRUE(old.fOTLFFeatureParamStylisticSets.IncludesStylisticSet(7));
    // The variants are taken over only after marker 1244; with 1243 they are left out although the
    // same data follows.
    EXPECT_EQ(old.fOTLFFeatureParamCharacterVariants.IncludesCharacterVariant(12), marker == 1244);
  }

  TMemoryStream truncated;
  params.SaveToProjectStream(truncated);
  truncated.SetSize(truncated.Size() - 3);
  truncated.SetPosition(0);
  EXPECT_THROW(back.LoadFromProjectStream(truncated), EReadError);
}

TEST(FeatureParamList, FindByNameAnswersTheLastOfThatName) {
  TFeatureParamList list;
  TFeatureParam* first = list.AddFeatureParam(nullptr, "p");
  // A repeated name gives a new entry; the lookup then finds the later one and respects upper and
  // lower case.
  TFeatureParam* second = list.AddFeatureParam(nullptr, "p");
  EXPECT_NE(first, second);
  EXPECT_EQ(list.FindByName("p"), second);
  EXPECT_EQ(list.FindByName("P"), nullptr);
  second->SetFeatureParamType(TFeatureParamType::fptcvar);
  EXPECT_TRUE(second->fCharacterVariant);
  EXPECT_FALSE(second->fOpticalSize);
  // Choosing a type creates its part and already makes the entry non-empty, before any field is
  // filled.
  EXPECT_FALSE(second->Empty());
}

}  // namespace
}  // namespace vf
