// Master actions.
#include "project/masteractions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "fontdata/numericlists.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "project/truetypefontmanager.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

using P = TUniversalFontProperty;

// These versions are handed to the readers when undo records are loaded back, so they must agree
// with the layouts that the matching save methods write.
constexpr int32_t kMasterStreamVersion = 5;
constexpr int32_t kLayerStreamVersion = 10;

// What an import adds beside the masters' own data: the feature set's
// project form and the tag list, as a length-prefixed block of an undo
// record; an empty block stands for "not stored".
std::vector<uint8_t> MasterImportStateBlock(TFontContainer& aFont) {
  TMemoryStream s;
  // The feature set comes first and the tags second. LoadMasterImportState reads them back in that
  // order, with no marker between them.
  aFont.GetFeatureSet().SaveToProjectStreamEx(s);
  aFont.Tags().SaveToStream(s);
  return s.Bytes();
}

void WriteMasterImportBlock(TStream& aStream, const std::vector<uint8_t>& aBlock) {
  // The length is written even for an empty block, so the reader finds a 0 and the data after it
  // stays aligned.
  WriteInt64(aStream, static_cast<int64_t>(aBlock.size()));
  if (!aBlock.empty()) aStream.WriteBuffer(aBlock.data(), aBlock.size());
}

std::vector<uint8_t> ReadMasterImportBlock(TStream& aStream) {
  const int64_t size = ReadInt64(aStream);
  // The length is checked against what is left in the stream before it is used as an allocation
  // size.
  if (size < 0 || size > aStream.Size() - aStream.Position()) TStream::RaiseReadError();
  std::vector<uint8_t> block(static_cast<size_t>(size));
  if (size > 0) aStream.ReadBuffer(block.data(), block.size());
  return block;
}

void LoadMasterImportState(TFontContainer& aFont, const std::vector<uint8_t>& aBlock) {
  TReadOnlyMemoryStream s(aBlock.data(), static_cast<int64_t>(aBlock.size()));
  aFont.GetFeatureSet().LoadFromProjectStreamEx(s);
  aFont.GetFeatureSet().Recount();
  aFont.Tags().LoadFromStream(s);
}

// The 32-bit metric of a master a property edits; nullptr for the others.
int32_t* MasterMetric(TFontMaster& aMaster, TUniversalFontProperty aProperty) {
  // Returning the field's address lets ExchangeItem save and replace it with the same code for all
  // of these properties. Values of another shape, such as the italic angle (a double) or the caret
  // slope (a pair), give nullptr and are handled in its switch.
  TVariationMetrics& m = aMaster.Metrics();
  TMetricsExtended& e = aMaster.MetricsEx();
  switch (aProperty) {
    case P::ufpMasterTypoAscender: return &m.f_hasc;
    case P::ufpMasterTypoDescender: return &m.f_hdsc;
    case P::ufpMasterTypoLineGap: return &m.f_hlgp;
    case P::ufpMasterWinAscent: return &m.f_hcla;
    case P::ufpMasterWinDescent: return &m.f_hcld;
    case P::ufpMasterAscender: return &e.fAscender;
    case P::ufpMasterDescender: return &e.fDescender;
    case P::ufpMasterLineGap: return &e.fLineGap;
    case P::ufpMasterCapHeight: return &m.f_cpht;
    case P::ufpMasterxHeight: return &m.f_xhgt;
    case P::ufpMasterCaretOffset: return &m.f_hcof;
    case P::ufpMasterVertTypoAscender: return &m.f_vasc;
    case P::ufpMasterVertTypoDescender: return &m.f_vdsc;
    case P::ufpMasterVertTypoLineGap: return &m.f_vlgp;
    case P::ufpMasterVertCaretOffset: return &m.f_vcof;
    case P::ufpMasterSubscriptXSize: return &m.f_sbxs;
    case P::ufpMasterSubscriptYSize: return &m.f_sbys;
    case P::ufpMasterSubscriptXOffset: return &m.f_sbxo;
    case P::ufpMasterSubscriptYOffset: return &m.f_sbyo;
    case P::ufpMasterSuperscriptXSize: return &m.f_spxs;
    case P::ufpMasterSuperscriptYSize: return &m.f_spys;
    case P::ufpMasterSuperscriptXOffset: return &m.f_spxo;
    case P::ufpMasterSuperscriptYOffset: return &m.f_spyo;
    case P::ufpMasterStrikeoutPosition: return &m.f_stro;
    case P::ufpMasterStrikeoutSize: return &m.f_strs;
    case P::ufpMasterUnderlinePosition: return &m.f_undo;
    case P::ufpMasterUnderlineThickness: return &m.f_unds;
    default: return nullptr;
  }
}

std::array<int32_t*, 10> GaspLimits(TVariationMetrics& aMetrics) {
  // Element k is the limit of the gasp range at position k. SetLimit, the delete step and the undo
  // record all rely on this order.
  return {&aMetrics.f_gsp0, &aMetrics.f_gsp1, &aMetrics.f_gsp2, &aMetrics.f_gsp3, &aMetrics.f_gsp4,
          &aMetrics.f_gsp5, &aMetrics.f_gsp6, &aMetrics.f_gsp7, &aMetrics.f_gsp8, &aMetrics.f_gsp9};
}

TFontMaster& SelectedMasterAt(TFontMasters& aMasters, int32_t aIndex) {
  CheckFontListIndex(aIndex, aMasters.Count());
  return aMasters[aIndex];
}

// The 32-bit position of a master read from a record, checked.
TFontMaster& ReadMaster(TFontContainer& aFont, TStream& aIn) {
  return SelectedMasterAt(aFont.FontMasters(), ReadInteger(aIn));
}

}  // namespace

// --- property change

bool TActionFontMastersPropertyChange::Perform() {
  // A coordinate beyond the axes is refused before anything is recorded.
  if (fChangedFontData.FontProperty == P::ufpMasterLocation) {
    TFontMasters& masters = fFontContainer->FontMasters();
    // One selected master without that coordinate refuses the whole action. With two coordinates,
    // indexes 0 and 1 pass and 2 is refused.
    for (int i = 0; i < masters.Count(); ++i)
      if (masters[i].Selected() &&
          (fChangedFontData.Index < 0 || fChangedFontData.Index >= masters[i].Coordinates().Count()))
        return false;
  }
  return true;
}

int32_t TActionFontMastersPropertyChange::ItemCount() const { return fFontContainer->FontMasters().Count(); }

void TActionFontMastersPropertyChange::SyncSelection(TIntegerList& aList, bool aToList) {
  fFontContainer->FontMasters().SyncSelection(aList, aToList);
}

void TActionFontMastersPropertyChange::SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) {
  // ExchangeItem reads only these two members of the change data when it has an input stream; the
  // values themselves then come from the record.
  fChangedFontData.FontProperty = aProperty;
  fChangedFontData.Index = aIndex;
}

void TActionFontMastersPropertyChange::ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) {
  // The old value goes to aOut first, then the new one is taken from aIn or, without aIn, from the
  // change data. What is written has the form that is read, so the output of one call can be the
  // input of the next.
  TFontMasters& masters = fFontContainer->FontMasters();
  TFontMaster& master = masters[aItem];
  const TChangedFontData& d = fChangedFontData;
  if (int32_t* field = MasterMetric(master, d.FontProperty)) {
    WriteInteger(aOut, *field);
    *field = aIn ? ReadInteger(*aIn) : static_cast<int32_t>(d.ValueInteger);
    return;
  }
  switch (d.FontProperty) {
    case P::ufpMasterName:
      WriteUnicodeString(aOut, master.GetName());
      master.SetName(aIn ? ReadUnicodeString(*aIn) : d.ValueText);
      break;
    case P::ufpMasterNote:
      WriteUnicodeString(aOut, master.Note());
      master.SetNote(aIn ? ReadUnicodeString(*aIn) : d.ValueText);
      break;
    case P::ufpMasterIncludeMetrics: {
      const bool wasPrimary = master.IsPrimary();
      WriteBoolean(aOut, wasPrimary);
      // Metrics are recorded only for a master that was primary, and the flag before them tells
      // the reader whether they follow.
      if (wasPrimary) {
        master.Metrics().SaveToProjectStream(aOut);
        master.MetricsEx().SaveToProjectStream(aOut);
      }
      if (aIn) {
        if (ReadBoolean(*aIn)) {
          // The master is made primary before the loads, so that the stored metrics have the last
          // word over whatever the change of state sets.
          masters.ForcePrimary(master);
          master.Metrics().LoadFromProjectStream(*aIn);
          master.MetricsEx().LoadFromProjectStream(*aIn);
        } else {
          masters.ForceIntermediate(master);
        }
      } else if (d.ValueBoolean) {
        masters.ForcePrimary(master);
      } else if (!master.IsDefault()) {
        // The default master is left as it is when a user switches its metrics off. Its record is
        // still written, so the items in the stream stay in step.
        masters.ForceIntermediate(master);
      }
      break;
    }
    case P::ufpMasterLocation: {
      TVarCoordinates coordinates;
      coordinates.Assign(master.Coordinates());
      // The index may have come from a record through SetProperty, so it is checked here as well
      // as in Perform.
      CheckFontListIndex(d.Index, coordinates.Count());
      WriteDouble(aOut, coordinates[d.Index]);
      coordinates[d.Index] = static_cast<float>(aIn ? ReadDouble(*aIn) : d.ValueDouble);
      // The change is made on a copy and handed over as a whole set. The tuple is recalculated
      // afterwards because it has to reflect the new coordinates.
      master.SetCoordinates(coordinates);
      master.RecalcTuple();
      break;
    }
    case P::ufpMasterItalicAngle:
      WriteDouble(aOut, master.MetricsEx().fItalicAngle);
      master.MetricsEx().fItalicAngle = aIn ? ReadDouble(*aIn) : d.ValueDouble;
      break;
    case P::ufpMasterCaretSlope:
    case P::ufpMasterVertCaretSlope: {
      const bool vertical = d.FontProperty == P::ufpMasterVertCaretSlope;
      // References pick the horizontal or the vertical pair once, so the code below serves both
      // properties.
      int32_t& rise = vertical ? master.Metrics().f_vcrs : master.Metrics().f_hcrs;
      int32_t& run = vertical ? master.Metrics().f_vcrn : master.Metrics().f_hcrn;
      WriteInteger(aOut, rise);
      WriteInteger(aOut, run);
      if (aIn) {
        // Rise and run are read in the order they were written. On the first run both are instead
        // derived from one angle and the units per em.
        rise = ReadInteger(*aIn);
        run = ReadInteger(*aIn);
      } else {
        ItalicAngleToCaretSlope(fFontContainer->GlobalMetrics().fUnitsPerEm, rise, run, d.ValueDouble);
      }
      break;
    }
    default: break;  // hinting and the brackets: nothing
  }
}

void TActionFontMastersPropertyChange::Notify() {
  TFontContainer& font = *fFontContainer;
  // The range test below depends on the declaration order of the enumeration: a metric property
  // placed outside ufpMasterTypoAscender to ufpMasterUnderlineThickness would leave the
  // interpolated instance out of date.
  const P property = fChangedFontData.FontProperty;
  if (property == P::ufpMasterItalicAngle) font.ItalicAngleChanged();
  if (property == P::ufpMasterLocation) font.MastersLocationChanged();
  if (property == P::ufpMasterIncludeMetrics ||
      (property >= P::ufpMasterTypoAscender && property <= P::ufpMasterUnderlineThickness))
    font.FontMasters().InvalidateInstance();
  font.FontSettingsChanged();
}

// --- delete and restore

void TActionFontMastersGeneric::DeleteMasters(const TIntegerList& aList, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TFontMasters& masters = font.FontMasters();
  // The whole list is checked before the first byte is written or the first master is marked, so a
  // bad index leaves the font unchanged.
  for (int i = 0; i < aList.Count(); ++i) CheckFontListIndex(aList[i], masters.Count());
  aList.SaveToStream(aOut);
  for (int i = 0; i < aList.Count(); ++i) {
    TFontMaster& master = masters[aList[i]];
    // Marking and saving run over the full list before any deletion, because the indexes refer to
    // the list as it still is.
    master.MarkForDeletion();
    master.SaveToProjectStream(aOut);
  }
  // This runs once all listed masters are marked and while they still exist. RestoreMasters reads
  // this part last, after the masters.
  font.SaveToUndoStreamMasters(aOut);
  // Deletion goes from the back so that the lower indexes stay valid in an ascending list. For 1
  // and 3, removing 1 first would move the master at 3 to 2.
  for (int i = aList.Count(); i-- > 0;) font.DeleteMaster(aList[i]);
  masters.ClearSelection();
  font.MastersChanged();
}

void TActionFontMastersGeneric::RestoreMasters(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TFontMasters& masters = font.FontMasters();
  TIntegerList list;
  // With three masters left and a list of 1, 3 and 5, the upper bounds are 3, 4 and 5, so all
  // pass. An index equal to the bound means insertion at the end.
  list.LoadFromStream(aIn);
  // Each index is checked against the list as it grows.
  for (int i = 0; i < list.Count(); ++i)
    if (list[i] < 0 || list[i] > masters.Count() + i) RaiseFontListIndexError(list[i], masters.Count() + i);
  // The index list is all that this method records, as deleting the masters again needs nothing
  // more. It is written only after the full check and before the first insertion.
  list.SaveToStream(aOut);
  for (int i = 0; i < list.Count(); ++i) {
    // Going forward through an ascending list puts each master back at its old index, since the
    // ones before it are already in place.
    TFontMaster& master = masters.InsertMaster(list[i]);
    master.LoadFromProjectStream(aIn, kMasterStreamVersion);
  }
  // With false the list sets the selection, so the restored masters end up selected.
  masters.SyncSelection(list, false);
  // The remaining font data is loaded only when all masters are back, mirroring the order in
  // DeleteMasters.
  font.LoadFromUndoStreamMasters(aIn);
  font.MastersChanged();
}

// --- add

TFontMaster& TActionFontMastersAdd::NewMaster() {
  TFontMasters& masters = fFontContainer->FontMasters();
  TFontMaster& master = masters.AddMaster();
  // The selection is how PerformFont collects the new masters' indexes for the undo record, so a
  // new master has to be selected here.
  master.SetSelected(true);
  masters.RebuildIds();
  master.ForceColor();
  return master;
}

void TActionFontMastersAdd::ImportMaster(TFontMaster& aMaster, TFontContainer& aSource, TFontMaster& aSourceMaster) {
  TFontContainer& font = *fFontContainer;
  TVariationAxes& axes = font.VariationAxes();
  // The metrics and the italic angle are taken from this instance, not directly from the source
  // master.
  const std::unique_ptr<TMetricsInstance> metrics = aSource.FontMasters().MetricsNeeded(aSourceMaster);
  TVarCoordinates coordinates;
  coordinates.Assign(aMaster.Coordinates());
  // A tag for which this font has no used axis, or no matching coordinate, is skipped without an
  // error, so a source with other axes can still be imported.
  auto setAxis = [&](const char* aTag, double aValue) {
    TVariationAxis* axis = nullptr;
    if (axes.FindUsedByTag(StringToTag(aTag), axis) && coordinates.ValidIndex(axis->LocationIndex()))
      coordinates[axis->LocationIndex()] = static_cast<float>(aValue);
  };
  TVarInstance* instance = nullptr;
  // Axis values are set from the weakest source to the strongest, and a later call replaces an
  // earlier one. Weight and width from a matching named instance come first.
  if (aSource.VarInstances().FindByCoordinates(aSourceMaster.Coordinates(), instance) && instance) {
    setAxis("wght", instance->WeightClass());
    setAxis("wdth", WidthClassToWidthPercent(instance->WidthClass()));
  }
  const double italicAngle = metrics->MetricsEx().fItalicAngle;
  // This value for the optical size remains only if the source's own location, applied below, has
  // no opsz entry.
  setAxis("opsz", 11);
  TVariationAxis* ital = nullptr;
  // The ital axis is a switch, while slnt takes the angle itself. An angle of -12 gives ital 1 and
  // slnt -12, and an angle of 0 gives 0 for both.
  if (axes.FindUsedByTag(StringToTag("ital"), ital)) setAxis("ital", FuzzyEqualCoarse(italicAngle, 0) ? 0 : 1);
  setAxis("slnt", italicAngle);
  TDSLocation location;
  aSource.VariationAxes().SetLocation(location, aSourceMaster);
  // The source's real location comes last, so it overrides the values estimated above for the axes
  // it names.
  for (int i = 0; i < location.Count(); ++i) setAxis(location.Get(i).Tag.ToString().c_str(), location.Get(i).Value);
  aMaster.SetCoordinates(coordinates);
  // The axes are updated once the coordinates are set and before the tuple is calculated, so the
  // tuple is worked out against the updated axes.
  font.UpdateAxesValues();
  aMaster.RecalcTuple();
  font.FontMasters().ForceUniqueName(aMaster, aSourceMaster.GetName());
  aMaster.Metrics().Assign(metrics->Metrics());
  aMaster.MetricsEx().Assign(metrics->MetricsEx());
  aMaster.SetNote(aSourceMaster.Note());
  // Glyph-level and other data follow when the master already has its location, name and metrics.
  font.ImportMasterData(&aMaster, aSource, &aSourceMaster);
}

void TActionFontMastersAdd::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  TFontMasters& masters = font.FontMasters();
  // An import brings the source's kerning pairs and classes and its glyphs'
  // tag colours along, which deleting the masters again would leave behind:
  // the record keeps the feature set and the tag list as they were.
  const bool imports = fFontContainerSrc && (fFontMasterSrc || !fTuple);
  // The state has to be captured before NewMaster or ImportMaster touches the font. For an empty
  // or interpolated master the block stays empty, and undo then leaves the feature set and tags
  // alone.
  const std::vector<uint8_t> state = imports ? MasterImportStateBlock(font) : std::vector<uint8_t>();
  // Old selections are dropped so that the list collected at the end holds just the masters added
  // here.
  masters.ClearSelection();
  TFontMaster* last = nullptr;
  if (!fFontContainerSrc) {
    // The branches depend on what was supplied: no source font gives a new master, a source master
    // imports that one, a source font alone imports all its masters, and a tuple in addition gives
    // a master interpolated at that location.
    last = &NewMaster();
    last->SetName("New Master");
  } else if (fFontMasterSrc) {
    last = &NewMaster();
    ImportMaster(*last, *fFontContainerSrc, *fFontMasterSrc);
  } else if (!fTuple) {
    // The source's masters are taken one by one; the list may not change
    // under us when the source is this font.
    std::vector<TFontMaster*> sources;
    // The number of sources is fixed here. Counting during the import would not end when the
    // source is this font, because each step adds a master.
    for (int i = 0; i < fFontContainerSrc->FontMasters().Count(); ++i)
      sources.push_back(&fFontContainerSrc->FontMasters()[i]);
    for (TFontMaster* source : sources) {
      last = &NewMaster();
      ImportMaster(*last, *fFontContainerSrc, *source);
    }
  } else {
    last = &NewMaster();
    last->SetTuple(*fTuple);
    last->SetNameFromCoordinates();
    // The new master's place in the design space must be set before this. Its own data, then each
    // glyph's layer, then the feature set are interpolated for it.
    masters.Reinterpolate(*last);
    for (int g = 0; g < font.Count(); ++g) font.Items(g)->Layers().Reinterpolate(last);
    font.GetFeatureSet().Reinterpolate(last);
  }
  TIntegerList list;
  // With true the list is filled from the selection. UndoFont uses these indexes to delete what
  // was added.
  masters.SyncSelection(list, true);
  list.SaveToStream(aStream);
  WriteMasterImportBlock(aStream, state);
  font.MastersChanged();
  // The view moves to the last master added. When a source font without masters is imported, there
  // is none and the view stays.
  if (last) font.LayerInstance().SetLayer(last);
}

// The undo record is the master list and the feature set and tags before
// the add; the redo record is those after it, then the delete routine's.
// The earlier feature set comes back before the masters go, so that the
// delete routine's record matches the feature set that redo finds.
void TActionFontMastersAdd::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TIntegerList list;
  LoadCheckedIndexList(list, aIn, font.FontMasters().Count());
  const std::vector<uint8_t> before = ReadMasterImportBlock(aIn);
  // The present state is saved for redo before the earlier one replaces it. An empty block is
  // passed on as empty, so redo also knows that there is no state to exchange.
  WriteMasterImportBlock(aOut, before.empty() ? before : MasterImportStateBlock(font));
  if (!before.empty()) LoadMasterImportState(font, before);
  DeleteMasters(list, aOut);
}

void TActionFontMastersAdd::RedoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  // The block comes first because UndoFont wrote it ahead of the delete record, which
  // RestoreMasters then reads.
  const std::vector<uint8_t> after = ReadMasterImportBlock(aIn);
  // The state without the added masters is captured before they come back, since the next undo has
  // to return to it.
  const std::vector<uint8_t> before = after.empty() ? after : MasterImportStateBlock(font);
  RestoreMasters(aIn, aOut);
  // RestoreMasters has just written the index list, so the block completes the same
  // list-then-block record that PerformFont writes and UndoFont reads.
  WriteMasterImportBlock(aOut, before);
  if (!after.empty()) LoadMasterImportState(font, after);
}

// --- delete

bool TActionFontMastersDelete::Perform() {
  // At least one selected master must be other than the default, because PerformFont leaves the
  // default out. With only the default selected, there is nothing to delete.
  TFontMasters& masters = fFontContainer->FontMasters();
  for (int i = 0; i < masters.Count(); ++i)
    if (masters[i].Selected() && !masters[i].IsDefault()) return true;
  return false;
}

void TActionFontMastersDelete::PerformFont(TStream& aStream) {
  TFontMasters& masters = fFontContainer->FontMasters();
  // The default master is deselected before the selection becomes the list, which keeps it out of
  // the deletion.
  if (TFontMaster* def = masters.DefaultMaster()) def->SetSelected(false);
  TIntegerList list;
  masters.SyncSelection(list, true);
  DeleteMasters(list, aStream);
}

// RestoreMasters writes only the index list, and that is what RedoFont reads.
void TActionFontMastersDelete::UndoFont(TStream& aIn, TStream& aOut) { RestoreMasters(aIn, aOut); }

void TActionFontMastersDelete::RedoFont(TStream& aIn, TStream& aOut) {
  TIntegerList list;
  LoadCheckedIndexList(list, aIn, fFontContainer->FontMasters().Count());
  DeleteMasters(list, aOut);
}

// --- default master

bool TActionFontMastersSetAsDefault::Perform() {
  TFontMasters& masters = fFontContainer->FontMasters();
  for (int i = 0; i < masters.Count(); ++i)
    if (masters[i].Selected()) return true;
  return false;
}

void TActionFontMastersSetAsDefault::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  TFontMasters& masters = font.FontMasters();
  // ItemIndex is written to the record just below, so the ids are rebuilt first to match the
  // current positions.
  masters.RebuildIds();
  WriteInteger(aStream, masters.DefaultMaster() ? masters.DefaultMaster()->ItemIndex() : -1);
  for (int i = 0; i < masters.Count(); ++i)
    if (masters[i].Selected()) {
      // With several masters selected, the first in list order becomes the default and the loop
      // ends.
      masters.SetDefaultMaster(&masters[i]);
      break;
    }
  font.InvalidateVariations();
  font.MastersChanged();
}

void TActionFontMastersSetAsDefault::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TFontMasters& masters = font.FontMasters();
  // The stored master is resolved first, then the present default is written in the same
  // one-integer form. Only after that is the default changed.
  TFontMaster& stored = ReadMaster(font, aIn);
  masters.RebuildIds();
  WriteInteger(aOut, masters.DefaultMaster() ? masters.DefaultMaster()->ItemIndex() : -1);
  masters.SetDefaultMaster(&stored);
  font.InvalidateVariations();
  font.MastersChanged();
}

// --- calculate metrics

std::string TActionFontMastersCalc::GetName() const { return "Calculate " + CalcPropertyCaption(fCalcProperty); }

namespace {

void ExchangePrimaryMetrics(TFontMasters& aMasters, TStream& aOut, TStream* aIn) {
  for (int i = 0; i < aMasters.Count(); ++i) {
    TFontMaster& master = aMasters[i];
    // Masters that are not primary leave no mark in the stream. Reading therefore needs the same
    // masters to be primary, in the same order, as when the record was written.
    if (!master.IsPrimary()) continue;
    // Saving and loading alternate per master, so the current values are in aOut before those from
    // aIn replace them.
    master.Metrics().SaveToProjectStream(aOut);
    master.MetricsEx().SaveToProjectStream(aOut);
    if (aIn) {
      master.Metrics().LoadFromProjectStream(*aIn);
      master.MetricsEx().LoadFromProjectStream(*aIn);
    }
  }
}

}  // namespace

void TActionFontMastersCalc::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  // The metrics of all primary masters are recorded whichever calculation follows, so one undo
  // form serves the three cases.
  ExchangePrimaryMetrics(font.FontMasters(), aStream, nullptr);
  switch (fCalcProperty) {
    case TCalcProperty::cpMetricsHorizontal: font.PerformMetricsHorizontal(); break;
    case TCalcProperty::cpMetricsCapx: font.PerformMetricsCapx(); break;
    case TCalcProperty::cpMetricsAdditional: font.AutoCalcAdditionalMetrics(); break;
  }
  font.FontMasters().InvalidateInstance();
  font.FontSettingsChanged();
}

void TActionFontMastersCalc::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  ExchangePrimaryMetrics(font.FontMasters(), aOut, &aIn);
  font.FontMasters().InvalidateInstance();
  font.FontSettingsChanged();
}

// --- gasp ranges

bool TActionFontMastersGaspRange::Perform() {
  // A range to change must exist; anything else would be recorded and then
  // fail half-way.
  if (fRangeAction == TRangeAction::raChange)
    return fRangeIndex >= 0 && fRangeIndex < fFontContainer->GaspRanges().Count();
  return true;
}

void TActionFontMastersGaspRange::SaveState(TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  // The ranges come first, then ten limits for each primary master. UndoFont reads this same order
  // and depends on the same masters being primary.
  font.GaspRanges().SaveToStream(aOut);
  TFontMasters& masters = font.FontMasters();
  for (int i = 0; i < masters.Count(); ++i)
    if (masters[i].IsPrimary())
      for (int32_t* limit : GaspLimits(masters[i].Metrics())) WriteInteger(aOut, *limit);
}

void TActionFontMastersGaspRange::SetLimit(int32_t aPosition, int32_t aValue, bool aNew) {
  TFontContainer& font = *fFontContainer;
  TGaspRanges& ranges = font.GaspRanges();
  TFontMasters& masters = font.FontMasters();
  const TFontMaster* def = masters.DefaultMaster();
  // The font's own range list follows the default master. Changing the limit of an existing range
  // for other masters only leaves it as it is.
  if (aNew || (def && def->Selected())) ranges[aPosition].RangeMaxPPEM = aValue;
  for (int i = 0; i < masters.Count(); ++i) {
    TFontMaster& master = masters[i];
    if (!master.IsPrimary() || !(aNew || master.Selected())) continue;
    // Ranges at positions from kMetricsCount on have no field in the master metrics, so they exist
    // only in the font's list.
    if (aPosition >= 0 && aPosition < TGaspRanges::kMetricsCount) *GaspLimits(master.Metrics())[aPosition] = aValue;
  }
  // Sorting can move ranges, so the limits of each primary master, selected or not, are rearranged
  // below to match the new positions.
  ranges.SortRangesByLimit();
  for (int i = 0; i < masters.Count(); ++i) {
    TFontMaster& master = masters[i];
    if (!master.IsPrimary()) continue;
    const std::array<int32_t*, 10> limits = GaspLimits(master.Metrics());
    std::array<int32_t, 10> copy{};
    // The limits are copied first because they are rearranged in place. If the sorted ranges have
    // Index 0, 3, 1, 2 and a master holds 9, 18, 65535, 12, it ends with 9, 12, 18, 65535. An
    // Index outside 0 to 9 gives 0.
    for (int k = 0; k < 10; ++k) copy[k] = *limits[k];
    for (int p = 0; p < std::min(ranges.Count(), TGaspRanges::kMetricsCount); ++p) {
      const int32_t old = ranges[p].Index;
      *limits[p] = old >= 0 && old < 10 ? copy[old] : 0;
    }
  }
}

void TActionFontMastersGaspRange::CloseLastRange() {
  TFontContainer& font = *fFontContainer;
  TGaspRanges& ranges = font.GaspRanges();
  if (ranges.Count() == 0) return;
  const int last = ranges.Count() - 1;
  // 65535 is the largest 16-bit value, so the last range covers all sizes above the one before it.
  ranges[last].RangeMaxPPEM = 65535;
  // A last range without a field in the metrics is closed only in the font's list.
  if (last >= TGaspRanges::kMetricsCount) return;
  TFontMasters& masters = font.FontMasters();
  for (int i = 0; i < masters.Count(); ++i)
    if (masters[i].IsPrimary()) *GaspLimits(masters[i].Metrics())[last] = 65535;
}

void TActionFontMastersGaspRange::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  TGaspRanges& ranges = font.GaspRanges();
  // The state is recorded before the switch because each action below can alter the ranges and the
  // masters' limits.
  SaveState(aStream);
  switch (fRangeAction) {
    case TRangeAction::raAdd: {
      ranges.ClearSelection();
      ranges.AddGaspRange(fRangeMaxPPEM, fRangeGaspBehavior).Selected = true;
      // The new range is still at the end of the list here, so its position is Count - 1. SetLimit
      // then sorts it into place and gives the limit to all primary masters.
      SetLimit(ranges.Count() - 1, fRangeMaxPPEM, true);
      break;
    }
    case TRangeAction::raDelete: {
      TFontMasters& masters = font.FontMasters();
      // Going from the back keeps the positions of ranges not yet visited valid, both in the list
      // and in the masters' limits.
      for (int r = ranges.Count(); r-- > 0;) {
        if (!ranges[r].Selected) continue;
        ranges.Delete(r);
        for (int i = 0; i < masters.Count(); ++i) {
          if (!masters[i].IsPrimary()) continue;
          const std::array<int32_t*, 10> limits = GaspLimits(masters[i].Metrics());
          // The later limits close the gap. Deleting position 1 from 8, 16, 65535 leaves 8, 65535.
          // The loop ends at 8 because it reads k + 1 and the last field is 9.
          for (int k = r; k < 9; ++k) *limits[k] = *limits[k + 1];
        }
      }
      // If the last range was deleted, the one before it must take over the open end: 8, 16, 65535
      // without its last becomes 8, 65535.
      CloseLastRange();
      break;
    }
    case TRangeAction::raChange:
      // The behavior is set before SetLimit, because sorting there may put another range at
      // fRangeIndex.
      ranges[fRangeIndex].RangeGaspBehavior = fRangeGaspBehavior;
      SetLimit(fRangeIndex, fRangeMaxPPEM, false);
      CloseLastRange();
      break;
    case TRangeAction::raGenerate:
      // The old ranges are removed first so that UpdateGasp starts with an empty list.
      ranges.Clear();
      font.UpdateGasp();
      break;
  }
  font.FontMasters().InvalidateInstance();
  font.FontSettingsChanged();
}

void TActionFontMastersGaspRange::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  // The current state is saved in full before the load, in the same form that this method reads.
  SaveState(aOut);
  font.GaspRanges().LoadFromStream(aIn);
  TFontMasters& masters = font.FontMasters();
  for (int i = 0; i < masters.Count(); ++i)
    if (masters[i].IsPrimary())
      for (int32_t* limit : GaspLimits(masters[i].Metrics())) *limit = ReadInteger(aIn);
  font.GaspRanges().ClearSelection();
  font.FontMasters().InvalidateInstance();
  font.FontSettingsChanged();
}

// --- glyph-level master actions

namespace {

TFontMaster* ShownMaster(TActionBase& aAction) {
  TBaseLayerInstance* instance = aAction.SelectedLayerInstance();
  TFontContainer& font = *aAction.FontContainer();
  // Without an instance, or with one that shows no layer, the default master stands in. The result
  // is null when the layer found is not a master.
  const TBaseLayer* layer = instance && instance->Layer() ? instance->Layer() : font.DefaultMaster();
  return layer ? font.AsMaster(layer) : nullptr;
}

}  // namespace

bool TActionFontMastersInterpolate::PerformFor(TGlyphContainer& aGlyph, TFontMaster& aMaster, TStream& aOut) {
  TFontMasters& masters = fFontContainer->FontMasters();
  // The record names the master by its index, so the ids are brought up to date before ItemIndex
  // is read.
  masters.RebuildIds();
  WriteInteger(aOut, aMaster.ItemIndex());
  if (TGlyphLayerMaster* layer = aGlyph.Layers().FindByMaster(&aMaster)) {
    // The flag tells undo which way to go: true means that a layer existed and its old content
    // follows, false that the layer was created here and has to be deleted.
    WriteBoolean(aOut, true);
    // The layer is saved before interpolation replaces its content.
    layer->SaveToStreamVX14(aOut);
    aGlyph.Layers().Reinterpolate(&aMaster);
  } else {
    WriteBoolean(aOut, false);
    aGlyph.Layers().ForceMaster(&aMaster, true);
  }
  return true;
}

bool TActionFontMastersInterpolate::Perform() {
  // An interpolated location shown: nothing to interpolate into, nothing
  // recorded.
  return ShownMaster(*this) != nullptr;
}

bool TActionFontMastersInterpolate::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  TFontMaster* master = ShownMaster(*this);
  if (!master) return false;
  return PerformFor(aGlyph, *master, aStream);
}

void TActionFontMastersInterpolate::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TFontMaster& master = ReadMaster(*fFontContainer, aIn);
  // Redo needs only the master, because PerformFor records the layer again when it runs.
  WriteInteger(aOut, master.ItemIndex());
  if (ReadBoolean(aIn)) {
    if (TGlyphLayerMaster* layer = aGlyph.Layers().FindByMaster(&master))
      layer->LoadFromStreamVX14(aIn, kLayerStreamVersion);
  } else {
    // The glyph had no layer for this master before the action, so undo removes it instead of
    // loading one.
    aGlyph.Layers().DeleteMaster(&master);
    fFontContainer->MastersChanged();
  }
}

void TActionFontMastersInterpolate::RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  // The master comes from the record and not from the view, which may show another one by the time
  // of the redo.
  TFontMaster& master = ReadMaster(*fFontContainer, aIn);
  PerformFor(aGlyph, master, aOut);
}

bool TActionFontMastersAddLayer::IncludeGlyph(TGlyphContainer& aGlyph) {
  // Only glyphs without this layer are taken, which is why UndoGlyph can delete it without asking
  // whether it was there before.
  return fFontMaster && !aGlyph.Layers().FindByMaster(fFontMaster);
}

bool TActionFontMastersAddLayer::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  fFontContainer->FontMasters().RebuildIds();
  WriteInteger(aStream, fFontMaster->ItemIndex());
  aGlyph.Layers().ForceMaster(fFontMaster, true);
  return true;
}

void TActionFontMastersAddLayer::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TFontMaster& master = ReadMaster(*fFontContainer, aIn);
  WriteInteger(aOut, master.ItemIndex());
  aGlyph.Layers().DeleteMaster(&master);
  fFontContainer->MastersChanged();
}

void TActionFontMastersAddLayer::RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  // PerformGlyph works from this member, so it is set from the record first. The redo then writes
  // the same one-integer record as the first run.
  fFontMaster = &ReadMaster(*fFontContainer, aIn);
  PerformGlyph(aGlyph, aOut);
}

bool TActionFontMastersDeleteLayer::IncludeGlyph(TGlyphContainer& aGlyph) {
  TFontMaster* master = ShownMaster(*this);
  // Both a shown master and a layer for it are needed, since PerformGlyph looks up that layer's
  // position without checking again.
  return master && aGlyph.Layers().FindByMaster(master) != nullptr;
}

void TActionFontMastersDeleteLayer::DeleteAt(TGlyphContainer& aGlyph, int32_t aPosition, TStream& aOut) {
  TGlyphLayers& layers = aGlyph.Layers();
  CheckFontListIndex(aPosition, layers.Count());
  TGlyphLayerMaster& layer = layers[aPosition];
  // The master is fetched while the layer still exists, as it is needed both for the record and
  // for the deletion.
  TFontMaster* master = layer.Master();
  fFontContainer->FontMasters().RebuildIds();
  WriteInteger(aOut, master->ItemIndex());
  // The record is master index, position, layer and mask. UndoGlyph reads the four in this order.
  WriteInteger(aOut, aPosition);
  layer.SaveToStreamVX14(aOut);
  layer.SaveMaskToStream(aOut);
  layers.DeleteMaster(master);
  fFontContainer->MastersChanged();
}

bool TActionFontMastersDeleteLayer::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  TFontMaster* master = ShownMaster(*this);
  DeleteAt(aGlyph, aGlyph.Layers().IndexByLayer(master), aStream);
  return true;
}

void TActionFontMastersDeleteLayer::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  const int32_t masterIndex = ReadInteger(aIn);
  CheckFontListIndex(masterIndex, font.FontMasters().Count());
  const int32_t position = ReadInteger(aIn);
  TGlyphLayers& layers = aGlyph.Layers();
  // A position equal to the count is valid here, unlike in DeleteAt, because the layer is being
  // inserted and may go to the end.
  if (position < 0 || position > layers.Count()) RaiseFontListIndexError(position, layers.Count());
  // RedoGlyph reads just this position; DeleteAt then writes the full record again.
  WriteInteger(aOut, position);
  // The layer goes back at its position through the layers' own undo form:
  // a count of one, the position, the master and the layer.
  TMemoryStream single;
  WriteInteger(single, 1);
  WriteInteger(single, position);
  WriteInteger(single, masterIndex);
  const int64_t layerStart = aIn.Position();
  {
    // The record has no length for the layer, so a temporary layer reads it merely to find where
    // it ends. The probe is then discarded.
    TGlyphLayerMaster probe(&layers, &font.FontMasters()[masterIndex]);
    probe.LoadFromStreamVX14(aIn, kLayerStreamVersion);
  }
  const int64_t layerEnd = aIn.Position();
  // The stream goes back to copy exactly the bytes the probe consumed. Afterwards it stands at the
  // mask, which is read last.
  aIn.SetPosition(layerStart);
  std::vector<uint8_t> bytes(static_cast<size_t>(layerEnd - layerStart));
  if (!bytes.empty()) aIn.ReadBuffer(bytes.data(), bytes.size());
  single.WriteBuffer(bytes.data(), bytes.size());
  // The layers read from the current position, so the assembled stream has to be rewound.
  single.SetPosition(0);
  layers.LoadFromUndoStreamMasters(single);
  // The mask is not part of the layer's bytes and can be loaded only when the layer is back at its
  // position.
  layers[position].LoadMaskFromStream(aIn);
  font.MastersChanged();
}

void TActionFontMastersDeleteLayer::RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  DeleteAt(aGlyph, ReadInteger(aIn), aOut);
}

bool TActionFontMastersMakeCompatible::IncludeGlyph(TGlyphContainer& aGlyph) {
  return aGlyph.Layers().AllowMakeCompatible();
}

bool TActionFontMastersMakeCompatible::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  // The whole glyph is saved, not single layers, because the loop below can change any layer
  // except the default one.
  aGlyph.SaveGlyphToStreamVX14(aStream);
  TGlyphLayers& layers = aGlyph.Layers();
  TGlyphLayerMaster* main = layers.DefaultMaster();
  for (int32_t i = 0; i < layers.Count(); ++i)
    if (&layers[i] != main) layers[i].MakeCompatible(main);
  // The default layer serves as the model and is not converted, but its selection is still
  // cleared.
  if (main) main->GetSelection().Clear();
  return true;
}

void TActionFontMastersMakeCompatible::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  // The glyph as it stands goes out before the stored one is loaded, so the two states change
  // places.
  aGlyph.SaveGlyphToStreamVX14(aOut);
  aGlyph.LoadGlyphFromStreamVX14(aIn, kLayerStreamVersion);
  if (TGlyphLayerMaster* main = aGlyph.Layers().DefaultMaster()) main->GetSelection().Clear();
}

// --- registration

namespace {

template <class T>
void RegisterMasterAction(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        // The factory needs only the type T, so a class registered here must have a constructor
        // taking the font, the selection target and the action type.
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

}  // namespace

// The manager is given a factory for each master action here, so this has to run before one of
// these action types is requested. A new action class also needs its line in this list.
void RegisterMasterActionClasses() {
  RegisterMasterAction<TActionFontMastersPropertyChange>(TActionType::atFontMastersPropertyChange);
  RegisterMasterAction<TActionFontMastersAdd>(TActionType::atFontMastersAdd);
  RegisterMasterAction<TActionFontMastersDelete>(TActionType::atFontMastersDelete);
  RegisterMasterAction<TActionFontMastersSetAsDefault>(TActionType::atFontMastersSetAsDefault);
  RegisterMasterAction<TActionFontMastersCalc>(TActionType::atFontMastersCalc);
  RegisterMasterAction<TActionFontMastersGaspRange>(TActionType::atFontGaspRange);
  RegisterMasterAction<TActionFontMastersInterpolate>(TActionType::atFontMastersInterpolate);
  RegisterMasterAction<TActionFontMastersAddLayer>(TActionType::atFontMastersAddLayer);
  RegisterMasterAction<TActionFontMastersDeleteLayer>(TActionType::atFontMastersDeleteLayer);
  RegisterMasterAction<TActionFontMastersMakeCompatible>(TActionType::atFontMastersMakeCompatible);
}

}  // namespace vf
