#include "font/stagedlayoutdata.h"

#include <set>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"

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

void TStagedLayoutData::ApplyToFont() {
  fFontRef.GlyphAnchors().Merge(Anchors());
  ApplyGlyphData();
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
  // Lists replaced; anchor classes and anchors merged by name and glyph.
  own.Merge(aCompiled);
  if (TStagedLayoutData* staged = StagedLayoutDataOf(aCompiled)) staged->ApplyGlyphData();
  own.Recount();
}

}  // namespace vf
