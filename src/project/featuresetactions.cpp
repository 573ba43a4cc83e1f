/*
 * Turns a compiled feature set into an undoable change of the font's layout data.
 * AssignCompiledFeatureSet creates the action through the manager, hands it the set and runs it;
 * PerformFont then records the old state and applies the set. UndoFont and RedoFont share
 * SaveState and LoadState, which must write and read the same fields in the same order. Each
 * replay saves the present state before loading the recorded one, since loading overwrites it.
 */
#include "project/featuresetactions.h"

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "layout/opentypefeatureset.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"

namespace vf {

// Defaulted here because the header only forward-declares TOpenTypeFeatureSet, and unique_ptr
// needs the complete type to delete it.
TActionAssignFeatureSet::~TActionAssignFeatureSet() = default;

void TActionAssignFeatureSet::SetCompiled(std::unique_ptr<TOpenTypeFeatureSet> aCompiled, bool aWholeSet) {
  fCompiled = std::move(aCompiled);
  fReplace = aWholeSet;
  fRecordNames = !aWholeSet;
}

// PerformFont dereferences fCompiled without a test, so this check has to come first. It also
// rejects a set built over another font.
bool TActionAssignFeatureSet::Perform() { return fCompiled && fCompiled->fFontContainer == fFontContainer; }

void TActionAssignFeatureSet::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  // Buffered, because the list of added masters comes first in the record but is known only after
  // the set is applied.
  TMemoryStream state;
  SaveState(state, fRecordNames);
  // Staged keys are read while fCompiled still owns the set; the move below leaves it empty.
  const TStagedLayoutData* staged = StagedLayoutDataOf(*fCompiled);
  SaveFontValueFields(font, staged ? staged->FontValueKeys() : std::vector<std::string>(), state);
  const int32_t before = font.FontMasters().Count();
  ApplyStagedFeatureSet(font, std::move(fCompiled), fReplace);
  TIntegerList added;
  // New masters are taken to sit at the end: with 3 before and 5 after, the list holds 3 and 4.
  for (int32_t i = before; i < font.FontMasters().Count(); ++i) added.Add(i);
  added.SaveToStream(aStream);
  state.SetPosition(0);
  aStream.CopyFrom(state, state.Size());
}

void TActionAssignFeatureSet::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TIntegerList added;
  LoadCheckedIndexList(added, aIn, font.FontMasters().Count());
  TMemoryStream after;
  // The flag is peeked from the incoming record, so the redo record holds names exactly when the
  // undo record does.
  SaveState(after, RecordsNames(aIn));
  LoadState(aIn);
  ExchangeFontValueFields(font, aIn, after);
  WriteBoolean(aOut, added.Count() > 0);
  if (added.Count() > 0) DeleteMasters(added, aOut);
  after.SetPosition(0);
  aOut.CopyFrom(after, after.Size());
}

void TActionAssignFeatureSet::RedoFont(TStream& aIn, TStream& aOut) {
  if (ReadBoolean(aIn)) {
    RestoreMasters(aIn, aOut);
  } else {
    // An empty list keeps the record's layout the same, as UndoFont reads an index list first in
    // either case.
    TIntegerList().SaveToStream(aOut);
  }
  SaveState(aOut, RecordsNames(aIn));
  LoadState(aIn);
  ExchangeFontValueFields(*fFontContainer, aIn, aOut);
}

bool TActionAssignFeatureSet::RecordsNames(TStream& aStream) {
  const int64_t at = aStream.Position();
  const bool names = ReadBoolean(aStream);
  // Rewinds, because LoadState reads the same Boolean again.
  aStream.SetPosition(at);
  return names;
}

void TActionAssignFeatureSet::SaveState(TStream& aStream, bool aNames) {
  TFontContainer& font = *fFontContainer;
  WriteBoolean(aStream, aNames);
  font.GetFeatureSet().SaveToProjectStreamEx(aStream);
  WriteInteger(aStream, font.Count());
  for (int32_t i = 0; i < font.Count(); ++i) {
    const TGlyphContainer& glyph = *font.Items(i);
    WriteByte(aStream, static_cast<uint8_t>(glyph.OTType()));
    WriteInteger(aStream, glyph.LigaCompCount());
    if (aNames) WriteLengthPrefixedString(aStream, glyph.Name());
  }
}

void TActionAssignFeatureSet::LoadState(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const bool names = ReadBoolean(aStream);
  font.GetFeatureSet().LoadFromProjectStreamEx(aStream);
  const int32_t count = ReadInteger(aStream);
  // Glyph entries carry no index and are matched by position, so the counts must agree.
  if (count != font.Count())
    RaiseError("The undo record holds the layout data of %d glyphs, the font has %d", {count, font.Count()});
  for (int32_t i = 0; i < count; ++i) {
    TGlyphContainer& glyph = *font.Items(i);
    const uint8_t type = ReadByte(aStream);
    if (type > static_cast<uint8_t>(TGlyphOpenTypeType::gotAuto))
      RaiseError("The undo record holds the glyph type %d", {static_cast<int>(type)});
    const int32_t components = ReadInteger(aStream);
    glyph.SetOTType(static_cast<TGlyphOpenTypeType>(type));
    glyph.SetLigaCompCount(components);
    if (!names) continue;
    const std::string name = ReadLengthPrefixedString(aStream);
    if (glyph.Name() != name) glyph.SetName(name);
  }
  // Runs last, once the feature set and all glyph types are in place.
  font.GetFeatureSet().Recount();
}

void RegisterFeatureSetActionClasses() {
  TTrueTypeFontManager::RegisterActionClass(
      TActionType::atFontAssignFeatureSet,
      [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<TActionAssignFeatureSet>(aFont, aTarget, aActionType);
      });
}

bool AssignCompiledFeatureSet(TTrueTypeFontManager& aManager, std::unique_ptr<TOpenTypeFeatureSet> aCompiled,
                              const std::string& aCaption, bool aWholeSet) {
  if (!aCompiled || aCompiled->fFontContainer != &aManager.FontContainer()) return false;
  TTrueTypeFontManager::RegisterBuiltInActionClasses();
  std::unique_ptr<TActionBase> action =
      aManager.CreateAction(TActionType::atFontAssignFeatureSet, TSelectionTarget::stFont);
  auto* assign = dynamic_cast<TActionAssignFeatureSet*>(action.get());
  if (!assign) return false;
  // Ownership of the set passes to the action, which lives only until this function returns.
  assign->SetCompiled(std::move(aCompiled), aWholeSet);
  if (!aCaption.empty()) assign->SetName(aCaption);
  aManager.PerformSelectionAction(*assign);
  return true;
}

}  // namespace vf
