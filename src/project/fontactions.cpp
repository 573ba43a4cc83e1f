// Font property and name actions, the selection-list record shared by the
// collection actions, the glyph code-point action, and the registration of
// the font-level action families.
#include "project/fontactions.h"
#include "project/pasteactions.h"

#include <algorithm>
#include <memory>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/characterselection.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tag.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/textconv.h"
#include "foundation/stream.h"
#include "project/axisactions.h"
#include "project/glyphactions.h"
#include "project/masteractions.h"
#include "project/metricsactions.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

using P = TUniversalFontProperty;

// The lambda captures nothing and passes the action type on to the constructor, so one class can
// be registered for several types and tell them apart later.
template <class T>
void RegisterFontAction(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

// Only the low byte of the stored integer counts: 261 (0x105) reads as 5.
TUniversalFontProperty ReadPropertyOrdinal(TStream& aIn) {
  return static_cast<TUniversalFontProperty>(static_cast<uint8_t>(ReadInteger(aIn) & 0xFF));
}


// The contract of the Exchange helpers: the old value goes to aOut first, then the field takes the
// recorded value from aIn, or aNew when aIn is null. A null aIn therefore marks the forward step,
// and what is written can be read back by the next replay.
void ExchangeText(std::string& aField, TStream& aOut, TStream* aIn, const std::string& aNew) {
  WriteUnicodeString(aOut, aField);
  aField = aIn ? ReadUnicodeString(*aIn) : aNew;
}

// The record holds 32 bits whatever T is, and a new value is narrowed to 32 bits as well, so that
// the forward step and a replay go through the same width.
template <class T>
void ExchangeInteger(T& aField, TStream& aOut, TStream* aIn, int64_t aNew) {
  WriteInteger(aOut, static_cast<int32_t>(aField));
  aField = static_cast<T>(aIn ? ReadInteger(*aIn) : static_cast<int32_t>(aNew));
}

// Unsigned counterpart of ExchangeInteger, for the range masks, where the top bit is an ordinary
// flag.
void ExchangeCardinal(uint32_t& aField, TStream& aOut, TStream* aIn, uint32_t aNew) {
  WriteCardinal(aOut, aField);
  aField = aIn ? ReadCardinal(*aIn) : aNew;
}

void ExchangeBoolean(bool& aField, TStream& aOut, TStream* aIn, bool aNew) {
  WriteBoolean(aOut, aField);
  aField = aIn ? ReadBoolean(*aIn) : aNew;
}

}  // namespace

// The default entry is kept with whether there was one: an undo takes away
// the entry the change added, so that the list (and the name table written
// from it) is as it was.
void ExchangeDefaultName(TSingleNameList& aList, TStream& aOut, TStream* aIn, const std::string& aNew) {
  WriteBoolean(aOut, aList.GetContainsDefault());
  WriteUnicodeString(aOut, aList.GetDefaultName());
  if (!aIn) {
    aList.SetDefaultName(aNew);
    return;
  }
  // Flag and text are both read before the branch. The text is in the record even when there was
  // no default entry, and skipping it would shift every later read.
  const bool had = ReadBoolean(*aIn);
  const std::string value = ReadUnicodeString(*aIn);
  if (had)
    aList.SetDefaultName(value);
  else
    aList.DeleteName(DefaultNameLanguage);
}

// Returns a pointer into the font's own data, so callers edit the font directly. Null means that
// the property is not a localized name; Exchange then goes on to its switch, and the single-name
// action records nothing but the ordinal.
TSingleNameList* FontNameList(TFontContainer& aFont, TUniversalFontProperty aProperty) {
  TGlobalMetrics& m = aFont.GlobalMetrics();
  switch (aProperty) {
    case P::ufpFontName: return &m.fFontName;
    case P::ufpFontCopyright: return &m.fNameCopyright;
    case P::ufpFontTrademark: return &m.fNameTrademark;
    case P::ufpFontDescription: return &m.fNameDescription;
    case P::ufpFontLicense: return &m.fNameLicense;
    case P::ufpFontLicenseURL: return &m.fNameLicenseURL;
    case P::ufpFontVendor: return &m.fNameVendor;
    case P::ufpFontVendorURL: return &m.fNameVendorURL;
    case P::ufpFontDesigner: return &m.fNameDesigner;
    case P::ufpFontDesignerURL: return &m.fNameDesignerURL;
    case P::ufpFontSample: return &m.fNameSample;
    case P::ufpFontVarPostScriptPrefix: return &m.fNameVarPostScriptPrefix;
    // The one list here that is kept with the style attributes instead of the global metrics.
    case P::ufpFontElidedFallbackName: return &aFont.StyleAttributes().ElidedFallbackNames;
    default: return nullptr;
  }
}

void RaiseFontListIndexError(int32_t aIndex, int32_t aCount) {
  throw EArgumentOutOfRangeException(Format("List index out of bounds (%d of %d)", {aIndex, aCount}));
}

// Checks the whole list before the caller uses any position, so a record that does not fit the
// collection is refused before items are touched. aCount must be the size of the collection at the
// moment of replay.
void LoadCheckedIndexList(TIntegerList& aList, TStream& aIn, int32_t aCount) {
  aList.LoadFromStream(aIn);
  for (int i = 0; i < aList.Count(); ++i) CheckFontListIndex(aList[i], aCount);
}

std::string PropertyActionCaption(TUniversalFontProperty aProperty) {
  std::string caption = UniversalFontPropertyCaption(aProperty);
  // A property without a caption of its own gives "Set Property".
  if (caption.empty()) caption = "Property";
  return "Set " + caption;
}

// --- font property change

void TActionFontPropertyChange::Exchange(TUniversalFontProperty aProperty, TStream& aOut, TStream* aIn) {
  TFontContainer& font = *fFontContainer;
  TGlobalMetrics& m = font.GlobalMetrics();
  const TChangedFontData& d = fChangedFontData;
  // Name properties are handled here and return early; the switch below sees only properties
  // without a name list.
  if (TSingleNameList* list = FontNameList(font, aProperty)) {
    ExchangeDefaultName(*list, aOut, aIn, d.ValueText);
    return;
  }
  switch (aProperty) {
    case P::ufpFontUnitsPerEm:
      // The old value is written unclamped. Of the new ones, 8 becomes 16, 20000 becomes 16384 and
      // 1000 stays as it is.
      WriteInteger(aOut, m.fUnitsPerEm);
      // Only a new value is clamped; an undo puts back what was there.
      m.fUnitsPerEm = aIn ? ReadInteger(*aIn) : std::clamp<int32_t>(static_cast<int32_t>(d.ValueInteger), 16, 16384);
      break;
    case P::ufpFontRevision:
      WriteBigEndianFixed(aOut, m.fFontRevision);
      m.fFontRevision = aIn ? ReadBigEndianFixed(*aIn) : d.ValueFixed;
      break;
    case P::ufpFontCreated:
    case P::ufpFontModified: {
      // Both dates share one branch; the reference picks the field, and the record keeps all 64
      // bits.
      int64_t& field = aProperty == P::ufpFontCreated ? m.fCreated : m.fModified;
      WriteInt64(aOut, field);
      field = aIn ? ReadInt64(*aIn) : d.ValueInteger;
      break;
    }
    case P::ufpFontEmbedding: ExchangeInteger(m.fFontEmbedding, aOut, aIn, d.ValueInteger); break;
    case P::ufpFontVendorID: {
      // The tag travels as text, so undo converts it back with StringToTag and skips the
      // shortening that applies to new input.
      WriteUnicodeString(aOut, TagToString(m.fVendID));
      if (aIn) {
        m.fVendID = StringToTag(ReadUnicodeString(*aIn));
      } else {
        // The first four characters (code points), padded with blanks.
        std::u32string text = Utf8ToUtf32(d.ValueText);
        if (text.size() > 4) text.resize(4);
        m.fVendID = StringToTag(Utf32ToUtf8(text));
      }
      break;
    }
    case P::ufpFontUnicodeCharacterRanges:
      // The masks have no labels in the record, so this order is also the order in which undo
      // reads them.
      ExchangeCardinal(m.fUnicodeRange1, aOut, aIn, d.ValueUnicodeRanges.Range1);
      ExchangeCardinal(m.fUnicodeRange2, aOut, aIn, d.ValueUnicodeRanges.Range2);
      ExchangeCardinal(m.fUnicodeRange3, aOut, aIn, d.ValueUnicodeRanges.Range3);
      ExchangeCardinal(m.fUnicodeRange4, aOut, aIn, d.ValueUnicodeRanges.Range4);
      break;
    case P::ufpFontCodePageRanges:
      ExchangeCardinal(m.fCodePageRange1, aOut, aIn, d.ValueCodePageRanges.Range1);
      ExchangeCardinal(m.fCodePageRange2, aOut, aIn, d.ValueCodePageRanges.Range2);
      break;
    case P::ufpFontLastResort: {
      // Goes through getter and setter, so ExchangeBoolean, which needs a reference to a field,
      // can't be used.
      WriteBoolean(aOut, m.LastResort());
      m.SetLastResort(aIn ? ReadBoolean(*aIn) : d.ValueBoolean);
      break;
    }
    case P::ufpFontDesignLanguages: ExchangeText(m.fDataDlng, aOut, aIn, d.ValueText); break;
    case P::ufpFontSupportedLanguages: ExchangeText(m.fDataSlng, aOut, aIn, d.ValueText); break;
    case P::ufpFontUseTypoMetrics: ExchangeBoolean(m.fUseTypoMetrics, aOut, aIn, d.ValueBoolean); break;
    // An unlisted property changes nothing and adds nothing to the record, in either direction, so
    // reading and writing stay in step.
    default: break;
  }
}

void TActionFontPropertyChange::PerformFont(TStream& aStream) {
  // The ordinal leads the record because UndoFont needs it to know which kind of value follows.
  WriteInteger(aStream, static_cast<int32_t>(fChangedFontData.FontProperty));
  Exchange(fChangedFontData.FontProperty, aStream, nullptr);
  fFontContainer->FontSettingsChanged();
}

void TActionFontPropertyChange::UndoFont(TStream& aIn, TStream& aOut) {
  const TUniversalFontProperty property = ReadPropertyOrdinal(aIn);
  fChangedFontData.FontProperty = property;
  // The output repeats the input's layout, ordinal first and then the replaced value, so it can
  // itself be replayed.
  WriteInteger(aOut, static_cast<int32_t>(property));
  Exchange(property, aOut, &aIn);
  fFontContainer->FontSettingsChanged();
}

// --- selection list

void TActionFontSelectionList::PerformFont(TStream& aStream) {
  WriteInteger(aStream, static_cast<int32_t>(Property()));
  // The index is present only if RecordsIndex says so; UndoFont asks the same question, and the
  // answer must not differ between the two.
  if (RecordsIndex()) WriteInteger(aStream, fIndex);
  TIntegerList items;
  // With true the selection fills the list; UndoFont passes false to go the other way.
  SyncSelection(items, true);
  items.Sort();
  items.SaveToStream(aStream);
  // Old item values follow the index list in its order, without separators. ExchangeItem must
  // therefore read exactly what it wrote for an item, or all later items are misread.
  for (int i = 0; i < items.Count(); ++i) ExchangeItem(items[i], aStream, nullptr);
  Notify();
}

void TActionFontSelectionList::UndoFont(TStream& aIn, TStream& aOut) {
  const TUniversalFontProperty property = ReadPropertyOrdinal(aIn);
  const int32_t index = RecordsIndex() ? ReadInteger(aIn) : 0;
  // Property and index go back into the action first, because the calls per item below take
  // neither as an argument.
  SetProperty(property, index);
  fIndex = index;
  WriteInteger(aOut, static_cast<int32_t>(property));
  if (RecordsIndex()) WriteInteger(aOut, index);
  TIntegerList items;
  // Positions are checked against the collection as it is now, before the selection or any item
  // changes.
  LoadCheckedIndexList(items, aIn, ItemCount());
  items.SaveToStream(aOut);
  SyncSelection(items, false);
  for (int i = 0; i < items.Count(); ++i) ExchangeItem(items[i], aOut, &aIn);
  Notify();
}

// --- set single name

void TActionFontSetSingleName::PerformFont(TStream& aStream) {
  WriteInteger(aStream, static_cast<int32_t>(fFontProperty));
  if (TSingleNameList* list = FontNameList(*fFontContainer, fFontProperty)) {
    // Stores the complete list and not just the default name, so undo brings back every language.
    list->SaveToStream(aStream);
    // Without a new list the old one is still recorded but stays unchanged.
    if (fSingleNameList) list->Assign(*fSingleNameList);
  }
  fFontContainer->FontSettingsChanged();
}

void TActionFontSetSingleName::UndoFont(TStream& aIn, TStream& aOut) {
  fFontProperty = ReadPropertyOrdinal(aIn);
  WriteInteger(aOut, static_cast<int32_t>(fFontProperty));
  if (TSingleNameList* list = FontNameList(*fFontContainer, fFontProperty)) {
    // The present list must be saved before Assign replaces it; this copy is what the opposite
    // step reads.
    list->SaveToStream(aOut);
    TSingleNameList stored;
    stored.LoadFromStream(aIn);
    list->Assign(stored);
  }
  fFontContainer->FontSettingsChanged();
}

// Action type selects the collection. SyncSelection and ItemList make the same choice, with
// instances as the default, so a new action type needs a case in all three; otherwise positions
// from one collection would be applied to another.
int32_t TActionFontItemsSetSingleName::ItemCount() const {
  TFontContainer& font = *fFontContainer;
  switch (fActionType) {
    case TActionType::atFontAxesSetSingleName: return font.VariationAxes().Count();
    case TActionType::atFontAxisValuesSetSingleName: return font.StyleAttributes().StatAxisValues.Count();
    case TActionType::atFontMastersSetSingleName: return font.FontMasters().Count();
    default: return font.VarInstances().Count();
  }
}

void TActionFontItemsSetSingleName::SyncSelection(TIntegerList& aList, bool aToList) {
  TFontContainer& font = *fFontContainer;
  switch (fActionType) {
    case TActionType::atFontAxesSetSingleName: font.VariationAxes().SyncSelection(aList, aToList); break;
    case TActionType::atFontAxisValuesSetSingleName:
      font.StyleAttributes().StatAxisValues.SyncSelection(aList, aToList);
      break;
    case TActionType::atFontMastersSetSingleName: font.FontMasters().SyncSelection(aList, aToList); break;
    default: font.VarInstances().SyncSelection(aList, aToList); break;
  }
}

// Null means that the property does not belong to the collection, for example anything but
// ufpAxisName on axes. ExchangeItem then neither reads nor writes, which keeps the record aligned.
TSingleNameList* TActionFontItemsSetSingleName::ItemList(int32_t aItem) const {
  TFontContainer& font = *fFontContainer;
  switch (fActionType) {
    case TActionType::atFontAxesSetSingleName:
      return fFontProperty == P::ufpAxisName ? &font.VariationAxes()[aItem].Names : nullptr;
    case TActionType::atFontAxisValuesSetSingleName:
      return fFontProperty == P::ufpAxisValueName ? &font.StyleAttributes().StatAxisValues[aItem].ValueNames : nullptr;
    case TActionType::atFontMastersSetSingleName: return nullptr;  // masters keep no localized names
    default: return InstanceNameList(font.VarInstances()[aItem], fFontProperty);
  }
}

void TActionFontItemsSetSingleName::ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) {
  TSingleNameList* list = ItemList(aItem);
  if (!list) return;
  list->SaveToStream(aOut);
  if (aIn) {
    // The record is loaded into a temporary list first and reaches the font only once it has been
    // read completely.
    TSingleNameList stored;
    stored.LoadFromStream(*aIn);
    list->Assign(stored);
  } else if (fSingleNameList) {
    list->Assign(*fSingleNameList);
  }
}

void TActionFontItemsSetSingleName::Notify() { fFontContainer->FontSettingsChanged(); }

// --- glyph code points

bool TActionGlyphCodePointsChange::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int64_t start = aStream.Position();
  // Two placeholders for the offsets of the blocks that follow, counted from the start of this
  // glyph's record. The values are filled in at the end, when both are known.
  WriteInteger(aStream, 0);
  WriteInteger(aStream, 0);
  // Two 4-byte integers precede it, so the first block, the glyph's present code points, starts at
  // offset 8.
  const int32_t blockA = static_cast<int32_t>(aStream.Position() - start);
  TIntegerList current;
  current.Assign(aGlyph.CodePoints());
  current.SaveToStream(aStream);
  const int32_t blockB = static_cast<int32_t>(aStream.Position() - start);
  // No delete list counts as an empty one; the count is still written, because Replay reads it in
  // any case.
  const int32_t taken = fCodePointsDelete ? fCodePointsDelete->Count() : 0;
  WriteInteger(aStream, taken);
  for (int i = 0; i < taken; ++i) {
    const int32_t cp = (*fCodePointsDelete)[i];
    WriteInteger(aStream, cp);
    // The owner has to be looked up before the deletion below, after which the mapping is gone.
    // Undo uses it to return the code point.
    WriteInteger(aStream, font.GlyphIndexByCodepoint(cp));
  }
  // Order matters: code points are first taken from their present owners, then the glyph is
  // emptied, then it gets the new ones. The add list thus replaces the glyph's code points, and
  // with no add list the glyph ends up with none.
  if (fCodePointsDelete) font.DeleteCharactersByCodepoint(*fCodePointsDelete);
  aGlyph.ClearCodePoints();
  if (fCodePointsAdd) font.AddCharacters(*fCodePointsAdd, aGlyph.GlyphIndex());
  const int64_t end = aStream.Position();
  // Goes back to fill in the offsets, then returns to the end so that whatever is written next
  // follows this record.
  aStream.SetPosition(start);
  WriteInteger(aStream, blockA);
  WriteInteger(aStream, blockB);
  aStream.SetPosition(end);
  aGlyph.TypePropertyChanged();
  return true;
}

// Shared by undo and redo, which differ only in what happens to the taken code points: undo
// returns them to their owners, redo takes them away again. Both write a record of the same layout
// as the one they read.
void TActionGlyphCodePointsChange::Replay(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut, bool aUndo) {
  TFontContainer& font = *fFontContainer;
  const int64_t inStart = aIn.Position();
  const int32_t blockA = ReadInteger(aIn);
  const int32_t blockB = ReadInteger(aIn);
  // Offsets below 8 would point into the header, and those beyond the stream's end can't be
  // followed; both are refused before the glyph is changed.
  if (blockA < 8 || blockB < 8 || inStart + blockA > aIn.Size() || inStart + blockB > aIn.Size())
    TStream::RaiseReadError();
  TIntegerList stored;
  aIn.SetPosition(inStart + blockA);
  stored.LoadFromStream(aIn);
  aIn.SetPosition(inStart + blockB);
  const int32_t count = ReadInteger(aIn);
  // Each entry is a code point and an owner, 8 bytes together, so a count of 3 needs 24 bytes
  // left. The product is taken in 64 bits so that a huge count can't overflow and pass.
  if (count < 0 || static_cast<int64_t>(count) * 8 > aIn.Remaining()) TStream::RaiseReadError();

  const int64_t outStart = aOut.Position();
  WriteInteger(aOut, 0);
  WriteInteger(aOut, 0);
  const int32_t newA = static_cast<int32_t>(aOut.Position() - outStart);
  TIntegerList current;
  // Copied and saved before ClearCodePoints empties the glyph, as the opposite step needs these
  // values.
  current.Assign(aGlyph.CodePoints());
  current.SaveToStream(aOut);
  // Cleared before the loop, so that a code point is off this glyph when undo returns it. Say 65
  // was taken from glyph 10 for glyph 20: undo empties 20, gives 65 back to 10, then restores the
  // old list of 20.
  aGlyph.ClearCodePoints();
  const int32_t newB = static_cast<int32_t>(aOut.Position() - outStart);
  WriteInteger(aOut, count);
  TIntegerList taken;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t cp = ReadInteger(aIn);
    const int32_t owner = ReadInteger(aIn);
    // Pairs are copied unchanged, so the original owners survive any number of undo and redo
    // rounds.
    WriteInteger(aOut, cp);
    WriteInteger(aOut, owner);
    if (aUndo) {
      // Back to the glyph it was taken from (when that glyph is there).
      if (font.ValidGlyphId(owner)) font.AddCharacter(cp, owner);
    } else {
      taken.Add(cp);
    }
  }
  // Redo frees the code points from their owners before the glyph receives its list, the same
  // order as in PerformGlyph.
  if (!aUndo) font.DeleteCharactersByCodepoint(taken);
  font.AddCharacters(stored, aGlyph.GlyphIndex());
  const int64_t end = aOut.Position();
  aOut.SetPosition(outStart);
  WriteInteger(aOut, newA);
  WriteInteger(aOut, newB);
  aOut.SetPosition(end);
  // The pair list was read last and follows the code-point list in records written here, so the
  // position is already past both blocks and stays there.
  aIn.SetPosition(std::max<int64_t>(aIn.Position(), inStart + blockA));
  aGlyph.TypePropertyChanged();
}

void TActionGlyphCodePointsChange::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  Replay(aGlyph, aIn, aOut, true);
}

void TActionGlyphCodePointsChange::RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  Replay(aGlyph, aIn, aOut, false);
}

// --- registration

void RegisterFontActionClasses() {
  RegisterFontAction<TActionFontPropertyChange>(TActionType::atFontPropertyChange);
  RegisterFontAction<TActionFontSetSingleName>(TActionType::atFontSetSingleName);
  // One class serves four action types; the type passed to its constructor decides which
  // collection it works on.
  RegisterFontAction<TActionFontItemsSetSingleName>(TActionType::atFontAxesSetSingleName);
  RegisterFontAction<TActionFontItemsSetSingleName>(TActionType::atFontAxisValuesSetSingleName);
  RegisterFontAction<TActionFontItemsSetSingleName>(TActionType::atFontMastersSetSingleName);
  RegisterFontAction<TActionFontItemsSetSingleName>(TActionType::atFontInstancesSetSingleName);
  RegisterFontAction<TActionGlyphCodePointsChange>(TActionType::atGlyphCodePointsChange);
  // The other families register themselves; calling them here makes this function the single entry
  // point for the classes above and theirs.
  RegisterMasterActionClasses();
  RegisterAxisActionClasses();
  RegisterMetricsActionClasses();
  RegisterGlyphActionClasses();
  RegisterPasteActionClasses();
}

}  // namespace vf
