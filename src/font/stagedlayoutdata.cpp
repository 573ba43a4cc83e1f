#include "font/stagedlayoutdata.h"

#include <set>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// The font's own link, except for the anchors and the staged glyph data.
class TStagedFontLink : public TFontLayoutLink {
public:
  TStagedFontLink(TFontContainer& aFont, TStagedLayoutData& aData) : TFontLayoutLink(aFont), fData(aData) {}
  TGlyphAnchors* GlyphAnchors() const override { return &fData.Anchors(); }
  TGlyphOpenTypeType GlyphOTTypeUsed(const TGlyphContainer* aGlyph) const override {
    const TGlyphOpenTypeType type = fData.GlyphType(aGlyph);
    return type == TGlyphOpenTypeType::gotAuto ? TFontLayoutLink::GlyphOTTypeUsed(aGlyph) : type;
  }

private:
  TStagedLayoutData& fData;
};

}  // namespace

TStagedLayoutData::TStagedLayoutData(TFontContainer& aFont, TAnchorClassList& aClasses)
    : TFontAnchors(aFont), fFontRef(aFont), fClasses(aClasses), fLink(std::make_unique<TStagedFontLink>(aFont, *this)) {}

// The anchors refer to the classes and go first.
TStagedLayoutData::~TStagedLayoutData() { Anchors().Clear(); }

TGlyphOpenTypeType TStagedLayoutData::GlyphType(const TGlyphContainer* aGlyph) const {
  const auto found = fTypes.find(const_cast<TGlyphContainer*>(aGlyph));
  return found == fTypes.end() ? TGlyphOpenTypeType::gotAuto : found->second;
}

void TStagedLayoutData::SetFontValue(const std::string& aKey, std::function<void(TFontContainer&)> aApply) {
  for (auto& [key, apply] : fFontValues)
    if (key == aKey) {
      apply = std::move(aApply);
      return;
    }
  fFontValues.emplace_back(aKey, std::move(aApply));
}

namespace {

bool StagedLocationsEqual(const TDSLocation& a, const TDSLocation& b) {
  if (a.Name() != b.Name() || a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TAxisValue &x = a.Get(i), &y = b.Get(i);
    if (!(x.Tag == y.Tag) || x.Value != y.Value || x.UnitType != y.UnitType ||
        x.PositionSpecifier != y.PositionSpecifier)
      return false;
  }
  return true;
}

}  // namespace

int32_t TStagedLayoutData::MasterIndexAt(const TDSLocation& aLocation) {
  TFontMasters& masters = fFontRef.FontMasters();
  if (TFontMaster* own = masters.FindByLocation(aLocation, false))
    for (int i = 0; i < masters.Count(); ++i)
      if (&masters[i] == own) return i;
  for (size_t i = 0; i < fMasters.size(); ++i)
    if (StagedLocationsEqual(*fMasters[i], aLocation)) return masters.Count() + static_cast<int32_t>(i);
  auto copy = std::make_unique<TDSLocation>();
  copy->SetName(aLocation.Name());
  for (int i = 0; i < aLocation.Count(); ++i) {
    const TAxisValue& value = aLocation.Get(i);
    copy->AddAxisValue(value.Tag, value.Value, value.UnitType, value.PositionSpecifier);
  }
  fMasters.push_back(std::move(copy));
  return masters.Count() + static_cast<int32_t>(fMasters.size()) - 1;
}

void TStagedLayoutData::ApplyMasters() {
  if (fMasters.empty()) return;
  for (const auto& location : fMasters) fFontRef.FontMasters().ForceByLocation(*location, false);
  fMasters.clear();
  fFontRef.MastersChanged();
}

void TStagedLayoutData::ApplyFontValues() {
  for (auto& [key, apply] : fFontValues) apply(fFontRef);
  fFontValues.clear();
}

void TStagedLayoutData::ApplyToFont() {
  ApplyMasters();
  fFontRef.GlyphAnchors().Merge(Anchors());
  ApplyGlyphData();
  ApplyFontValues();
}

void TStagedLayoutData::ApplyGlyphData() {
  for (const auto& [glyph, type] : fTypes) glyph->SetOTType(type);
  for (const auto& [glyph, count] : fComponentCounts) glyph->SetLigaCompCount(count);
  for (const auto& [glyph, name] : fNames) glyph->SetName(name);
  std::set<int32_t> touched;
  for (int32_t i = 0; i < Anchors().Count(); ++i) touched.insert(Anchors()[i].Glyph()->GetGlyphIndex());
  for (const int32_t index : touched)
    if (fFontRef.ValidGlyphId(index)) fFontRef.AnchorFont().AnchorsChanged(*fFontRef.Items(index));
}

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

void ApplyStagedFeatureSet(TFontContainer& aFont, TOpenTypeFeatureSet& aCompiled) {
  RegisterLayoutServices();  // the copies make lookups by kind
  TOpenTypeFeatureSet& own = aFont.GetFeatureSet();
  TStagedLayoutData* staged = StagedLayoutDataOf(aCompiled);
  // The masters the anchors may use come first.
  if (staged) staged->ApplyMasters();
  // Lists replaced; anchor classes and anchors merged by name and glyph.
  own.Merge(aCompiled);
  if (staged) {
    staged->ApplyGlyphData();
    staged->ApplyFontValues();
  }
  own.Recount();
}

}  // namespace vf
