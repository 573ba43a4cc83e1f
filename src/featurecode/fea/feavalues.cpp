/*
 * Stores named anchors and value records in order of definition, finds them by linear search, and
 * copies their layers between containers.
 */
#include "featurecode/fea/feavalues.h"

namespace vf {

TAnchorDef& TAnchorDefs::AddAnchor(const std::string& aName, std::unique_ptr<TVarAnchorLayers> aAnchorsLayers) {
  // Each definition is allocated on its own, so the returned reference outlives later additions.
  // Names are not checked for duplicates: a second definition of a name is stored, but ByName
  // keeps returning the first.
  fItems.push_back(std::make_unique<TAnchorDef>());
  TAnchorDef& def = *fItems.back();
  def.Name = aName;
  def.AnchorsLayers = std::move(aAnchorsLayers);
  return def;
}

TAnchorDef* TAnchorDefs::ByName(const std::string& aName) const {
  for (const auto& def : fItems)
    if (def->Name == aName) return def.get();
  return nullptr;
}

TValueRecordDef& TValueRecordDefs::AddValueRecord(const std::string& aName,
                                                  std::unique_ptr<TGPOSValueLayers> aValueLayers) {
  fItems.push_back(std::make_unique<TValueRecordDef>());
  TValueRecordDef& def = *fItems.back();
  def.Name = aName;
  def.ValueLayers = std::move(aValueLayers);
  return def;
}

TValueRecordDef* TValueRecordDefs::ByName(const std::string& aName) const {
  for (const auto& def : fItems)
    if (def->Name == aName) return def.get();
  return nullptr;
}

void CopyFEAValueLayers(const TGPOSValueLayers& aSource, TGPOSValueLayers& aTarget) {
  // Clearing the target would empty the source if both were the same object.
  if (&aSource == &aTarget) return;
  aTarget.Clear();
  for (int i = 0; i < aSource.Count(); ++i)
    aTarget.ForceMaster(aSource[i].fMaster, false).fValue.Assign(aSource[i].fValue);
}

void CopyFEAAnchorLayers(const TVarAnchorLayers& aSource, TVarAnchorLayers& aTarget) {
  if (&aSource == &aTarget) return;
  // Emptying first drops target layers for masters that the source lacks.
  aTarget.SetEmpty();
  for (int32_t i = 0; i < aSource.Count(); ++i)
    aTarget.ForceMaster(aSource[i].Master(), false).Anchors().Assign(aSource[i].Anchors());
}

}  // namespace vf
