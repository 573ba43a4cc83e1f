/*
 * Stores glyph positioning adjustments, placement and advance in x and y, separately for the
 * masters of a font, and reads, interpolates, compares and copies them. TGPOSValueLayers holds the
 * layers and relies on its fFeatureSet for masters, their tuples, variation deltas and an
 * interpolator. A value wanted at a master without a usable layer, or at a free tuple, comes from
 * a TGPOSLayerInstance, which either borrows a stored layer or owns an interpolated one. Font data
 * enters through ReadValueRecord, which sets the default value first, then creates the varying
 * layers and finally adds their deltas. The VX13 and VX14 methods handle the project's own stream
 * form, where layers refer to masters by index.
 */
#include "fontdata/gposvalues.h"

#include <cstdlib>

#include "fontdata/streamprimitives.h"
#include "foundation/textconv.h"

namespace vf {

// --- plain values

void TOTGPOSValue::Assign(const TOTGPOSValue& aValue) {
  fXPlacement = aValue.fXPlacement;
  fYPlacement = aValue.fYPlacement;
  fXAdvance = aValue.fXAdvance;
  fYAdvance = aValue.fYAdvance;
}

bool TOTGPOSValue::Matches(const TOTGPOSValue* aValue) const {
  // A null pointer matches nothing, not even a value whose fields are all zero.
  return aValue && fXPlacement == aValue->fXPlacement && fYPlacement == aValue->fYPlacement &&
         fXAdvance == aValue->fXAdvance && fYAdvance == aValue->fYAdvance;
}

bool TOTGPOSValue::HasEqualValues(const TOTGPOSValue& aValue, int aMaxDiff) const {
  // The tolerance applies to each field separately and is inclusive: 10 and 12 agree with aMaxDiff
  // 2 but not with 1. With 0 the result is the same as that of Matches.
  return std::abs(fXPlacement - aValue.fXPlacement) <= aMaxDiff &&
         std::abs(fYPlacement - aValue.fYPlacement) <= aMaxDiff &&
         std::abs(fXAdvance - aValue.fXAdvance) <= aMaxDiff && std::abs(fYAdvance - aValue.fYAdvance) <= aMaxDiff;
}

int16_t TOTGPOSValue::ValueByFormat(TValueFormat aValueFormat) const {
  switch (aValueFormat) {
    case TValueFormat::vfXPlacement: return fXPlacement;
    case TValueFormat::vfYPlacement: return fYPlacement;
    case TValueFormat::vfXAdvance: return fXAdvance;
    case TValueFormat::vfYAdvance: return fYAdvance;
    // Device formats have no number of their own in a plain value and read as 0.
    default: return 0;
  }
}

void TOTGPOSValue::SetValueByFormat(TValueFormat aValueFormat, int16_t aValue) {
  switch (aValueFormat) {
    case TValueFormat::vfXPlacement: fXPlacement = aValue; break;
    case TValueFormat::vfYPlacement: fYPlacement = aValue; break;
    case TValueFormat::vfXAdvance: fXAdvance = aValue; break;
    case TValueFormat::vfYAdvance: fYAdvance = aValue; break;
    default: break;
  }
}

// Reports the nonzero fields only: an x advance of -40 with zeros elsewhere gives just vfXAdvance,
// and an all-zero value gives the empty set.
TValueFormats TOTGPOSValue::ValueFormats() const {
  TValueFormats f;
  if (fXPlacement) f.Include(TValueFormat::vfXPlacement);
  if (fYPlacement) f.Include(TValueFormat::vfYPlacement);
  if (fXAdvance) f.Include(TValueFormat::vfXAdvance);
  if (fYAdvance) f.Include(TValueFormat::vfYAdvance);
  return f;
}

std::string TOTGPOSValue::ToInfoString() const {
  if (Empty()) return "no change";
  std::string s;
  if (fXPlacement || fYPlacement) s = SafeFormat("xy (%d, %d)", {fXPlacement, fYPlacement});
  if (fXAdvance || fYAdvance) s += SafeFormat(" wh (%d, %d)", {fXAdvance, fYAdvance});
  // With advances alone the text starts with the blank of " wh", which is trimmed: an x advance of
  // -40 gives "wh (-40, 0)".
  return Trim(s);
}

void TOTGPOSValue::LoadFromStreamVX14(TStream& aStream) {
  // Checked before the first read, so a truncated stream leaves the fields unchanged.
  if (aStream.Remaining() < 8) RaiseFontException("GPOS value truncated: 8 bytes needed");
  fXPlacement = ReadSmallInt(aStream);
  fYPlacement = ReadSmallInt(aStream);
  fXAdvance = ReadSmallInt(aStream);
  fYAdvance = ReadSmallInt(aStream);
}

void TOTGPOSValue::SaveToStreamVX14(TStream& aStream) const {
  // The order must stay the one LoadFromStreamVX14 reads, since nothing in the stream identifies
  // the fields.
  WriteSmallInt(aStream, fXPlacement);
  WriteSmallInt(aStream, fYPlacement);
  WriteSmallInt(aStream, fXAdvance);
  WriteSmallInt(aStream, fYAdvance);
}

// --- the font's variation data

const TVariationRegion& IGPOSValueInterpolator::HeaderRegion(int aIndex) const {
  // The base has no region to return, so each index is out of range. An interpolator that reports
  // headers has to override this.
  throw EArgumentOutOfRangeException(SafeFormat("Argument out of range: variation header %d, count %d", {aIndex, HeaderCount()}));
}

int IGPOSValueInterpolator::GetSingleValue(int, TValueFormat) const { return 0; }

int IGPOSValueFont::ForceRegion(const TVariationRegion&) {
  // Raising an error here keeps variation data from being dropped silently in a font that cannot
  // store it.
  RaiseFontException("The font has no item variation store for GPOS variation data");
}

void IGPOSValueFont::MergeVariation(const TItemVariationDataSubtable&, TVarValueRecord&) {
  RaiseFontException("The font has no item variation store for GPOS variation data");
}

// --- instances

TGPOSLayerInstance::TGPOSLayerInstance(const TGPOSValueLayers& aLayers, TFontMaster* aLayer) {
  // For an enabled master fLayer points straight into aLayers, so the instance must not outlive
  // that layer, and changes through it reach the stored value. In the other cases a separate layer
  // is interpolated at the master's tuple.
  if (aLayers.fFeatureSet->MasterEnabled(aLayer)) fLayer = aLayers.FindByLayer(aLayer);
  if (!fLayer) Interpolate(aLayers, aLayers.fFeatureSet->MasterTuple(aLayer));
}

TGPOSLayerInstance::TGPOSLayerInstance(const TGPOSValueLayers& aLayers, const TVarTuple& aTuple) {
  Interpolate(aLayers, aTuple);
}

void TGPOSLayerInstance::Interpolate(const TGPOSValueLayers& aLayers, const TVarTuple& aTuple) {
  fOwned = std::make_unique<TGPOSValueLayerInterpolated>(aTuple);
  // fLayer is the pointer callers use in both cases; fOwned merely keeps the interpolated layer
  // alive.
  fLayer = fOwned.get();
  fOwnsLayer = true;
  aLayers.fFeatureSet->CreateGPOSValueInterpolator(aLayers)->Generate(aTuple, fLayer->fValue);
}

// --- value layers

TGPOSValueLayerMasterPrimary& TGPOSValueLayerStore::push_back(TFontMaster* aMaster) {
  // The first layer is stored inline, so the common single-layer value needs no extra allocation.
  // Later ones are allocated one by one, which keeps references to them valid when the vector
  // grows.
  if (!fHasFirst) {
    fFirst = TGPOSValueLayerMasterPrimary(aMaster);
    fHasFirst = true;
    return fFirst;
  }
  if (!fMore) fMore = std::make_unique<std::vector<std::unique_ptr<TGPOSValueLayerMasterPrimary>>>();
  fMore->push_back(std::make_unique<TGPOSValueLayerMasterPrimary>(aMaster));
  return *fMore->back();
}

void TGPOSValueLayerStore::clear() { Truncate(0); }

void TGPOSValueLayerStore::Truncate(size_t aCount) {
  if (aCount == 0) {
    fHasFirst = false;
    // The inline slot is reset as well, so no old master or value lingers in it.
    fFirst = TGPOSValueLayerMasterPrimary(nullptr);
    fMore.reset();
  } else if (fMore) {
    // The inline layer counts as one: a count of 3 leaves two entries here. aCount must not exceed
    // the current size, because resize would then add null pointers.
    fMore->resize(aCount - 1);
    if (fMore->empty()) fMore.reset();
  }
}

// Although the method is const, the layer it returns can be modified.
TGPOSValueLayerMasterPrimary& TGPOSValueLayers::operator[](int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException(SafeFormat("Argument out of range: layer %d, count %d", {aIndex, Count()}));
  return fItems[static_cast<size_t>(aIndex)];
}

TGPOSValueLayerMasterPrimary& TGPOSValueLayers::AddMaster(TFontMaster* aMaster) { return fItems.push_back(aMaster); }

TGPOSValueLayerMasterPrimary* TGPOSValueLayers::FindByLayer(const TFontMaster* aLayer) const {
  // Masters are compared by address, so an equally named master of another font is not found.
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].fMaster == aLayer) return &fItems[i];
  return nullptr;
}

TGPOSValueLayerMasterPrimary* TGPOSValueLayers::DefaultMaster() const {
  if (TGPOSValueLayerMasterPrimary* l = FindByLayer(fFeatureSet->DefaultMaster())) return l;
  // If the default master has no layer of its own, the first layer stands in for it; null is
  // returned only when there are no layers at all.
  return fItems.empty() ? nullptr : &fItems[0];
}

TGPOSValueLayerMasterPrimary& TGPOSValueLayers::ForceMaster(TFontMaster* aMaster, bool aInterpolate) {
  if (TGPOSValueLayerMasterPrimary* l = FindByLayer(aMaster)) return *l;
  // This must be read before AddMaster, after which the list is no longer empty. A first layer has
  // no others to interpolate from.
  const bool wasEmpty = fItems.empty();
  TGPOSValueLayerMasterPrimary& layer = AddMaster(aMaster);
  if (aInterpolate && !wasEmpty) FillInterpolated(layer);
  return layer;
}

// Without aAlways an enabled master's own layer is found and assigned to itself, so its value
// stays as it is; a disabled master receives the interpolated one. With aAlways the tuple is
// passed instead, which skips the lookup and interpolates in either case.
void TGPOSValueLayers::FillInterpolated(TGPOSValueLayerMasterPrimary& aLayer, bool aAlways) {
  if (!aAlways) {
    // The instance of an enabled master with a layer is that very layer.
    const std::unique_ptr<TGPOSLayerInstance> instance = InstanceNeededEx(aLayer.fMaster);
    aLayer.fValue.Assign(instance->fLayer->fValue);
    return;
  }
  const std::unique_ptr<TGPOSLayerInstance> instance = InstanceNeededEx(fFeatureSet->MasterTuple(aLayer.fMaster));
  aLayer.fValue.Assign(instance->fLayer->fValue);
}

void TGPOSValueLayers::ForceDefault(TFontMaster* aMaster) {
  if (FindByLayer(aMaster)) return;
  std::unique_ptr<IGPOSValueInterpolator> interpolator = fFeatureSet->CreateGPOSValueInterpolator(*this);
  TOTGPOSValue value;
  // The value is computed before the layer is added, so the new layer with its unset value is not
  // in the list during interpolation.
  interpolator->Generate(fFeatureSet->MasterTuple(aMaster), value);
  AddMaster(aMaster).fValue.Assign(value);
}

void TGPOSValueLayers::ForceIntersections() {
  // One interpolator, created before the loop adds any layer, serves all the masters.
  std::unique_ptr<IGPOSValueInterpolator> interpolator = fFeatureSet->CreateGPOSValueInterpolator(*this);
  for (int i = 0; i < fFeatureSet->MasterCount(); ++i) {
    TFontMaster* master = fFeatureSet->Master(i);
    // Existing layers keep their values; just the gaps are filled.
    if (FindByLayer(master)) continue;
    TOTGPOSValue value;
    interpolator->Generate(fFeatureSet->MasterTuple(master), value);
    AddMaster(master).fValue.Assign(value);
  }
}

TGPOSValueLayerMasterPrimary& TGPOSValueLayers::Reinterpolate(TFontMaster* aFontMaster) {
  TGPOSValueLayerMasterPrimary* layer = FindByLayer(aFontMaster);
  if (!layer) layer = &AddMaster(aFontMaster);
  // The flag marks the layer while its own value is being recomputed. It is cleared on an
  // exception too, so a failed interpolation does not leave the layer marked.
  layer->fIgnore = true;
  try {
    // The true argument is essential: otherwise an enabled master's layer would only be copied
    // onto itself.
    FillInterpolated(*layer, true);
  } catch (...) {
    layer->fIgnore = false;
    throw;
  }
  layer->fIgnore = false;
  return *layer;
}

std::unique_ptr<TGPOSLayerInstance> TGPOSValueLayers::InstanceNeededEx(TFontMaster* aLayer) const {
  return std::make_unique<TGPOSLayerInstance>(*this, aLayer);
}

std::unique_ptr<TGPOSLayerInstance> TGPOSValueLayers::InstanceNeededEx(const TVarTuple& aTuple) const {
  return std::make_unique<TGPOSLayerInstance>(*this, aTuple);
}

void TGPOSValueLayers::DeleteMaster(const TFontMaster* aFontMaster) {
  // This may remove the last layer, after which DefaultMaster returns null.
  fItems.erase_if([&](const TGPOSValueLayerMasterPrimary& l) { return l.fMaster == aFontMaster; });
}

void TGPOSValueLayers::DeleteVarLayers() {
  const TFontMaster* def = fFeatureSet->DefaultMaster();
  // If the default master has no layer, nothing is left in the list.
  fItems.erase_if([&](const TGPOSValueLayerMasterPrimary& l) { return l.fMaster != def; });
}

void TGPOSValueLayers::SetEmpty() {
  Clear();
  // The emptied state is one fresh layer for the default master, not a list without layers.
  AddMaster(fFeatureSet->DefaultMaster());
}

void TGPOSValueLayers::ClearValues() {
  // The layers themselves stay, unlike in SetEmpty.
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i].fValue.Clear();
}

void TGPOSValueLayers::LayersToDefault() {
  const TGPOSValueLayerMasterPrimary* def = DefaultMaster();
  if (!def) return;
  // The default layer is skipped because it is the source of the copy.
  for (size_t i = 0; i < fItems.size(); ++i)
    if (&fItems[i] != def) fItems[i].fValue.Assign(def->fValue);
}

bool TGPOSValueLayers::AllEmpty() const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (!fItems[i].fValue.Empty()) return false;
  // A list without layers also counts as empty.
  return true;
}

TDeleteRange TGPOSValueLayers::ContainsMasterMarkedForDeletion() const {
  int marked = 0;
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fFeatureSet->MasterMarkedForDeletion(fItems[i].fMaster)) ++marked;
  // This comparison comes first, so a list without layers, where both counts are 0, reports drAll.
  if (marked == Count()) return TDeleteRange::drAll;
  return marked ? TDeleteRange::drSome : TDeleteRange::drNone;
}

TValueFormats TGPOSValueLayers::GetValueFormats() const {
  // A single layer is the default one, whatever its master (the common
  // case, asked for every value of a kerning list on every write).
  if (fItems.size() == 1) return fItems[0].fValue.ValueFormats();
  const TGPOSValueLayerMasterPrimary* def = DefaultMaster();
  if (!def) return {};
  TValueFormats formats = def->fValue.ValueFormats();
  static constexpr std::pair<TValueFormat, TValueFormat> cDevices[] = {
      {TValueFormat::vfXPlacement, TValueFormat::vfXPlaDevice},
      {TValueFormat::vfYPlacement, TValueFormat::vfYPlaDevice},
      {TValueFormat::vfXAdvance, TValueFormat::vfXAdvDevice},
      {TValueFormat::vfYAdvance, TValueFormat::vfYAdvDevice}};
  // One layer is the default one: nothing differs from it.
  const size_t count = fItems.size();
  // A device format is added as soon as one layer differs from the default in that field. A
  // default x advance of -40 and another master's -50 give vfXAdvance and vfXAdvDevice; a default
  // of 0 and -50 elsewhere give the device format alone.
  for (size_t i = 0; count > 1 && i < count; ++i)
    for (const auto& [field, device] : cDevices)
      if (fItems[i].fValue.ValueByFormat(field) != def->fValue.ValueByFormat(field)) formats.Include(device);
  return formats;
}

bool TGPOSValueLayers::Matches(const TGPOSValueLayers& aOther) const {
  if (aOther.Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TGPOSValueLayerMasterPrimary &a = (*this)[i], &b = aOther[i];
    // Layers are compared pairwise by position and by tuple rather than by master object, so
    // layers of two fonts can match, while the same layers in a different order do not.
    if (!a.GetTuple(*fFeatureSet).Equals(b.GetTuple(*aOther.fFeatureSet))) return false;
    if (!a.fValue.Matches(&b.fValue)) return false;
  }
  return true;
}

void TGPOSValueLayers::TakeLayers(TGPOSValueLayers& aSource) {
  if (&aSource == this) return;
  // Swapping moves the layers without copying. They keep their master pointers, so the source
  // should share its masters with this object's font.
  fItems.swap(aSource.fItems);
  aSource.Clear();
}

void TGPOSValueLayers::Assign(const TGPOSValueLayers& aSource) {
  // Without this check, Clear would wipe the source before it is copied.
  if (&aSource == this) return;
  Clear();
  IGPOSValueFont& font = *fFeatureSet;
  if (aSource.fFeatureSet == fFeatureSet) {
    const int masters = font.MasterCount();
    for (size_t k = 0; k < aSource.fItems.size(); ++k) {
      const TGPOSValueLayerMasterPrimary& l = aSource.fItems[k];
      bool known = false;
      // Only layers whose master is still in the font are copied. The pointers are merely
      // compared, so a layer of a removed master is skipped without touching that master.
      for (int i = 0; i < masters && !known; ++i) known = font.Master(i) == l.fMaster;
      if (known) ForceMaster(l.fMaster, false).fValue.Assign(l.fValue);
    }
    return;
  }
  // Between two single-master fonts the value is carried over whatever the masters are called.
  if (font.MasterCount() == 1 && aSource.fFeatureSet->MasterCount() == 1 && aSource.Count() == 1) {
    ForceMaster(font.DefaultMaster(), false).fValue.Assign(aSource[0].fValue);
    return;
  }
  // Two views of one font (a compiled set and the font's own) share their
  // master objects: a master of this font is taken as it is; others are
  // found by name.
  for (size_t k = 0; k < aSource.fItems.size(); ++k) {
    const TGPOSValueLayerMasterPrimary& l = aSource.fItems[k];
    TFontMaster* master = nullptr;
    for (int i = 0; i < font.MasterCount() && !master; ++i)
      if (font.Master(i) == l.fMaster) master = l.fMaster;
    if (!master) master = font.FindMasterByName(aSource.fFeatureSet->MasterName(l.fMaster));
    // A layer whose master has no counterpart in this font is left out.
    if (master) ForceMaster(master, false).fValue.Assign(l.fValue);
  }
}

// --- stream forms

void TGPOSValueLayers::ReadValueRecord(TStream& aStream, int64_t aParentTableStartPos, TValueFormats aFields) {
  Clear();
  const uint16_t fields = ValueFormatsToWord(aFields);
  // The whole record is measured before anything is read, so the reads below stay within the
  // stream.
  if (aStream.Remaining() < ValueFormatSize(fields))
    RaiseError("GPOS value record truncated: %d bytes needed, %d remain", {ValueFormatSize(fields), aStream.Remaining()});
  TOTGPOSValue value;
  static constexpr TValueFormat cFields[] = {TValueFormat::vfXPlacement, TValueFormat::vfYPlacement,
                                             TValueFormat::vfXAdvance, TValueFormat::vfYAdvance};
  // The value fields come in this order, and absent ones take no bytes: with vfYPlacement and
  // vfXAdvance set, two words are read and the other fields keep their initial value.
  for (TValueFormat f : cFields)
    if (aFields.Contains(f)) value.SetValueByFormat(f, ReadBigEndianSmallInt(aStream));
  static constexpr TValueFormat cDevices[] = {TValueFormat::vfXPlaDevice, TValueFormat::vfYPlaDevice,
                                              TValueFormat::vfXAdvDevice, TValueFormat::vfYAdvDevice};
  // The offsets are all collected before one is followed, because following one moves the stream.
  uint16_t offsets[4] = {};
  for (int i = 0; i < 4; ++i)
    if (aFields.Contains(cDevices[i])) offsets[i] = ReadBigEndianWord(aStream);
  AddMaster(fFeatureSet->DefaultMaster()).fValue.Assign(value);
  // In a font without variations the offsets have been read just to move past them.
  if (!fFeatureSet->GetIsVariable()) return;

  const int64_t position = aStream.Position();
  TVarValValueRecordList records;
  // An offset of 0 means that the field has no device table.
  for (int i = 0; i < 4; ++i)
    if (offsets[i] >= 1) ProcessVarValValue(aStream, aParentTableStartPos, offsets[i], cDevices[i], records);
  // ProcessVarValValue has created the layers without a value. They need the default value before
  // the deltas are added, and this has to wait until the last offset is processed, or later layers
  // would miss it.
  LayersToDefault();
  for (const TVarValValueRecord& r : records) {
    // The device field names the value field it varies (bit 4 varies bit 0 ...).
    const auto field = static_cast<TValueFormat>(static_cast<int>(r.ValueFormat) - 4);
    for (size_t i = 0; i < fItems.size(); ++i) {
      TGPOSValueLayerMasterPrimary& l = fItems[i];
      // Each layer gets the delta for its own tuple: a default of -40 with a delta of -10 makes
      // -50 there.
      const int32_t delta = fFeatureSet->GetDelta(l.GetTuple(*fFeatureSet), r.deltaSetOuterIndex, r.deltaSetInnerIndex);
      if (delta) l.fValue.SetValueByFormat(field, static_cast<int16_t>(l.fValue.ValueByFormat(field) + delta));
    }
  }
  // Puts the stream back behind the record, so the caller can go on with the next one.
  aStream.SetPosition(position);
}

void TGPOSValueLayers::ProcessVarValValue(TStream& aStream, int64_t aParentTableStartPos, uint16_t aOffset,
                                          TValueFormat aField, TVarValValueRecordList& aRecords) {
  // The offset counts from the start of the parent table, not from the value record.
  const int64_t at = aParentTableStartPos + aOffset;
  // Six bytes are needed for the three words read below.
  if (aParentTableStartPos < 0 || at + 6 > aStream.Size())
    RaiseError("GPOS value record: device table at offset %d lies outside the table", {aOffset});
  aStream.SetPosition(at);
  TVarValValueRecord record;
  record.deltaSetOuterIndex = ReadBigEndianWord(aStream);
  record.deltaSetInnerIndex = ReadBigEndianWord(aStream);
  const uint16_t deltaFormat = ReadBigEndianWord(aStream);
  // The format word comes last, so the two words before it count as delta set indices only once
  // this test has passed.
  if (deltaFormat != 0x8000) return;  // a device table of hinting deltas
  record.ValueFormat = aField;
  aRecords.push_back(record);
  std::vector<TVarTuple> tuples;
  fFeatureSet->ApplicableTuples(record.deltaSetOuterIndex, tuples);
  // The font supplies a master for each tuple the delta set applies to. Interpolation is turned
  // off because LayersToDefault overwrites the new layers anyway.
  for (const TVarTuple& t : tuples) ForceMaster(fFeatureSet->ForceMaster(t, true), false);
}

void TGPOSValueLayers::LoadFromStreamVX13(TStream& aStream) {
  // This form has a single value and no count. The list is not cleared first, so it should be
  // empty when this is called.
  AddMaster(fFeatureSet->DefaultMaster()).fValue.LoadFromStreamVX14(aStream);
}

void TGPOSValueLayers::LoadFromStreamVX14(TStream& aStream) {
  Clear();
  const int32_t count = ReadInteger(aStream);
  // Four bytes for the master index and eight for the value.
  constexpr int cLayerSize = 4 + 8;
  // The product is formed in 64 bits so that a huge count cannot wrap around and pass the test.
  if (count < 0 || static_cast<int64_t>(count) * cLayerSize > aStream.Remaining())
    RaiseError("GPOS value layers: %d layers cannot fit in the %d bytes that remain", {count, aStream.Remaining()});
  for (int32_t i = 0; i < count; ++i) {
    // The index refers to the font's list of masters, which must therefore be complete before the
    // values are loaded.
    TFontMaster* master = fFeatureSet->Master(ReadInteger(aStream));
    // If a master index occurs twice, the same layer is reused and the later value wins.
    ForceMaster(master, false).fValue.LoadFromStreamVX14(aStream);
  }
}

void TGPOSValueLayers::SaveToStreamVX14(TStream& aStream) const {
  WriteInteger(aStream, Count());
  for (size_t i = 0; i < fItems.size(); ++i) {
    // The master's position is stored instead of its name, so the font must list its masters in
    // the same order when this is loaded.
    WriteInteger(aStream, fFeatureSet->MasterItemIndex(fItems[i].fMaster));
    fItems[i].fValue.SaveToStreamVX14(aStream);
  }
}

}  // namespace vf
