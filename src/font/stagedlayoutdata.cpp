/*
 * Holds the results of a feature compilation beside a font and moves them in on request. A layout
 * link and a design space answer compilers from the font's own data but place the staged masters
 * after the font's, both through the store's index methods. A registry of keyed fields saves and
 * swaps font-wide values in undo records. Applying follows a fixed order: masters, then anchors or
 * the whole feature set, then glyph data, then font-wide values.
 */
#include "font/stagedlayoutdata.h"

#include <set>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "layout/featuresetobject.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// The font's own link, except for the anchors, the staged glyph data and
// the staged masters, which follow the font's.
class TStagedFontLink : public TFontLayoutLink {
public:
  TStagedFontLink(TFontContainer& aFont, TStagedLayoutData& aData) : TFontLayoutLink(aFont), fData(aData) {}
  TGlyphAnchors* GlyphAnchors() const override { return &fData.Anchors(); }
  // A staged gotAuto cannot be told from no staged type: both fall through to the type the font's
  // link gives.
  TGlyphOpenTypeType GlyphOTTypeUsed(const TGlyphContainer* aGlyph) const override {
    const TGlyphOpenTypeType type = fData.GlyphType(aGlyph);
    return type == TGlyphOpenTypeType::gotAuto ? TFontLayoutLink::GlyphOTTypeUsed(aGlyph) : type;
  }
  int MasterCount() const override { return fData.MasterCountWithStaged(); }
  TFontMaster* Master(int aIndex) const override {
    // MasterWithStaged sends any index below the font's count to the font's list, a negative one
    // included, so the range is checked here first.
    if (aIndex < 0 || aIndex >= MasterCount()) RaiseListIndexError(aIndex, MasterCount());
    return fData.MasterWithStaged(aIndex);
  }
  TFontMaster* FindMasterByName(const std::string& aName) const override {
    if (TFontMaster* own = TFontLayoutLink::FindMasterByName(aName)) return own;
    for (int32_t i = 0; i < fData.StagedMasterCount(); ++i)
      if (fData.StagedMaster(i)->GetName() == aName) return fData.StagedMaster(i);
    return nullptr;
  }
  int MasterItemIndex(const TFontMaster* aMaster) const override { return fData.IndexWithStaged(aMaster); }

private:
  TStagedLayoutData& fData;
};

// The font's design space with the staged masters after the font's own.
class TStagedDesignSpace : public TLayerDesignSpace {
public:
  TStagedDesignSpace(TFontContainer& aFont, TStagedLayoutData& aData) : fFont(aFont), fData(aData) {}
  int32_t MasterCount() const override { return fData.MasterCountWithStaged(); }
  TFontMaster* MasterAt(int32_t aIndex) const override { return fData.MasterWithStaged(aIndex); }
  int32_t MasterIndex(const TFontMaster* aMaster) const override { return fData.IndexWithStaged(aMaster); }
  TFontMaster* DefaultMaster() const override { return Font().DefaultMaster(); }
  bool MarkedForDeletion(const TFontMaster* aMaster) const override { return Font().MarkedForDeletion(aMaster); }
  const TBaseLayer* MasterLayer(const TFontMaster* aMaster) const override { return Font().MasterLayer(aMaster); }
  TFontMaster* AsMaster(const TBaseLayer* aLayer) const override { return Font().AsMaster(aLayer); }
  bool LayerEnabled(const TBaseLayer* aLayer) const override { return Font().LayerEnabled(aLayer); }
  bool SameTuple(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const override {
    return Font().SameTuple(aLayer1, aLayer2);
  }
  int CompareLayers(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const override {
    return Font().CompareLayers(aLayer1, aLayer2);
  }
  std::string LayerName(const TBaseLayer* aLayer) const override { return Font().LayerName(aLayer); }
  std::shared_ptr<TBaseLayer> MakeLayerAt(const TBaseLayer* aLayer) override { return Space().MakeLayerAt(aLayer); }
  void SaveLocation(TStream& aStream, const TBaseLayer* aLayer) const override { Font().SaveLocation(aStream, aLayer); }
  TFontMaster* ForceMasterByLocation(TStream& aStream) override { return Space().ForceMasterByLocation(aStream); }
  std::unique_ptr<TGlyphOutlineInterpolator> CreateInterpolator(TGlyphLayers& aLayers) override {
    return Space().CreateInterpolator(aLayers);
  }
  std::shared_ptr<TFontMasterReferenceList> NewMasterList() const override { return Font().NewMasterList(); }
  void ClearMasterList(TFontMasterReferenceList& aList) const override { Font().ClearMasterList(aList); }
  std::vector<TFontMaster*> ListedMasters(const TFontMasterReferenceList& aList) const override {
    return Font().ListedMasters(aList);
  }
  std::unique_ptr<TGlyphAnchorInterpolator> CreateAnchorInterpolator(const TVarAnchorLayers& aLayers) override {
    return Space().CreateAnchorInterpolator(aLayers);
  }

private:
  const TLayerDesignSpace& Font() const { return fFont; }
  TLayerDesignSpace& Space() { return fFont; }
  TFontContainer& fFont;
  TStagedLayoutData& fData;
};

// The map is made at the first call, so a registration that runs during static initialisation
// finds it ready whatever the order of the source files.
std::map<std::string, TFontValueField>& FontValueFields() {
  static std::map<std::string, TFontValueField> fields;
  return fields;
}

}  // namespace

// --- font-wide value fields

void RegisterFontValueField(TFontValueField aField) {
  std::string key = aField.fKey;
  FontValueFields()[key] = std::move(aField);
}

const TFontValueField* FindFontValueField(const std::string& aKey) {
  const auto found = FontValueFields().find(aKey);
  return found == FontValueFields().end() ? nullptr : &found->second;
}

void SaveFontValueFields(TFontContainer& aFont, const std::vector<std::string>& aKeys, TStream& aStream) {
  WriteInteger(aStream, static_cast<int32_t>(aKeys.size()));
  for (const std::string& key : aKeys) {
    const TFontValueField* field = FindFontValueField(key);
    if (!field) throw Exception(Format("The font value \"%s\" has no registered field", {key}));
    TMemoryStream value;
    field->fSave(aFont, value);
    WriteUnicodeString(aStream, key);
    WriteInteger(aStream, static_cast<int32_t>(value.Size()));
    value.SetPosition(0);
    aStream.CopyFrom(value, value.Size());
  }
}

// Works in two passes: the record is read and checked whole, then the present values are saved and
// the recorded ones loaded. Exchanging aOut in turn brings the earlier values back, so an undo
// writes the record its redo reads.
void ExchangeFontValueFields(TFontContainer& aFont, TStream& aIn, TStream& aOut) {
  // A count of 3 needs 24 bytes left. The product is taken in 64 bits, so a huge damaged count
  // cannot wrap round to a small one and pass.
  const int32_t count = ReadInteger(aIn);
  // Each entry takes at least its two length fields.
  if (count < 0 || int64_t{count} * 8 > aIn.Remaining()) TStream::RaiseReadError();
  std::vector<std::string> keys;
  std::vector<std::unique_ptr<TMemoryStream>> values;
  for (int32_t i = 0; i < count; ++i) {
    keys.push_back(ReadUnicodeString(aIn));
    // Checked while reading, so that the loads at the end can use the field without a null test.
    if (!FindFontValueField(keys.back()))
      throw EReadError(Format("The undo record names the unknown font value \"%s\"", {keys.back()}));
    const int32_t size = ReadInteger(aIn);
    if (size < 0 || size > aIn.Remaining()) TStream::RaiseReadError();
    auto value = std::make_unique<TMemoryStream>();
    value->CopyFrom(aIn, size);
    value->SetPosition(0);
    values.push_back(std::move(value));
  }
  // The present values must be saved before the first load, or aOut would record the new ones.
  SaveFontValueFields(aFont, keys, aOut);
  for (size_t i = 0; i < keys.size(); ++i) FindFontValueField(keys[i])->fLoad(aFont, *values[i]);
}

// --- the staging store

TStagedLayoutData::TStagedLayoutData(TFontContainer& aFont, TAnchorClassList& aClasses)
    : TFontAnchors(aFont),
      fFontRef(aFont),
      fClasses(aClasses),
      fLink(std::make_unique<TStagedFontLink>(aFont, *this)),
      fDesignSpace(std::make_unique<TStagedDesignSpace>(aFont, *this)) {}

// The anchors refer to the classes and the masters and go first.
TStagedLayoutData::~TStagedLayoutData() { Anchors().Clear(); }

TLayerDesignSpace& TStagedLayoutData::DesignSpace() { return *fDesignSpace; }

TGlyphOpenTypeType TStagedLayoutData::GlyphType(const TGlyphContainer* aGlyph) const {
  const auto found = fTypes.find(const_cast<TGlyphContainer*>(aGlyph));
  return found == fTypes.end() ? TGlyphOpenTypeType::gotAuto : found->second;
}

// The values sit in a vector because their order counts. When a key staged first is staged again
// after a second one, its new setter keeps the first place. Refusing unregistered keys here lets
// SaveFontValueFields find a field for each of FontValueKeys.
void TStagedLayoutData::SetFontValue(const std::string& aKey, std::function<void(TFontContainer&)> aApply) {
  if (!FindFontValueField(aKey)) throw Exception(Format("The font value \"%s\" has no registered field", {aKey}));
  for (auto& [key, apply] : fFontValues)
    if (key == aKey) {
      apply = std::move(aApply);
      return;
    }
  fFontValues.emplace_back(aKey, std::move(aApply));
}

std::vector<std::string> TStagedLayoutData::FontValueKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : fFontValues) keys.push_back(entry.first);
  return keys;
}

int32_t TStagedLayoutData::MasterCountWithStaged() const {
  return fFontRef.FontMasters().Count() + StagedMasterCount();
}

// With three masters in the font and two staged, index 2 is the font's last, 3 and 4 are the
// staged ones, and 5 raises from the bounds check in StagedMaster.
TFontMaster* TStagedLayoutData::MasterWithStaged(int32_t aIndex) const {
  const int32_t own = fFontRef.FontMasters().Count();
  return aIndex < own ? &fFontRef.FontMasters()[aIndex] : StagedMaster(aIndex - own);
}

int32_t TStagedLayoutData::IndexWithStaged(const TFontMaster* aMaster) const {
  const int32_t own = fFontRef.MasterIndex(aMaster);
  if (own >= 0 || !aMaster) return own;
  for (size_t i = 0; i < fMasters.size(); ++i)
    if (fMasters[i].get() == aMaster) return fFontRef.FontMasters().Count() + static_cast<int32_t>(i);
  return -1;
}

// If "Bold" and then "Heavy" match the location, one named "Heavy" gives the second, while a name
// neither bears gives "Bold". A staged master of the right name thus beats a differently named
// match in the font.
TFontMaster* TStagedLayoutData::FindMasterAt(const TDSLocation& aLocation) const {
  TFontMaster* first = nullptr;
  for (int32_t i = 0; i < MasterCountWithStaged(); ++i) {
    TFontMaster* master = MasterWithStaged(i);
    if (!master->MatchLocation(aLocation)) continue;
    if (master->GetName() == aLocation.Name()) return master;
    if (!first) first = master;
  }
  return first;
}

// The new master joins those FindMasterAt searches, so a later request it matches can reuse it.
// Its address stays the same as fMasters grows, since the vector holds only owning pointers.
TFontMaster* TStagedLayoutData::MasterAt(const TDSLocation& aLocation) {
  if (TFontMaster* found = FindMasterAt(aLocation)) return found;
  fMasters.push_back(fFontRef.FontMasters().NewMasterAtLocation(aLocation));
  return fMasters.back().get();
}

int32_t TStagedLayoutData::MasterIndexAt(const TDSLocation& aLocation) { return IndexWithStaged(MasterAt(aLocation)); }

// The list must be cleared after the moves, as its null leftovers would still be counted as
// staged. MastersChanged is called once after the last master, and a second call of this method
// does nothing.
void TStagedLayoutData::ApplyMasters() {
  if (fMasters.empty()) return;
  for (auto& master : fMasters) fFontRef.FontMasters().AdoptMaster(std::move(master));
  fMasters.clear();
  fFontRef.MastersChanged();
}

void TStagedLayoutData::ApplyFontValues() {
  for (auto& [key, apply] : fFontValues) apply(fFontRef);
  fFontValues.clear();
}

// Masters go in first because the merged anchors refer to them. The staged anchors are not cleared
// after the merge: ApplyGlyphData walks them to find the glyphs to report.
void TStagedLayoutData::ApplyToFont() {
  ApplyMasters();
  fFontRef.GlyphAnchors().Merge(Anchors());
  ApplyGlyphData();
  ApplyFontValues();
}

void TStagedLayoutData::MergeInto(TStagedLayoutData& aTarget) {
  if (&aTarget == this) return;
  aTarget.Anchors().Merge(Anchors());
  Anchors().Clear();
  MergeAllButAnchorsInto(aTarget);
}

// Without the guard, a store merged into itself would append to the list it is walking. Indexes
// taken here may shift: with three masters in the font and one staged in aTarget, the first one
// here moves from index 3 to 4.
void TStagedLayoutData::MergeAllButAnchorsInto(TStagedLayoutData& aTarget) {
  if (&aTarget == this) return;
  for (auto& master : fMasters) aTarget.fMasters.push_back(std::move(master));
  fMasters.clear();
  for (const auto& [glyph, type] : fTypes) aTarget.fTypes[glyph] = type;
  for (const auto& [glyph, count] : fComponentCounts) aTarget.fComponentCounts[glyph] = count;
  for (const auto& [glyph, name] : fNames) aTarget.fNames[glyph] = name;
  fTypes.clear();
  fComponentCounts.clear();
  fNames.clear();
  // SetFontValue keeps aTarget's place for a key it already has and appends the others in the
  // order they have here.
  for (auto& [key, apply] : fFontValues) aTarget.SetFontValue(key, std::move(apply));
  fFontValues.clear();
}

void TStagedLayoutData::ApplyGlyphData() {
  for (const auto& [glyph, type] : fTypes) glyph->SetOTType(type);
  for (const auto& [glyph, count] : fComponentCounts) glyph->SetLigaCompCount(count);
  for (const auto& [glyph, name] : fNames) glyph->SetName(name);
  // Indexes are gathered in a set so that a glyph with several anchors is reported once, after the
  // staged types, component counts and names are in place.
  std::set<int32_t> touched;
  for (int32_t i = 0; i < Anchors().Count(); ++i) touched.insert(Anchors()[i].Glyph()->GetGlyphIndex());
  for (const int32_t index : touched)
    if (fFontRef.ValidGlyphId(index)) fFontRef.AnchorFont().AnchorsChanged(*fFontRef.Items(index));
}

// The store keeps a reference to the set's fAnchorClasses, so the set is made first. The links are
// taken from data before ownership moves to fAnchors, which leaves data null; the store itself
// stays where it is.
std::unique_ptr<TOpenTypeFeatureSet> NewStagedFeatureSet(TFontContainer& aFont) {
  auto set = std::make_unique<TOpenTypeFeatureSet>();
  auto data = std::make_unique<TStagedLayoutData>(aFont, set->fAnchorClasses);
  set->fFontContainer = &aFont;
  set->fLayoutFont = &data->Link();
  set->fValueFont = &data->Link();
  set->fAnchors = std::move(data);
  return set;
}

TStagedLayoutData* StagedLayoutDataOf(TOpenTypeFeatureSet& aFeatureSet) {
  return dynamic_cast<TStagedLayoutData*>(aFeatureSet.fAnchors.get());
}

namespace {

// aTakeOver: aCompiled is given up, and its pair records move.
void ApplyStagedSet(TFontContainer& aFont, TOpenTypeFeatureSet& aCompiled, bool aReplace, bool aTakeOver) {
  RegisterLayoutServices();  // the copies make lookups by kind
  TOpenTypeFeatureSet& own = aFont.GetFeatureSet();
  TStagedLayoutData* staged = StagedLayoutDataOf(aCompiled);
  // The masters the anchors may use come first.
  if (staged) staged->ApplyMasters();
  // Lists replaced; anchor classes and anchors merged by name and glyph,
  // or replaced with the rest.
  if (aTakeOver)
    own.TakeOver(aCompiled, !aReplace);
  else if (aReplace)
    own.AssignVX14(aCompiled);
  else
    own.Merge(aCompiled);
  // ApplyToFont is not used here: the feature set above has already brought its anchors over, and
  // ApplyToFont would merge them again.
  if (staged) {
    staged->ApplyGlyphData();
    staged->ApplyFontValues();
  }
  own.Recount();
}

}  // namespace

// The caller keeps aCompiled, but its staged masters now belong to the font and its font-wide
// values are spent, so applying it again would bring neither.
void ApplyStagedFeatureSet(TFontContainer& aFont, TOpenTypeFeatureSet& aCompiled, bool aReplace) {
  ApplyStagedSet(aFont, aCompiled, aReplace, false);
}

void ApplyStagedFeatureSet(TFontContainer& aFont, std::unique_ptr<TOpenTypeFeatureSet> aCompiled, bool aReplace) {
  if (!aCompiled) return;
  ApplyStagedSet(aFont, *aCompiled, aReplace, true);
}

}  // namespace vf
