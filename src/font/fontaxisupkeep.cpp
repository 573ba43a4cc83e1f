// Axis, master and named-instance upkeep of the font, and the reduction of a
// variable font to a subset, a range or a static font.
//
// Coordinate spaces: masters, named instances and the dummy default
// instance carry design-space coordinates; the axes' ranges, STAT values,
// feature-variation conditions and variable-font definitions are in user
// space. Every routine here converts at the point where the two meet.
//
// A global axis (one that only describes the font in STAT) has no
// coordinate: whenever an axis stops being used, its entry leaves every
// master, named instance, the dummy instance and the layer instance, so
// that the remaining axes keep their location indexes consistent.
#include <algorithm>
#include <cmath>
#include <functional>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "fontdata/tagsettings.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// An absolute difference: 1 and 1.00000005 count as the same value, 0 and 1 do not.
constexpr double kDiscreteTolerance = 1e-7;

bool SameValue(double a, double b) { return std::fabs(a - b) <= kDiscreteTolerance; }

// Some coordinate below aMin or above aMax.
bool OutsideRange(const TVarCoordinates& aCoordinates, const TVarCoordinates& aMin, const TVarCoordinates& aMax) {
  return aCoordinates.Less(aMin) || aCoordinates.More(aMax);
}

// A list without an entry at aLocation stays as it is, so the callers need not ask whether the
// dummy instance holds coordinates.
void DropCoordinate(TVarCoordinates& aCoordinates, int aLocation) {
  if (aCoordinates.ValidIndex(aLocation)) DeleteLocationEntry(aCoordinates, aLocation);
}

// The placeholder instance of a font read from a file holds no coordinates:
// like a deletion, a move passes over a list without the entries.
void MoveCoordinate(TVarCoordinates& aCoordinates, int aFrom, int aTo) {
  if (aCoordinates.ValidIndex(aFrom) && aCoordinates.ValidIndex(aTo)) MoveLocationEntry(aCoordinates, aFrom, aTo);
}

// Likewise an insertion: a list without the entries before the new axis
// stays as it is.
void InsertCoordinate(TVarCoordinates& aCoordinates, int aLocation) {
  if (aLocation <= aCoordinates.Count()) InsertLocationEntry(aCoordinates, aLocation);
}

// Guards the writes to the Panose weight digit: an instance of any other family kind keeps its
// Panose unchanged when its weight class is set.
bool IsLatinPanoseKind(const TPanose& aPanose) {
  return aPanose.FamilyType == 2 || aPanose.FamilyType == 3 || aPanose.FamilyType == 4;
}

}  // namespace

// --- change notes that bring the variation data up to date

void TFontContainer::MastersChanged() {
  fHaveMastersChanged = true;
  // The layer instance goes back to the default master, whatever layer it showed before. This
  // comes ahead of the invalidation and the new axis ranges, so both already work with the master
  // list as it is now.
  fLayerInstance->SetLayer(fFontMasters->DefaultMaster());
  InvalidateVariations();
  UpdateAxesValues();
}

// For masters that moved while the list stayed the same: the layer shown and the flag for changed
// masters are left alone, but a new location can still widen or narrow an axis, so the ranges are
// taken anew.
void TFontContainer::MastersLocationChanged() {
  InvalidateVariations();
  UpdateAxesValues();
}

void TFontContainer::AxesChanged() {
  fHaveAxesChanged = true;
  InvalidateVariations();
  UpdateAxesValues();
}

void TFontContainer::OpenTypeFeaturesChanged() {
  fHaveOpenTypeFeaturesChanged = true;
  // Conditions of feature variations can widen the range of an axis (see UpdateAxesValues), so a
  // change of features counts as a change of axes too.
  AxesChanged();
}

// Covers the masters and the layers of each glyph, so its cost grows with the glyph count. It
// leaves the axis ranges alone; a caller that needs those brought up to date has to run
// UpdateAxesValues as well.
void TFontContainer::InvalidateVariations() {
  fFontMasters->InvalidateInstance();
  for (const auto& g : fItems) {
    g->Layers().InvalidateInstance();
    g->Layers().InvalidateCompatibility();
  }
}

// --- axes

TVariationAxis& TFontContainer::AddVariationAxis(int32_t aIndex, bool aIsGlobal) {
  TVariationAxis& axis = fVariationAxes->AddVariationAxis(aIndex);
  axis.axisUsed = !aIsGlobal;
  // The used flag has to be set before this, because locations number the used axes only. With a
  // global axis between two used ones, the item indexes are 0, 1, 2 and the used axes have the
  // locations 0 and 1.
  fVariationAxes->RebuildIds();
  if (axis.axisUsed) {
    // Coordinates are indexed by location, which skips the global axes.
    const int location = axis.LocationIndex();
    // The four holders of coordinates get the new entry at the same location. If one were left
    // out, its later entries would be read for the wrong axis.
    fFontMasters->AddVariationAxis(location);
    fVarInstances->AddVariationAxis(location);
    InsertCoordinate(fVarInstances->Dummy().Coordinates(), location);
    fLayerInstance->AddVariationAxis(location);
  }
  InvalidateVariations();
  return axis;
}

void TFontContainer::DeleteVariationAxis(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= fVariationAxes->Count()) RaiseListIndexError(aIndex, fVariationAxes->Count());
  fVariationAxes->RebuildIds();
  TVariationAxis& axis = (*fVariationAxes)[aIndex];
  // STAT values can name a global axis as well, so they are cleared for both kinds of axis, and
  // while the axis still has its item index.
  fStyleAttributes->StatAxisValues.DeleteVariationAxis(axis.ItemIndex());
  if (axis.axisUsed) {
    const int location = axis.LocationIndex();
    fFontMasters->DeleteVariationAxis(location);
    fVarInstances->DeleteVariationAxis(location);
    DropCoordinate(fVarInstances->Dummy().Coordinates(), location);
    fLayerInstance->DeleteVariationAxis(location);
    fFeatureSet->Variations().DeleteVariationAxis(axis.ItemIndex());
  }
  // Comes last, because the reference to the axis and both of its indexes are in use up to here.
  fVariationAxes->Delete(aIndex);
  InvalidateVariations();
}

void TFontContainer::MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo) {
  const int count = fVariationAxes->Count();
  // Both indexes are checked before anything moves, so a range error leaves the axes and the
  // coordinates as they were.
  if (aIndexFrom < 0 || aIndexFrom >= count) RaiseListIndexError(aIndexFrom, count);
  if (aIndexTo < 0 || aIndexTo >= count) RaiseListIndexError(aIndexTo, count);
  fVariationAxes->Move(aIndexFrom, aIndexTo);
  fVariationAxes->RebuildIds();
  const TVariationAxis& from = (*fVariationAxes)[aIndexFrom];
  const TVariationAxis& to = (*fVariationAxes)[aIndexTo];
  if (from.axisUsed && to.axisUsed && from.LocationIndex() != to.LocationIndex()) {
    const int a = from.LocationIndex(), b = to.LocationIndex();
    fFontMasters->MoveVariationAxis(a, b);
    fVarInstances->MoveVariationAxis(a, b);
    MoveCoordinate(fVarInstances->Dummy().Coordinates(), a, b);
    fLayerInstance->MoveVariationAxis(a, b);
  }
  InvalidateVariations();
  // A move reports the changed settings itself; adding or deleting an axis stops at the
  // invalidation.
  FontSettingsChanged();
}

// The axes stay in the list and only lose their coordinates. STAT values are not touched here, so
// a caller that wants them narrowed to one location does that first, as RemoveVar does.
void TFontContainer::ForceGlobalAxes() {
  fVariationAxes->RebuildIds();
  // Last first, so that the location indexes still to come stay valid.
  for (int i = fVariationAxes->Count() - 1; i >= 0; --i) {
    TVariationAxis& axis = (*fVariationAxes)[i];
    if (!axis.axisUsed) continue;
    const int location = axis.LocationIndex();
    fFontMasters->DeleteVariationAxis(location);
    fVarInstances->DeleteVariationAxis(location);
    DropCoordinate(fVarInstances->Dummy().Coordinates(), location);
    fLayerInstance->DeleteVariationAxis(location);
    axis.axisUsed = false;
  }
  // The locations were valid for the former set of used axes; now that no axis is used they are
  // numbered anew.
  fVariationAxes->RebuildIds();
  InvalidateVariations();
}

// --- masters

void TFontContainer::DeleteMaster(int32_t aIndex) {
  const int count = fFontMasters->Count();
  if (aIndex < 0 || aIndex >= count) RaiseListIndexError(aIndex, count);
  // The only master stays: the same range error the master list gives.
  if (count == 1) RaiseListIndexError(count, count);
  TFontMaster* master = &(*fFontMasters)[aIndex];
  // Asked while the master still exists; after the deletion the layer instance could hold a
  // pointer to a master that is gone.
  const bool shown = fLayerInstance->Layer() == master;
  // Glyph layers and features find their data by the master's address, so they drop it before the
  // master list deletes the master itself.
  for (const auto& g : fItems) g->Layers().DeleteMaster(master);
  fFeatureSet->DeleteMaster(master);
  fFontMasters->DeleteMaster(aIndex);
  if (shown) fLayerInstance->SetLayer(fFontMasters->DefaultMaster());
}

void TFontContainer::ForceDefault(TFontMaster* aMaster) {
  // Without a master nothing changes, and the present default stays.
  if (!aMaster) return;
  fFeatureSet->ForceDefault(aMaster);
  for (const auto& g : fItems) g->Layers().ForceMaster(aMaster, true);
  // The default changes last, after the features and the glyph layers have been handled for the
  // new master.
  fFontMasters->SetDefaultMaster(aMaster);
}

// Works on the glyph layers and the features only: masters, axes and named instances stay, unlike
// in RemoveVar, which reduces those.
void TFontContainer::ForceSingleInstance() {
  fFeatureSet->DeleteVarLayers();
  for (const auto& g : fItems) g->Layers().DeleteVarLayers();
}

// --- named instances

TVarInstance& TFontContainer::AddVarInstance() {
  TVarCoordinates coordinates;
  fVariationAxes->DefaultCoordinates(coordinates);
  TVarInstance& instance = fVarInstances->AddInstance();
  instance.Coordinates().Assign(coordinates);
  return instance;
}

void TFontContainer::DeleteInstance(int32_t aIndex) { fVarInstances->DeleteInstance(aIndex); }

void TFontContainer::ForceDefaultInstance() {
  TFontMaster* master = fFontMasters->DefaultMaster();
  // A font without masters gets one here, so the search for an instance and the layer instance
  // below have a master to work with.
  if (!master) master = &fFontMasters->AddDefault();
  TVarInstance* instance = nullptr;
  if (!fVarInstances->FindByCoordinates(master->Coordinates(), instance)) {
    instance = &fVarInstances->AddInstance();
    // Only a font without used axes has its new default instance included from the start; in a
    // variable font it is added but not included.
    instance->SetInclude(fVariationAxes->Used() == 0);
    // Ids of the OpenType name table: 17 is the typographic subfamily name and 6 the PostScript
    // name.
    instance->SubfamilyNameID = 17;
    instance->PostScriptNameID = 6;
    instance->Coordinates().Assign(master->Coordinates());
  }
  instance->SetSelected(true);
  fLayerInstance->SetLayer(master);
}

std::string TFontContainer::GetLayerName(const TBaseLayer* aLayer) const {
  if (!aLayer) return {};
  // A master answers with its own name. For another layer the location decides: a named instance
  // there comes first, then a master at the same place, and last the coordinates written out by
  // the axes.
  if (aLayer->IsMaster()) return aLayer->GetName();
  TVarCoordinates coordinates;
  fVariationAxes->SetCoordinates(coordinates, aLayer->GetTuple(), true);
  TVarInstance* instance = nullptr;
  if (fVarInstances->FindByCoordinates(coordinates, instance)) {
    const std::string name = instance->StyleName().GetDefaultName();
    // An instance without a default name does not end the search; a master at the same location
    // can still supply one.
    if (!name.empty()) return name;
  }
  TFontMaster* master = nullptr;
  if (fFontMasters->FindByCoordinates(coordinates, master)) return master->GetName();
  return fVariationAxes->DisplayName(coordinates);
}

void TFontContainer::UpdateAxisValues(TVarInstance& aVarInstance) {
  // An axis that the font lacks or does not use, or a coordinate list too short for its location,
  // leaves the class of the instance as it was.
  const TVarCoordinates& c = aVarInstance.Coordinates();
  TVariationAxis* axis = nullptr;
  // The classes count in user units; the instance's coordinates are design
  // coordinates.
  if (fVariationAxes->FindUsedByTag(TTag("wght"), axis) && c.ValidIndex(axis->LocationIndex()))
    aVarInstance.SetWeightClass(Round32(axis->DesignSpaceToUser(c[axis->LocationIndex()])));
  // The width axis counts in percent of the normal width and the class in steps from 1 to 9, so
  // the user value 100 stands for class 5.
  if (fVariationAxes->FindUsedByTag(TTag("wdth"), axis) && c.ValidIndex(axis->LocationIndex()))
    aVarInstance.SetWidthClass(
        WidthPercentToWidthClass(static_cast<float>(axis->DesignSpaceToUser(c[axis->LocationIndex()]))));
  // Read after the weight class is set, so that the weight digit follows the new class. The Panose
  // is changed as a copy and takes effect only through SetPanose.
  TPanose panose = aVarInstance.Panose();
  if (IsLatinPanoseKind(panose)) {
    panose.Weight = static_cast<uint8_t>(WeightClassToPanoseWeight(aVarInstance.WeightClass()));
    aVarInstance.SetPanose(panose);
  }
}

void TFontContainer::UpdateAxesValues() {
  fVariationAxes->RebuildIds();
  const TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
  for (int i = 0; i < fVariationAxes->Count(); ++i) {
    TVariationAxis& axis = (*fVariationAxes)[i];
    if (!axis.axisUsed) continue;
    // Tells whether a value has been seen. Starting from the zeros below instead would pull 0 into
    // the range: masters at 400 and 700 would give 0 to 700.
    bool empty = true;
    double lo = 0, hi = 0;
    const auto extend = [&](double aValue) {
      if (empty) {
        lo = hi = aValue;
        empty = false;
      } else {
        lo = std::min(lo, aValue);
        hi = std::max(hi, aValue);
      }
    };
    const TAxisValueMaps& maps = axis.AxisValueMaps;
    if (maps.Count() > 0) {
      // Only the two end entries are looked at, which covers the whole map as long as its entries
      // are sorted by fromCoordinate.
      extend(maps[0].fromCoordinate);
      extend(maps[maps.Count() - 1].fromCoordinate);
    }
    const int location = axis.LocationIndex();
    for (int m = 0; m < fFontMasters->Count(); ++m) {
      const TFontMaster& master = (*fFontMasters)[m];
      if (!master.Coordinates().ValidIndex(location)) continue;
      // Masters store design coordinates while the axis range is in user units, so each location
      // is converted before it is compared.
      const double user = axis.DesignSpaceToUser(master.Coordinates()[location]);
      extend(user);
      // The default of the axis follows the default master; where that master has no entry for the
      // axis, the former default stays.
      if (&master == defaultMaster) axis.defaultValue = user;
    }
    // An axis with neither value maps nor master coordinates keeps the range it had.
    if (!empty) {
      axis.minValue = lo;
      axis.maxValue = hi;
    }
  }
  TOpenTypeFeatureVariationList& variations = fFeatureSet->Variations();
  for (int v = 0; v < variations.Count(); ++v) {
    const TVarConditions& conditions = variations[v]->fConditions;
    for (int c = 0; c < conditions.Count(); ++c) {
      const TVarCondition& condition = *conditions[c];
      if (!condition.fAxis || !condition.fAxis->axisUsed) continue;
      TVariationAxis& axis = *condition.fAxis;
      // Conditions can only widen a range: masters from 400 to 700 and a condition from 650 to 900
      // give 400 to 900. Taking both ends for both comparisons makes the order of fMin and fMax
      // irrelevant.
      axis.minValue = std::min({axis.minValue, condition.fMin, condition.fMax});
      axis.maxValue = std::max({axis.maxValue, condition.fMin, condition.fMax});
    }
  }
  // The tuples of the masters depend on the axis ranges, so they are worked out after the last
  // range is settled.
  for (int m = 0; m < fFontMasters->Count(); ++m) (*fFontMasters)[m].RecalcTuple();
}

// --- importing a master from another font

void TFontContainer::ImportMaster(TFontContainer& aSource, const TVarCoordinates& aCoordinates) {
  TFontMaster* sourceMaster = aSource.FontMasters().DefaultMaster();
  // Checked before the update begins, so a source without a default master leaves this font
  // unchanged.
  if (!sourceMaster) RaiseError("%s has no default master.", {aSource.GetDisplayName()});
  TVarInstance& sourceInstance = *aSource.GetDefaultVarInstance();
  InUpdate([&] {
    TFontMaster* master = nullptr;
    // A font that has masters gets a further one at aCoordinates; in a font without any, the
    // imported master becomes the default and the layer shown.
    if (fFontMasters->Count() > 0) {
      master = &fFontMasters->AddMaster();
      master->SetCoordinates(aCoordinates);
    } else {
      master = &fFontMasters->AddDefault();
      fLayerInstance->SetLayer(master);
    }
    master->SetName(sourceMaster->GetName());
    master->Metrics().Assign(sourceMaster->Metrics());
    master->MetricsEx().Assign(sourceMaster->MetricsEx());
    master->SetNote(sourceMaster->Note());

    TVarInstance* instance = nullptr;
    // A named instance that already stands at this location is filled again instead of getting a
    // twin.
    const bool isNew = !fVarInstances->FindByCoordinates(aCoordinates, instance);
    if (isNew) instance = &fVarInstances->AddInstance();
    // Taken before Assign writes over the instance: an instance that was there keeps its own
    // choice to be included, a new one takes that of the source.
    const bool include = isNew ? sourceInstance.Include() : instance->Include();
    instance->Assign(sourceInstance);
    instance->SetInclude(include);
    // Set after Assign, so that the instance stands at the requested location and not at that of
    // the source.
    instance->Coordinates().Assign(aCoordinates);

    // Asked after the master was added, so more than one master means that the font had one
    // before. Then only layers and feature values of glyphs found in both fonts come over, and the
    // return leaves just the update step.
    if (Count() > 0 || fFontMasters->Count() > 1) {
      ImportMasterData(master, aSource, sourceMaster);
      return;
    }
    // The first master of an empty font: the rest of the source comes along.
    fIsSymbol = aSource.fIsSymbol;
    fTags->Assign(*aSource.fTags);
    fGlobalMetrics->Assign(*aSource.fGlobalMetrics);
    // Every glyph exists before any is copied: colour layers and components
    // refer to glyphs by index.
    for (int i = 0; i < aSource.Count(); ++i) Add(std::make_unique<TGlyphContainer>(this, false));
    for (int i = 0; i < aSource.Count(); ++i) {
      // The index is set by hand before the contents arrive, so that references by index already
      // meet numbered glyphs.
      fItems[static_cast<size_t>(i)]->fGlyphIndex = i;
      fItems[static_cast<size_t>(i)]->AssignVX14(*aSource.Items(i));
    }
    fCharacters->Assign(*aSource.fCharacters);
    fUnknownTables->Assign(*aSource.fUnknownTables);
    fHintingTables->Assign(*aSource.fHintingTables);
    fGaspRanges->Assign(*aSource.fGaspRanges);
    fUniVarSequences->Assign(*aSource.fUniVarSequences);
    // The features come last, when the glyphs and the characters they work on are in place.
    fFeatureSet->AssignVX14(*aSource.fFeatureSet);
  }, false);
}

void TFontContainer::ImportMasterData(TFontMaster* aDstMaster, TFontContainer& aSrcContainer, TFontMaster* aSrcMaster) {
  if (!aDstMaster || !aSrcMaster) return;
  // The quick name search has to be closed on both ways out, which is why an exception is caught,
  // the search ended and the exception passed on.
  BeginFastGlyphNameSearch();
  try {
    for (int i = 0; i < aSrcContainer.Count(); ++i) {
      TGlyphContainer& source = *aSrcContainer.Items(i);
      TGlyphContainer* target = nullptr;
      const int32_t codepoint = source.PreferredCodePoint();
      // The code point decides first and the name only when it finds nothing, so a glyph that is
      // named differently in the two fonts is still matched. A source glyph without a counterpart
      // is passed over; no glyph is added.
      if (codepoint >= 0) GlyphByCodepoint(codepoint, target);
      if (!target) GlyphByName(source.Name(), target);
      if (!target) continue;
      TGlyphLayerMaster& layer = target->Layers().ForceMaster(aDstMaster, false);
      // A layer that already has an outline is kept, so the import fills gaps and does not write
      // over drawings.
      if (!layer.Outline().IsEmpty()) continue;
      // The instance is held here until the end of the pass, because the layer copied from belongs
      // to it.
      const std::unique_ptr<TLayerInstance> instance = source.Layers().InstanceNeededEx(aSrcMaster);
      layer.CopyFrom(instance->Layer());
      const TTagObject& tag = source.TagObject();
      // Tag indexes belong to the font's own tag list, so the colour is carried over and turned
      // into an index of this font. A glyph that already has the same colour needs no tag on its
      // layer.
      if (tag.GetTagType() != TTagType::ttNone && tag.GetTagColor() != target->TagObject().GetTagColor())
        layer.TagObject().SetTagIndex(fTags->ForceColor(tag.GetTagColor()));
    }
  } catch (...) {
    EndFastGlyphNameSearch();
    throw;
  }
  EndFastGlyphNameSearch();
  fFeatureSet->ImportMaster(aDstMaster, *aSrcContainer.fFeatureSet, aSrcMaster);
}

// --- named instances from the STAT axis values

void TFontContainer::GenerateInstancesFromAxisValues(TVarInstances& aVarInstances) {
  // Copied before the list is cleared, since the caller may pass the font's own instances, which
  // can include the one read here.
  const TPanose panose = GetDefaultVarInstance()->Panose();
  aVarInstances.Clear();
  fVariationAxes->RebuildIds();

  std::vector<TVariationAxis*> order;
  for (int i = 0; i < fVariationAxes->Count(); ++i) order.push_back(&(*fVariationAxes)[i]);
  // The order of the axes is also the order of the words in the style names. The sort is stable,
  // so axes with equal ordering keep their list order; without a valid ordering the list order is
  // used as it is.
  if (fVariationAxes->HasValidOrdering())
    std::stable_sort(order.begin(), order.end(),
                     [](const TVariationAxis* a, const TVariationAxis* b) { return a->axisOrdering < b->axisOrdering; });

  const TStatAxisValues& values = fStyleAttributes->StatAxisValues;
  // The state of one branch of the walk. Each branch changes its own copy, so the values chosen on
  // one path do not show up in its neighbours.
  struct TWalk {
    TVarCoordinates Coordinates;
    std::string Style;
    int Weight = 400;
    int Width = 5;
  };
  // Places aAxis at the user value aValue: its coordinate and, for weight
  // and width, the instance's class.
  const auto place = [](TWalk& aWalk, const TVariationAxis& aAxis, double aValue) {
    // A global axis has no coordinate and sets no class; its values still add their names to the
    // style.
    if (!aAxis.axisUsed) return;
    if (aWalk.Coordinates.ValidIndex(aAxis.LocationIndex()))
      aWalk.Coordinates[aAxis.LocationIndex()] = static_cast<float>(aAxis.UserToDesignSpace(aValue));
    // The class is taken from the user value itself, not from the design coordinate stored above,
    // which may be on a different scale.
    if (aAxis.AxisTag == TTag("wght")) aWalk.Weight = Round32(aValue);
    if (aAxis.AxisTag == TTag("wdth")) aWalk.Width = WidthPercentToWidthClass(static_cast<float>(aValue));
  };
  const auto named = [](TWalk& aWalk, const TStatAxisValue& aValue) {
    // An elidable value adds no word. Trim removes the blank in front of the first one: an empty
    // style and Bold give Bold, and Italic after that gives Bold Italic.
    if (!aValue.Elidable()) aWalk.Style = Trim(aWalk.Style + " " + aValue.ValueNames.GetDefaultName());
  };

  const auto finish = [&](const TWalk& aWalk) {
    // Two paths can end at the same location; the first one keeps it, with its name and classes,
    // and later ones are dropped.
    if (aVarInstances.FindByCoordinates(aWalk.Coordinates) >= 0) return;
    TVarInstance& instance = aVarInstances.AddInstance();
    instance.SetInclude(true);
    // The name falls back step by step: the words gathered on the way, the elided fallback name,
    // the name of a master at this location and at last a fixed word, so an instance does not end
    // up with an empty name here.
    std::string style = aWalk.Style;
    if (style.empty()) style = fStyleAttributes->ElidedFallbackNames.GetDefaultName();
    TFontMaster* master = nullptr;
    if (style.empty() && fFontMasters->FindByCoordinates(aWalk.Coordinates, master)) style = master->GetName();
    if (style.empty()) style = "Regular";
    instance.StyleName().SetDefaultName(style);
    instance.SetWeightClass(aWalk.Weight);
    instance.SetWidthClass(aWalk.Width);
    TPanose p = panose;
    if (IsLatinPanoseKind(p)) p.Weight = static_cast<uint8_t>(WeightClassToPanoseWeight(aWalk.Weight));
    instance.SetPanose(p);
    instance.Coordinates().Assign(aWalk.Coordinates);
  };

  // Goes one axis deeper with each call and finishes an instance after the last one, so the values
  // of the axes multiply: three weights and two widths give six paths. It is a std::function
  // because the lambda calls itself.
  std::function<void(size_t, const TWalk&)> walk = [&](size_t aAxis, const TWalk& aWalk) {
    if (aAxis == order.size()) {
      finish(aWalk);
      return;
    }
    const TVariationAxis& axis = *order[aAxis];
    bool branched = false;
    for (int i = 0; i < values.Count(); ++i) {
      const TStatAxisValue& value = values[i];
      if (value.format < 1 || value.format > 3 || value.axisCombinations.Count() == 0) continue;
      // Values of the formats 1 to 3 describe a single axis, so the first entry says whether the
      // value belongs to this one.
      if (value.axisCombinations[0].axis != &axis) continue;
      branched = true;
      TWalk next = aWalk;
      place(next, axis, value.axisCombinations[0].value);
      named(next, value);
      walk(aAxis + 1, next);
    }
    // Combined values are tried only for an axis that has no values of its own.
    if (branched) return;
    for (int i = 0; i < values.Count(); ++i) {
      const TStatAxisValue& value = values[i];
      if (value.format != 4 || !value.axisCombinations.IncludesAxis(&axis)) continue;
      branched = true;
      TWalk next = aWalk;
      // A format 4 value names several axes at once. It is placed and named only at its first
      // axis, so its name appears once on a path; its other axes just hand the walk on, and paths
      // that then coincide are dropped in finish.
      if (value.axisCombinations[0].axis == &axis) {
        for (int k = 0; k < value.axisCombinations.Count(); ++k)
          if (const TVariationAxis* item = value.axisCombinations[k].axis)
            place(next, *item, value.axisCombinations[k].value);
        named(next, value);
      }
      walk(aAxis + 1, next);
    }
    if (branched) return;
    // An axis without any STAT value does not branch: it stays at its default and adds no word to
    // the name.
    TWalk next = aWalk;
    if (axis.axisUsed && next.Coordinates.ValidIndex(axis.LocationIndex()))
      next.Coordinates[axis.LocationIndex()] = static_cast<float>(axis.DesignSpaceDef());
    walk(aAxis + 1, next);
  };

  TWalk start;
  fVariationAxes->ZeroCoordinates(start.Coordinates);
  walk(0, start);
  aVarInstances.SortByTags();
}

// --- feature variations at a location

void TFontContainer::ApplyVariations(const TBaseLayer& aLayer) {
  // Without a variation that applies at the location of the layer, neither the encoding nor its
  // change flag is touched.
  const TOpenTypeFeatureVariation* variation = fFeatureSet->Variations().FindReplacement(aLayer, TLookupTable::ltGSUB);
  if (!variation) return;
  const TVarFeatureSubstitutions& substitutions = variation->fSubstitutions;
  for (int i = 0; i < substitutions.Count(); ++i) {
    const TOpenTypeFeature* feature = substitutions[i]->fFeatureTo;
    if (!feature) continue;
    // The lookups of the replacing features act on the code points themselves, in the order of the
    // substitutions and of the lookups within each feature.
    for (int k = 0; k < feature->fLookups.Count(); ++k) feature->fLookups[k]->MoveCodepoints();
  }
  fHaveEncodingChanged = true;
}

// --- reduced variable fonts

void TFontContainer::SubSet(const TVFVariableFont& aVariableFont) {
  fVariationAxes->RebuildIds();
  TVarCoordinates lo, def, hi;
  // The three lists are filled with defaults first, so that they have the entries that the loop
  // then writes by location.
  fVariationAxes->DefaultCoordinates(lo);
  fVariationAxes->DefaultCoordinates(def);
  fVariationAxes->DefaultCoordinates(hi);
  for (int i = 0; i < fVariationAxes->Count(); ++i) {
    const TVariationAxis& axis = (*fVariationAxes)[i];
    if (!axis.axisUsed) continue;
    const int location = axis.LocationIndex();
    // Subsets are matched by the display name of the axis. An axis without one is pinned to its
    // default, with all three values equal.
    const TVFSubset* subset = aVariableFont.FindSubset(axis.DisplayName());
    double a = axis.defaultValue, d = axis.defaultValue, b = axis.defaultValue;
    // A fixed user value wins over any limits given beside it.
    if (subset && subset->Includes().Contains(TVFSubsetInclude::siUserValue)) {
      a = d = b = subset->UserValue();
    } else if (subset && !axis.axisDiscrete) {
      // A limit that is not given comes from the axis: for an axis from 100 to 900 with default
      // 400, a subset with only a minimum of 300 gives 300, 400, 900. A discrete axis does not get
      // here and stays pinned.
      const TVFSubsetIncludes given = subset->Includes();
      a = given.Contains(TVFSubsetInclude::siUserMinimum) ? subset->UserMinimum() : axis.minValue;
      d = given.Contains(TVFSubsetInclude::siUserDefault) ? subset->UserDefault() : axis.defaultValue;
      b = given.Contains(TVFSubsetInclude::siUserMaximum) ? subset->UserMaximum() : axis.maxValue;
    }
    lo[location] = static_cast<float>(a);
    def[location] = static_cast<float>(d);
    hi[location] = static_cast<float>(b);
  }
  // The limits are passed in user units; ReduceToRange makes the design-space lists it needs
  // itself.
  ReduceToRange(lo, def, hi, &aVariableFont.Name());
  if (fFontMasters->Count() == 0) RaiseError("No masters found in subset %s", {aVariableFont.Name()});
  fVarInstances->Dummy().StyleName().SetDefaultName(aVariableFont.Name());
}

void TFontContainer::SubsetToRange(const TVarCoordinates& aMin, const TVarCoordinates& aDefault,
                                   const TVarCoordinates& aMax) {
  ReduceToRange(aMin, aDefault, aMax, nullptr);
}

void TFontContainer::ReduceToRange(const TVarCoordinates& aMin, const TVarCoordinates& aDefault,
                                   const TVarCoordinates& aMax, const std::string* aSubsetName) {
  // The order of the steps matters: discrete axes are fixed first, then masters are made for the
  // new limits, then masters and instances outside go, and only then do axes lose their
  // coordinates. The lists passed in are indexed by the locations valid here at the start.
  fVariationAxes->RebuildIds();
  const int used = fVariationAxes->Used();
  // Asked before anything is changed, because the loops below index all three lists by location
  // without a further check.
  if (aMin.Count() < used || aDefault.Count() < used || aMax.Count() < used)
    RaiseListIndexError(std::min({aMin.Count(), aDefault.Count(), aMax.Count()}), used);
  TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
  if (!defaultMaster) RaiseError("%s has no default master.", {GetDisplayName()});
  // Deleting the last master is refused; a reduction that would need it
  // reports the empty subset instead.
  const auto noMastersLeft = [&] {
    if (aSubsetName) RaiseError("No masters found in subset %s", {*aSubsetName});
    RaiseError("No masters found in the reduced design space (%s).", {fVariationAxes->DisplayName(aDefault)});
  };

  TVarCoordinates dsMin, dsDefault, dsMax;
  fVariationAxes->UserToDesignSpace(aMin, dsMin);
  fVariationAxes->UserToDesignSpace(aDefault, dsDefault);
  fVariationAxes->UserToDesignSpace(aMax, dsMax);
  TVarCoordinates working;
  // The location of the default master, in which the discrete axes are then replaced by the
  // requested values; it tells which master has to take over as default.
  working.Assign(defaultMaster->Coordinates());

  bool discrete = false;
  for (int i = 0; i < fVariationAxes->Count(); ++i) {
    const TVariationAxis& axis = (*fVariationAxes)[i];
    if (!axis.axisUsed || !axis.axisDiscrete) continue;
    discrete = true;
    const int location = axis.LocationIndex();
    const double value = dsDefault[location];
    if (working.ValidIndex(location)) working[location] = static_cast<float>(value);
    // With the ital axis fixed at a value other than 0, a style whose words are all elided has to
    // read as italic, so the fallback name is replaced.
    if (axis.AxisTag == TTag("ital") && !SameValue(value, 0)) {
      fStyleAttributes->ElidedFallbackNames.Clear();
      fStyleAttributes->ElidedFallbackNames.SetDefaultName("Italic");
    }
    // Collected first and deleted afterwards, so the case that no master would remain is found
    // before the first deletion on this axis.
    std::vector<int> away;
    for (int m = 0; m < fFontMasters->Count(); ++m) {
      const TVarCoordinates& c = (*fFontMasters)[m].Coordinates();
      if (!c.ValidIndex(location) || !SameValue(c[location], value)) away.push_back(m);
    }
    if (static_cast<int>(away.size()) == fFontMasters->Count()) noMastersLeft();
    // From the last index down, so that the indexes still to be deleted stay valid.
    for (auto it = away.rbegin(); it != away.rend(); ++it) DeleteMaster(*it);
  }
  if (discrete) {
    TFontMaster* master = nullptr;
    // The former default may just have been deleted. With the default at weight 400 upright and
    // italic requested, the master at weight 400 italic has to exist and becomes the new default.
    if (!fFontMasters->FindByCoordinates(working, master))
      RaiseError("No default master defined at location (%s) for variable font with discrete axis.",
                 {fVariationAxes->DisplayName(working)});
    fFontMasters->SetDefaultMaster(master);
  }

  // Has to come before the deletion of outside masters: with masters at 100 and 900 and a range
  // from 300 to 700 both lie outside, and without masters at the new limits none would be left.
  fFontMasters->ForceIntersections(dsMin, dsDefault, dsMax);
  for (const auto& g : fItems) g->Layers().ForceIntersections();
  fFeatureSet->ForceIntersections();
  TFontMaster* atDefault = nullptr;
  // The default moves to the requested location before the outside masters go, since the old
  // default may be among them.
  if (fFontMasters->FindByCoordinates(dsDefault, atDefault)) fFontMasters->SetDefaultMaster(atDefault);

  std::vector<int> outside;
  for (int m = 0; m < fFontMasters->Count(); ++m)
    if (OutsideRange((*fFontMasters)[m].Coordinates(), dsMin, dsMax)) outside.push_back(m);
  if (static_cast<int>(outside.size()) == fFontMasters->Count()) noMastersLeft();
  for (auto it = outside.rbegin(); it != outside.rend(); ++it) DeleteMaster(*it);
  // Unlike the masters, the named instances may all go; the dummy then stands in for the default
  // location.
  for (int i = fVarInstances->Count() - 1; i >= 0; --i)
    if (OutsideRange((*fVarInstances)[i].Coordinates(), dsMin, dsMax)) DeleteInstance(i);
  TVarInstance* instance = nullptr;
  if (!fVarInstances->FindByCoordinates(fFontMasters->DefaultMaster()->Coordinates(), instance)) {
    // The dummy stands for the default location among the named instances,
    // so it takes the default in their space: design coordinates.
    fVarInstances->Dummy().Coordinates().Assign(dsDefault);
    // Has to run while the axes are still in use, because it finds the weight and the width among
    // the used axes only.
    UpdateAxisValues(fVarInstances->Dummy());
  }
  fFeatureSet->Variations().SubSet(dsMin, dsMax);
  // STAT values count in user units, so they are given the limits as passed in, not the converted
  // ones.
  fStyleAttributes->StatAxisValues.SubSet(aMin, aMax);

  // Last first: an axis that stops being used takes its coordinate along,
  // and the location indexes of the axes before it stay valid.
  for (int i = fVariationAxes->Count() - 1; i >= 0; --i) {
    TVariationAxis& axis = (*fVariationAxes)[i];
    if (!axis.axisUsed) continue;
    const int location = axis.LocationIndex();
    // A discrete axis leaves without being asked, as it was fixed to one value above. The lists
    // passed in keep all their entries while the fonts' lists shrink, which works because going
    // backwards leaves the lower locations unchanged.
    if (!axis.axisDiscrete && axis.SubSet(aMin[location], aDefault[location], aMax[location])) continue;
    fFontMasters->DeleteVariationAxis(location);
    fVarInstances->DeleteVariationAxis(location);
    DropCoordinate(fVarInstances->Dummy().Coordinates(), location);
    fLayerInstance->DeleteVariationAxis(location);
    axis.axisUsed = false;
  }
  fVariationAxes->RebuildIds();
  // Points the layer instance at the default master that is left and takes the axis ranges anew
  // from the remaining masters.
  MastersChanged();
}

// Drops the named instances and STAT values beyond the present axis ranges; masters and axes stay.
// The limits are fetched in both spaces, since instances are compared in design units and STAT
// values in user units.
void TFontContainer::TruncateVariableFont() {
  fVariationAxes->RebuildIds();
  TVarCoordinates dsMin, dsMax, usMin, usMax;
  fVariationAxes->SetDSMin(dsMin);
  fVariationAxes->SetDSMax(dsMax);
  fVariationAxes->SetUSMin(usMin);
  fVariationAxes->SetUSMax(usMax);
  for (int i = fVarInstances->Count() - 1; i >= 0; --i)
    if (OutsideRange((*fVarInstances)[i].Coordinates(), dsMin, dsMax)) DeleteInstance(i);
  fFeatureSet->Variations().SubSet(dsMin, dsMax);
  fStyleAttributes->StatAxisValues.SubSet(usMin, usMax);
}

void TFontContainer::RemoveVar() {
  const TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
  if (!defaultMaster) RaiseError("%s has no default master.", {GetDisplayName()});
  // Every master but the default goes, so the pointer fetched above stays valid throughout.
  for (int m = fFontMasters->Count() - 1; m >= 0; --m)
    if (&(*fFontMasters)[m] != defaultMaster) DeleteMaster(m);
  // Has to happen while the axes still have coordinates: once ForceGlobalAxes has emptied the
  // lists, the instances could no longer be told apart by location.
  for (int i = fVarInstances->Count() - 1; i >= 0; --i)
    if (!(*fVarInstances)[i].Coordinates().Equals(defaultMaster->Coordinates())) DeleteInstance(i);
  fVariationAxes->RebuildIds();
  TVarCoordinates user;
  fVariationAxes->ZeroCoordinates(user);
  for (int i = 0; i < fVariationAxes->Count(); ++i) {
    const TVariationAxis& axis = (*fVariationAxes)[i];
    // Builds the default location in user units, because the STAT values are compared in that
    // space.
    if (axis.axisUsed && user.ValidIndex(axis.LocationIndex()))
      user[axis.LocationIndex()] = static_cast<float>(axis.defaultValue);
  }
  // Both limits are the same point, so the STAT values are narrowed to the default location;
  // afterwards the axes have no locations left to compare with.
  fStyleAttributes->StatAxisValues.SubSet(user, user);
  ForceGlobalAxes();
  fLayerInstance->SetLayer(fFontMasters->DefaultMaster());
}

}  // namespace vf
