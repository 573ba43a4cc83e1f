// The feature set as a whole: its project block in the current and the older
// versions, content comparison, copying, merging, the update bracket and
// damaged blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "layout/featuresetoptimizer.h"
#include "layout/opentypefeatureset.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "testlookup.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

std::vector<uint8_t> FeatureSetStreamBytes(TMemoryStream& aStream) { return aStream.Bytes(); }

// Copied with memcpy because offsets need not be aligned for an int32_t. There is no bounds check:
// four bytes must exist at aOffset.
int32_t IntAt(const std::vector<uint8_t>& aBytes, size_t aOffset) {
  int32_t v = 0;
  std::memcpy(&v, aBytes.data() + aOffset, 4);
  return v;
}

// Overwrites four bytes in place, so the length and all other offsets of a saved block stay as
// they were. Tests use it to damage exactly one field.
void PutInt(std::vector<uint8_t>& aBytes, size_t aOffset, int32_t aValue) {
  std::memcpy(aBytes.data() + aOffset, &aValue, 4);
}

class FeatureSet : public ::testing::Test {
protected:
  // Must run before any lookup is created, since AddLookup below relies on the registered test
  // classes.
  static void SetUpTestSuite() { test::RegisterTestLookups(); }
  FeatureSet() : fFont({"a", "b", "c"}) {
    TVariationAxis& axis = fFont.fAxes.AddVariationAxis();
    axis.AxisTag = TTag("wght");
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    // Done after the axis is complete, so that its id is settled before conditions refer to it in
    // saved blocks.
    fFont.fAxes.RebuildIds();
    // Both sets share the font, so glyphs and axes read into fOther can be compared by pointer
    // with those in fSet.
    for (TOpenTypeFeatureSet* s : {&fSet, &fOther}) s->fLayoutFont = &fFont;
  }

  // A null aLookup gives a feature without lookups. The feature only refers to the lookup, which
  // belongs to the set.
  TOpenTypeFeature* AddFeature(TOpenTypeFeatureSet& aSet, const char* aTag, TAbstractFeatureSetLookup* aLookup) {
    TOpenTypeFeature* f = aSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&aSet, OTTag(aTag)));
    if (aLookup) f->fLookups.Add(aLookup);
    return f;
  }
  TAbstractFeatureSetLookup* AddLookup(TOpenTypeFeatureSet& aSet, TLookupKind aKind, const char* aName,
                                       const char* aFrom, const char* aTo) {
    TAbstractFeatureSetLookup* lookup = aSet.AddLookup(aKind);
    lookup->fName = aName;
    // The cast holds only because the registered test lookups create TTestLookupSub subtables; a
    // kind that is not registered that way must not be passed here.
    auto& sub = static_cast<test::TTestLookupSub&>(*lookup->AddSubTable(std::string(aName) + "_1"));
    // One glyph pair per lookup makes the contents differ between lookups, so a mix-up shows in
    // comparisons.
    sub.fPairs.emplace_back(fFont[aFrom], fFont[aTo]);
    return lookup;
  }

  // Something in every section.
  void Populate(TOpenTypeFeatureSet& aSet) {
    aSet.fAnchorClasses.CreateClass("top");
    TGlyphClass* letters = aSet.fGlyphClasses.Add(std::make_unique<TGlyphClass>(&aSet, TGlyphClassSource::gcsUser));
    letters->fName = "Letters";
    letters->AddGlyph(fFont["a"]);
    letters->AddGlyph(fFont["b"]);
    // The order of creation is relied on by index in the tests: lookups are sub 0, pos 1, bold 2,
    // and the features below are liga 0, kern 1, liga with the bold lookup 2.
    TAbstractFeatureSetLookup* gsub = AddLookup(aSet, TLookupKind::lkSingleSubstitution, "sub", "a", "b");
    TAbstractFeatureSetLookup* gpos = AddLookup(aSet, TLookupKind::lkCursiveAttachment, "pos", "b", "c");
    TAbstractFeatureSetLookup* bold = AddLookup(aSet, TLookupKind::lkSingleSubstitution, "bold", "a", "c");
    TOpenTypeFeature* liga = AddFeature(aSet, "liga", gsub);
    TOpenTypeFeature* kern = AddFeature(aSet, "kern", gpos);
    TOpenTypeFeature* ligaBold = AddFeature(aSet, "liga", bold);
    TOpenTypeFeatureScript* latn = aSet.fScripts.ForceByEnum(OTTag("latn"));
    // Adding the default tag also sets fDefaultLanguage, which the next line uses, so these two
    // lines cannot be swapped.
    latn->AddLanguage(DefaultLanguageSystemTag)->fFeatures.Add(liga);
    latn->fDefaultLanguage->fFeatures.Add(kern);
    // The second language system using liga; the reference counter test expects 2 because of it.
    latn->AddLanguage(OTTag("TRK"))->fFeatures.Add(liga);
    aSet.fFeatureParams.fOTLFFeatureParamStylisticSets.AddNaming(1033, 1, "Open forms");
    TOpenTypeFeatureVariation* v = aSet.fVariations.AddVariation();
    // For axis values from 600 to 900 the plain liga is replaced by feature 2. No script refers to
    // that feature, so this substitution is its only user.
    v->fConditions.AddConditionUser(&fFont.fAxes[0], 600, 900);
    v->fSubstitutions.AddSubstitution(liga, ligaBold);
  }

  std::vector<uint8_t> Saved(TOpenTypeFeatureSet& aSet) {
    TMemoryStream stream;
    aSet.SaveToProjectStreamEx(stream);
    return FeatureSetStreamBytes(stream);
  }
  // The stream reads directly from aBytes, which therefore has to stay alive and unchanged during
  // the load.
  void Load(TOpenTypeFeatureSet& aSet, const std::vector<uint8_t>& aBytes) {
    TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    aSet.LoadFromProjectStreamEx(in);
  }

  // Declared before the sets, so it is constructed first and destroyed last; the sets hold
  // pointers to it.
  test::TAxesFont fFont;
  TOpenTypeFeatureSet fSet, fOther;
};

TEST_F(FeatureSet, EmptySetWritesOnlyTheParameterSection) {
  const std::vector<uint8_t> bytes = Saved(fSet);
  // The header has 36 bytes: the version and eight section offsets of four bytes each.
  ASSERT_GT(bytes.size(), 36u);
  EXPECT_EQ(IntAt(bytes, 0), cFeatureSetStreamVersion);
  // Offsets count from the end of the version number. Section 6, the parameters, is written even
  // for an empty set and starts directly behind the table, at 8 * 4 = 32, which is byte 36 of the
  // block.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(IntAt(bytes, 4 + 4 * i), i == 6 ? 32 : 0) << "section " << i;
  TMemoryStream params;
  fSet.fFeatureParams.SaveToProjectStream(params);
  EXPECT_EQ(bytes.size(), 36u + static_cast<size_t>(params.Size()));
  EXPECT_TRUE(fSet.IsEmpty());
}

TEST_F(FeatureSet, CurrentBlockRoundTripsComparesEqualAndIsDeterministic) {
  Populate(fSet);
  const std::vector<uint8_t> bytes = Saved(fSet);
  Load(fOther, bytes);
  EXPECT_TRUE(fOther.EqualContent(fSet));
  EXPECT_TRUE(fSet.EqualContent(fSet));
  EXPECT_EQ(Saved(fOther), bytes);
  // Loading and comparing must leave the source unchanged, and a repeated save must give the same
  // bytes.
  EXPECT_EQ(Saved(fSet), bytes);

  ASSERT_EQ(fOther.fScripts.Count(), 1);
  TOpenTypeFeatureLanguage* trk = fOther.fScripts[0]->fLanguages.FindByTag(OTTag("TRK"));
  ASSERT_TRUE(trk);
  // References must lead to the features of the loaded set itself, not to those of the set that
  // was saved.
  EXPECT_EQ(trk->fFeatures[0], fOther.fFeatures[0]);
  EXPECT_EQ(fOther.fVariations[0]->fSubstitutions[0]->fFeatureTo, fOther.fFeatures[2]);
  // Axes belong to the font, so here the pointer is the same one the saved set used.
  EXPECT_EQ(fOther.fVariations[0]->fConditions[0]->fAxis, &fFont.fAxes[0]);
  EXPECT_EQ(fOther.fAnchorClasses[0].fName, "top");

  // A copy writes the same bytes; reordered lookups do not compare equal.
  TOpenTypeFeatureSet copy;
  copy.fLayoutFont = &fFont;
  copy.AssignVX14(fSet);
  EXPECT_EQ(Saved(copy), bytes);
  // The content is the same, but lookup order matters for layout, so the comparison has to notice
  // the swap.
  copy.fLookups.Move(0, 1);
  EXPECT_FALSE(copy.EqualContent(fSet));
}

TEST_F(FeatureSet, SectionsWithOffsetZeroAreNotRead) {
  Populate(fSet);
  std::vector<uint8_t> bytes = Saved(fSet);
  // Entry 5 lies at byte 4 + 20 = 24. Clearing it leaves the script data in the block, and the
  // later sections are still found through their own offsets.
  PutInt(bytes, 4 + 4 * 5, 0);  // the scripts
  Load(fOther, bytes);
  EXPECT_EQ(fOther.fScripts.Count(), 0);
  EXPECT_EQ(fOther.fFeatures.Count(), 3);
  EXPECT_EQ(fOther.fVariations.Count(), 1);
}

TEST_F(FeatureSet, VersionElevenBlockReads) {
  Populate(fSet);
  TMemoryStream stream;
  // SaveToProjectStream writes no version number itself, so the test puts it in front for the
  // loader to choose the right form.
  WriteInteger(stream, 11);
  fSet.SaveToProjectStream(stream);
  Load(fOther, FeatureSetStreamBytes(stream));
  EXPECT_TRUE(fOther.EqualContent(fSet));
}

// Version 10: classes, lookups, features, scripts and the legacy parameter
// form; loaded over a set that has anchor classes and variations, which stay.
TEST_F(FeatureSet, VersionTenBlockKeepsAnchorClassesAndVariations) {
  Populate(fSet);
  Populate(fOther);
  fOther.fAnchorClasses.CreateClass("bottom");
  // The sections are saved one by one here, and they refer to each other by id, so the ids have to
  // be current first.
  fSet.RebuildIds();
  TMemoryStream stream;
  WriteInteger(stream, 10);
  fSet.fGlyphClasses.SaveToProjectStream(stream);
  fSet.fLookups.SaveToProjectStream(stream);
  fSet.fFeatures.SaveToProjectStream(stream);
  fSet.fScripts.SaveToProjectStream(stream);
  // Legacy parameters: a flag before the size, the set names and the
  // character variants (absent: no marker).
  TNameInfoList names;
  names.AddName(1033, 1, "Open forms");
  WriteBoolean(stream, true);
  // Four zero words and an empty name list: the optical size part is present but has no values.
  for (int i = 0; i < 4; ++i) WriteBigEndianWord(stream, 0);
  TNameInfoList().SaveToStream(stream);
  WriteBoolean(stream, true);
  names.SaveToStream(stream);
  WriteBoolean(stream, false);
  WriteBigEndianWord(stream, 0);
  Load(fOther, FeatureSetStreamBytes(stream));

  // Both "top" and "bottom" survive, since this version has no section for anchor classes.
  EXPECT_EQ(fOther.fAnchorClasses.Count(), 2);
  ASSERT_EQ(fOther.fVariations.Count(), 1);
  // The variation that stayed had pointed to features which the load replaced. It must now point
  // to the new ones at the same positions, 0 and 2, and not to deleted objects.
  EXPECT_EQ(fOther.fVariations[0]->fSubstitutions[0]->fFeatureFrom, fOther.fFeatures[0]);
  EXPECT_EQ(fOther.fVariations[0]->fSubstitutions[0]->fFeatureTo, fOther.fFeatures[2]);
  EXPECT_EQ(fOther.fLookups.Count(), 3);
  EXPECT_EQ(fOther.fScripts[0]->fDefaultLanguage->fFeatures.Count(), 2);
  EXPECT_EQ(fOther.fFeatureParams.fOTLFFeatureParamStylisticSets.fNames.Count(), 1);
  EXPECT_TRUE(fOther.fFeatures[0]->fLookups[0] == fOther.fLookups[0]);
}

TEST_F(FeatureSet, DamagedBlocksAreRefused) {
  Populate(fSet);
  const std::vector<uint8_t> good = Saved(fSet);
  // Taken from the undamaged block, because the position depends on the length of the sections
  // before it.
  const int32_t scriptOffset = IntAt(good, 4 + 4 * 5);
  // Each case changes one thing in a copy of a good block. An offset has to lie behind the 32-byte
  // table and within the data, so 8, -4 and 1 << 20 are all refused.
  struct TCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Damage;
    const char* Message;
  } cases[] = {
      {"version 13", [](auto& b) { PutInt(b, 0, 13); }, "Unsupported OpenType feature format 0000000D"},
      {"version 1", [](auto& b) { PutInt(b, 0, 1); }, "Unsupported OpenType feature format 00000001"},
      {"offset past the end", [](auto& b) { PutInt(b, 4 + 4 * 3, 1 << 20); }, "lies outside the data"},
      {"offset inside the table", [](auto& b) { PutInt(b, 4 + 4 * 3, 8); }, "lies outside the data"},
      {"negative offset", [](auto& b) { PutInt(b, 4 + 4 * 3, -4); }, "lies outside the data"},
      {"truncated", [](auto& b) { b.resize(b.size() - 5); }, ""},
      // The default language's first feature id (after count, name, comment,
      // tag, then the language's own name, comment and tag).
      {"bad feature id",
       [&](auto& b) {
         // The offset counts from behind the version number, hence the 4.
         const size_t script = 4 + static_cast<size_t>(scriptOffset);
         ASSERT_EQ(IntAt(b, script), 1);
         // Scan for the default language's feature count 2 followed by ids 0, 1.
         for (size_t i = script; i + 12 <= b.size(); ++i)
           if (IntAt(b, i) == 2 && IntAt(b, i + 4) == 0 && IntAt(b, i + 8) == 1) {
             // Three features exist, so only the ids 0 to 2 are valid.
             PutInt(b, i + 8, 77);
             return;
           }
         // Without the pattern nothing would be damaged, and the case would fail later with a
         // misleading message.
         FAIL() << "no feature list found";
       },
       "out of bounds (77)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bytes = good;
    c.Damage(bytes);
    // A new set for every case, so that a load which broke off cannot influence the next one.
    TOpenTypeFeatureSet read;
    read.fLayoutFont = &fFont;
    const std::string message = test::ExceptionMessage([&] { Load(read, bytes); });
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
  }

  // Conditions on axes of a font without a design space.
  test::TTestFont flat({"a", "b", "c"});
  // The glyph names are the same as in the fixture's font, which leaves the missing axes as the
  // reason for refusing a good block.
  TOpenTypeFeatureSet read;
  read.fLayoutFont = &flat;
  EXPECT_NE(test::ExceptionMessage([&] { Load(read, good); }).find("The font has no variation axes"), std::string::npos);
}

TEST_F(FeatureSet, UpdateBracketDefersTheRecount) {
  Populate(fSet);
  fSet.UpdateReferenceCounters();
  TOpenTypeFeature* liga = fSet.fFeatures[0];
  TOpenTypeFeature* kern = fSet.fFeatures[1];
  EXPECT_EQ(liga->fRefCount, 2);  // two language systems
  EXPECT_EQ(kern->fRefCount, 1);
  EXPECT_EQ(fSet.fFeatures[2]->fRefCount, 1);  // the variation's substitute
  // The bold lookup is counted through feature 2, which is itself in use only through the
  // variation.
  EXPECT_EQ(fSet.fLookups[2]->fRefCount, 1);

  fSet.BeginUpdate();
  fSet.fScripts[0]->fDefaultLanguage->fFeatures.Remove(kern);
  fSet.Recount();
  // Inside the bracket the recount is only noted, so the count still has the value from before the
  // removal.
  EXPECT_EQ(kern->fRefCount, 1);
  fSet.EndUpdate();
  EXPECT_EQ(kern->fRefCount, 0);
  // The kern feature still exists and still lists this lookup, but lookups count only through
  // features that are in use.
  EXPECT_EQ(fSet.fLookups[1]->fRefCount, 0);
}

// Parameter names and variations alone leave the set empty, whereas a single anchor class makes it
// count as filled.
TEST_F(FeatureSet, EmptinessIgnoresParametersAnchorsAndVariations) {
  fSet.fFeatureParams.fOTLFFeatureParamStylisticSets.AddNaming(1033, 1, "Open forms");
  fSet.fVariations.AddVariation();
  EXPECT_TRUE(fSet.IsEmpty());
  fSet.fAnchorClasses.CreateClass("top");
  EXPECT_FALSE(fSet.IsEmpty());
  // With false the anchor classes are kept, which is why the set is still not empty, while the
  // variations go.
  fSet.Clear(false);
  EXPECT_FALSE(fSet.IsEmpty());
  EXPECT_EQ(fSet.fVariations.Count(), 0);
  fSet.Clear(true);
  EXPECT_TRUE(fSet.IsEmpty());
}

TEST_F(FeatureSet, MergeKeepsAnchorClassesAndCopiesTakeTheGDEFClasses) {
  Populate(fSet);
  // Class0 is not an ordinary entry of the class list, so merging has to map it separately to the
  // target's own Class0.
  fSet.fAttachClasses.Add(fSet.fGlyphClasses.Class0());
  fSet.fAttachClasses.Add(fSet.fGlyphClasses[0]);
  fOther.fAnchorClasses.CreateClass("bottom");
  fOther.Merge(fSet);
  ASSERT_EQ(fOther.fAnchorClasses.Count(), 2);
  // The target's classes keep their place and the merged ones follow behind.
  EXPECT_EQ(fOther.fAnchorClasses[0].fName, "bottom");
  EXPECT_EQ(fOther.fAnchorClasses[1].fName, "top");
  ASSERT_EQ(fOther.fAttachClasses.Count(), 2);
  EXPECT_EQ(fOther.fAttachClasses[0], fOther.fGlyphClasses.Class0());
  // The attachment class must be the merged copy inside fOther; a pointer into fSet would dangle
  // once that set is gone.
  EXPECT_EQ(fOther.fAttachClasses[1], fOther.fGlyphClasses[0]);
  EXPECT_EQ(fOther.fLookups.Count(), 3);

  fOther.AssignVX14(fSet);
  // Assigning replaces where merging adds: "bottom" is gone and only "top" is left.
  EXPECT_EQ(fOther.fAnchorClasses.Count(), 1);
}

// The anchors travel in their own section once the font gives the set an
// anchor store; without one a block holding anchors is refused.
class TFakeAnchors : public IFeatureSetAnchors {
public:
  // Stands in for real anchors: plain numbers are enough to see whether the content travels.
  std::vector<int32_t> fGlyphs;
  bool IsEmpty() const override { return fGlyphs.empty(); }
  void Clear() override { fGlyphs.clear(); }
  void ClearReferences() override {}
  // The cast requires that both sets use this class, as the tests arrange; the same goes for
  // Merge.
  void Assign(const IFeatureSetAnchors& aSource) override { fGlyphs = static_cast<const TFakeAnchors&>(aSource).fGlyphs; }
  void Merge(const IFeatureSetAnchors& aSource) override {
    for (int32_t g : static_cast<const TFakeAnchors&>(aSource).fGlyphs) fGlyphs.push_back(g);
  }
  // The count comes first so that the loader knows where its section ends; {2, 0} is written as 2,
  // 2, 0.
  void SaveToProjectStream(TStream& aStream) const override {
    WriteInteger(aStream, static_cast<int32_t>(fGlyphs.size()));
    for (int32_t g : fGlyphs) WriteInteger(aStream, g);
  }
  void LoadFromStreamVX14(TStream& aStream) override {
    fGlyphs.clear();
    // The count is read once at the start, and a count of zero or less reads nothing more.
    for (int32_t n = ReadInteger(aStream); n > 0; --n) fGlyphs.push_back(ReadInteger(aStream));
  }
  // Each undo form writes a single zero, and its counterpart must read exactly that one integer to
  // keep the stream in step.
  void SaveToUndoStream(TStream& aStream) const override { WriteInteger(aStream, 0); }
  void LoadFromUndoStream(TStream& aStream) override { ReadInteger(aStream); }
  void SaveToUndoStreamMasters(TStream& aStream) const override { WriteInteger(aStream, 0); }
  void LoadFromUndoStreamMasters(TStream& aStream) override { ReadInteger(aStream); }
  void DeleteClassReferences(const TAnchorClass*) override {}
  void DeleteMarkedGlyphs() override {}
  void ForceDefault(TFontMaster*) override {}
  void ForceIntersections() override {}
  void DeleteVarLayers() override {}
  void DeleteMaster(TFontMaster*) override {}
  void Reinterpolate(TFontMaster*) override {}
  void ImportMaster(TFontMaster*, const IFeatureSetAnchors&, TBaseLayer*) override {}
};

TEST_F(FeatureSet, AnchorsSectionNeedsAnAnchorStore) {
  Populate(fSet);
  auto anchors = std::make_unique<TFakeAnchors>();
  // Not in ascending order, so the check also notices if the order were lost.
  anchors->fGlyphs = {2, 0};
  fSet.fAnchors = std::move(anchors);
  const std::vector<uint8_t> bytes = Saved(fSet);
  // Section 1 holds the anchors; its offset is above 0 only when there is something to write.
  EXPECT_GT(IntAt(bytes, 4 + 4 * 1), 0);

  fOther.fAnchors = std::make_unique<TFakeAnchors>();
  Load(fOther, bytes);
  EXPECT_EQ(static_cast<TFakeAnchors&>(*fOther.fAnchors).fGlyphs, (std::vector<int32_t>{2, 0}));
  EXPECT_TRUE(fOther.EqualContent(fSet));

  // Without a store the anchors would be lost silently, so the load has to fail instead.
  TOpenTypeFeatureSet bare;
  bare.fLayoutFont = &fFont;
  EXPECT_NE(test::ExceptionMessage([&] { Load(bare, bytes); }).find("cannot be read"), std::string::npos);
}

// Glyph-deletion and master undo forms read exactly what they wrote; a
// form with anchors cannot be restored without an anchor store.
TEST_F(FeatureSet, UndoFormsReadWhatTheyWrote) {
  Populate(fSet);
  using TSave = void (TOpenTypeFeatureSet::*)(TStream&);
  // Each save is paired with its own load, and both pairs go through the same checks.
  const std::pair<TSave, TSave> forms[] = {
      {&TOpenTypeFeatureSet::SaveToUndoStream, &TOpenTypeFeatureSet::LoadFromUndoStream},
      {&TOpenTypeFeatureSet::SaveToUndoStreamMasters, &TOpenTypeFeatureSet::LoadFromUndoStreamMasters}};
  for (const auto& [save, load] : forms) {
    TMemoryStream stream;
    (fSet.*save)(stream);
    stream.SetPosition(0);
    (fSet.*load)(stream);
    // Undo data may be followed by more data, so the reader has to stop exactly where the writer
    // did.
    EXPECT_EQ(stream.Position(), stream.Size());
    std::vector<uint8_t> bytes = FeatureSetStreamBytes(stream);
    // Without an anchor store the form ends in an integer saying that no anchors follow. Changing
    // it to 3 claims anchors that this set has no place for.
    PutInt(bytes, bytes.size() - 4, 3);
    TReadOnlyMemoryStream damaged(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(test::ExceptionMessage([&] { (fSet.*load)(damaged); }),
              "Undo/Redo data corrupted: glyph anchors without an anchor store");
  }
}

// The optimizer of the layout table code runs inside the passes' brackets.
class TRecordingOptimizer : public IFeatureSetOptimizer {
public:
  // Refers to the caller's vector, which must outlive the optimizer; the optimizer itself is owned
  // by the registration.
  std::vector<std::string>& fCalls;
  explicit TRecordingOptimizer(std::vector<std::string>& aCalls) : fCalls(aCalls) {}
  // Appends the bracket depth to the name of the pass, so "load1" means one open update bracket.
  void Record(const char* aPass, TOpenTypeFeatureSet& aSet) {
    fCalls.push_back(std::string(aPass) + std::to_string(aSet.UpdateCount()));
  }
  void OptimizeAfterFontLoad(TOpenTypeFeatureSet& aSet) override { Record("load", aSet); }
  void OptimizeAfterFontCompile(TOpenTypeFeatureSet& aSet) override { Record("compile", aSet); }
  void OptimizeBeforeSplit(TOpenTypeFeatureSet& aSet) override { Record("split", aSet); }
  void OptimizeForSave(TOpenTypeFeatureSet& aSet) override { Record("save", aSet); }
  void OptimizeGeneric(TOpenTypeFeatureSet& aSet) override { Record("generic", aSet); }
};

TEST_F(FeatureSet, PassesRunTheRegisteredOptimizer) {
  Populate(fSet);
  std::vector<std::string> calls;
  // The registration is global, so the previous optimizer is kept and put back at the end for
  // other tests.
  std::unique_ptr<IFeatureSetOptimizer> previous =
      RegisterFeatureSetOptimizer(std::make_unique<TRecordingOptimizer>(calls));
  fSet.PrepareAfterLoad();
  fSet.PrepareAfterCompile();
  fSet.PrepareBeforeSplit();
  fSet.CleanUp();
  fSet.PrepareForSave();
  // Registering null hands back the recording optimizer, which is destroyed at once, so the calls
  // below cannot add to the list.
  RegisterFeatureSetOptimizer(nullptr);
  // Four passes call the optimizer within one bracket, while CleanUp calls it at depth 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"load1", "compile1", "split1", "generic0", "save1"}));
  // Saving sorts features by tag and renumbers.
  EXPECT_EQ(fSet.fFeatures[0]->fTag, OTTag("kern"));
  // After sorting, kern is 0 and the two liga features are 1 and 2, so the id equals the position
  // again.
  EXPECT_EQ(fSet.fFeatures[2]->fId234, 2);
  EXPECT_EQ(fSet.fFeatures[0]->fRefCount, 1);
  fSet.OptimizeAfterGenerate();  // without an optimizer
  // The pass has to close its bracket even when there is no optimizer to call.
  EXPECT_EQ(fSet.UpdateCount(), 0);
  RegisterFeatureSetOptimizer(std::move(previous));
}

}  // namespace
}  // namespace vf
