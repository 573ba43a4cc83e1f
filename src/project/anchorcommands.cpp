// The controller's anchor, glyph name, character and glyph order commands.
// Each opens its own undo group and writes records bound to the restore
// procedures below.
//
// Records (i32 and bool little-endian, BE32 big-endian; the anchor header is
// the glyph index and the master item index):
//   anchor added:    header, i32 class id, bool mark, i32 component, u8 the
//                    glyph's calculated OpenType type before the change
//   anchor deleted:  header, i32 class id, bool mark, i32 component, i32 X,
//                    i32 Y, u8 calculated OpenType type
//   anchors deleted: header, the anchor selection stream, then the glyph's
//                    anchor sets as they were (project form, i32 0 for
//                    none)
//   anchors inserted: header, the anchor selection stream
//   anchor moved:    header, i32 class id, bool mark, i32 component, i32 old
//                    X, i32 old Y
//   names changed:   the glyphs renamed (selected glyph list stream), then
//                    per glyph its previous name (BE16 byte length, UTF-16BE)
//   all names:       the container's all-names stream
//   characters deleted: BE32 count, then BE32 code point, BE32 glyph index
//   characters inserted: the code points as an integer list stream
//   glyph order:     the container's glyph order stream
#include <memory>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/charactermappings.h"
#include "foundation/integerlist.h"
#include "foundation/snippets.h"
#include "foundation/unicodeblocks.h"
#include "foundation/serialization.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "interchange/interchangeformats.h"
#include "outline/glyphanchors.h"
#include "outline/layerselection.h"
#include "project/anchorsettings.h"
#include "project/glyphactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Runs the body inside one undo group and closes the group on both ways out, so begin and end stay
// balanced. An exception is passed on after the close; changes the body had already made are not
// taken back here.
template <class TBody>
void InOrderGroup(TTrueTypeFontManager& aManager, const std::string& aCaption, TBody aBody) {
  // Stands outside the try, so a begin that fails is not answered by an end.
  aManager.UndoBeginUpdate(aCaption);
  try {
    aBody();
  } catch (...) {
    aManager.UndoEndUpdate();
    throw;
  }
  aManager.UndoEndUpdate();
}

void SelectOnlyAnchor(TGlyphContainer& aGlyph, int32_t aClassId, bool aMark, int32_t aComponentIndex) {
  TAnchorSelection& selection = aGlyph.GetAnchorSelection();
  selection.ClearItems();
  selection.AddSelection(aClassId, aMark, aComponentIndex);
}

// A function-local static, created on first use and shared by all managers, not one per font. It
// is empty until a handler is set, so callers must test it before calling.
TTrueTypeFontManager::TAnchorDeleteWarning& AnchorDeleteWarningHook() {
  static TTrueTypeFontManager::TAnchorDeleteWarning hook;
  return hook;
}

// While this is empty, ChangeGlyphNames returns false and changes nothing.
TTrueTypeFontManager::TGlyphNameDialog& GlyphNameDialogHook() {
  static TTrueTypeFontManager::TGlyphNameDialog hook;
  return hook;
}

// Set together with the edit hook by SetAnchorDialogs; while empty, ShowAddAnchor does nothing.
TTrueTypeFontManager::TAddAnchorDialog& AddAnchorDialogHook() {
  static TTrueTypeFontManager::TAddAnchorDialog hook;
  return hook;
}

// While empty, EditAnchor returns without touching the anchor.
TTrueTypeFontManager::TEditAnchorDialog& EditAnchorDialogHook() {
  static TTrueTypeFontManager::TEditAnchorDialog hook;
  return hook;
}

constexpr TSnippetRec sConfirmDeleteAnchorsCaption{"Dialogs.ConfirmDeleteAnchorsCaption", "Confirm delete anchor"};
constexpr TSnippetRec sConfirmDeleteAnchorsMessage{
    "Dialogs.ConfirmDeleteAnchorsMessage",
    "You are about to delete one or more anchors used by OpenType layout features. Do you want to continue?"};

}  // namespace

// --- anchors

void TTrueTypeFontManager::AddAnchor(TGlyphContainer& aGlyph, TFontMaster& aFontMaster, TAnchorClass& aClass,
                                     bool aMark, int32_t aComponentIndex, int32_t aX, int32_t aY) {
  BeginGlyphMasterUndoGroup(aGlyph, &aFontMaster, "Add Anchor");
  try {
    // The record is filled before the first change. It holds no coordinates, because
    // RestoreAddAnchor takes them from the live anchor when it deletes it.
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreAddAnchor);
    WriteHeaderAnchorLayer(record, aGlyph, aFontMaster);
    WriteInteger(record, aClass.fId);
    WriteBoolean(record, aMark);
    WriteInteger(record, aComponentIndex);
    WriteByte(record, static_cast<uint8_t>(aGlyph.OTTypeCalc()));
    // A mark anchor turns the calculated type to mark only while the glyph's type is automatic; an
    // explicitly chosen type is left alone. The byte written just above must come first, as it
    // keeps the type from before this change.
    if (aMark && aGlyph.OTType() == TGlyphOpenTypeType::gotAuto) aGlyph.SetOTTypeCalc(TGlyphOpenTypeType::gotMark);
    TOTGPOSAnchor& anchor =
        fFontContainer->GlyphAnchors().ForceAnchor(&aGlyph, &aClass, aMark, aComponentIndex, &aFontMaster);
    anchor.fIsNULL = false;
    // Coordinates are narrowed to 16 bits, so callers should stay within -32768 to 32767; 40000
    // would become -25536.
    anchor.fXCoord = static_cast<int16_t>(aX);
    anchor.fYCoord = static_cast<int16_t>(aY);
    SelectOnlyAnchor(aGlyph, aClass.fId, aMark, aComponentIndex);
    aGlyph.AnchorsChanged();
    fFontContainer->AnchorsChanged();
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

// Undoes an added anchor, and serves again whenever RestoreInsertAnchor has put it back: the two
// procedures write each other's records, so the step can be replayed in both directions.
void TTrueTypeFontManager::RestoreAddAnchor(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TGlyphContainer* glyph = nullptr;
  TFontMaster* master = nullptr;
  ReadHeaderAnchorLayer(aStream, glyph, master);
  const int32_t classId = ReadInteger(aStream);
  const bool mark = ReadBoolean(aStream);
  const int32_t component = ReadInteger(aStream);
  const auto typeBefore = static_cast<TGlyphOpenTypeType>(ReadByte(aStream));
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  TAnchorClass& anchorClass = anchors.AnchorClassById(classId);
  // Looked up before the deletion, since the inverse record needs the position the anchor has now,
  // which may differ from where it was first added.
  const TOTGPOSAnchor* anchor = anchors.FindAnchor(glyph, &anchorClass, mark, component, master);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreInsertAnchor);
  WriteHeaderAnchorLayer(inverse, *glyph, *master);
  WriteInteger(inverse, classId);
  WriteBoolean(inverse, mark);
  WriteInteger(inverse, component);
  WriteInteger(inverse, AnchorExists(anchor) ? anchor->fXCoord : 0);
  WriteInteger(inverse, AnchorExists(anchor) ? anchor->fYCoord : 0);
  // Stores the present calculated type before the next line restores the older one; in the other
  // order the redo would lose it.
  WriteByte(inverse, static_cast<uint8_t>(glyph->OTTypeCalc()));
  glyph->SetOTTypeCalc(typeBefore);
  anchors.DeleteAnchor(glyph, &anchorClass, mark, component, master);
  glyph->GetAnchorSelection().ClearItems();
  glyph->AnchorsChanged();
  fFontContainer->AnchorsChanged();
}

void TTrueTypeFontManager::RestoreInsertAnchor(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TGlyphContainer* glyph = nullptr;
  TFontMaster* master = nullptr;
  ReadHeaderAnchorLayer(aStream, glyph, master);
  const int32_t classId = ReadInteger(aStream);
  const bool mark = ReadBoolean(aStream);
  const int32_t component = ReadInteger(aStream);
  const int32_t x = ReadInteger(aStream);
  const int32_t y = ReadInteger(aStream);
  const auto typeBefore = static_cast<TGlyphOpenTypeType>(ReadByte(aStream));
  // This record has the shorter "anchor added" layout, without X and Y, because that is what
  // RestoreAddAnchor reads.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreAddAnchor);
  WriteHeaderAnchorLayer(inverse, *glyph, *master);
  WriteInteger(inverse, classId);
  WriteBoolean(inverse, mark);
  WriteInteger(inverse, component);
  WriteByte(inverse, static_cast<uint8_t>(glyph->OTTypeCalc()));
  // The type comes from the record and is not worked out again from the mark flag, so a replay
  // ends in exactly the recorded state.
  glyph->SetOTTypeCalc(typeBefore);
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  TOTGPOSAnchor& anchor = anchors.ForceAnchor(glyph, &anchors.AnchorClassById(classId), mark, component, master);
  anchor.fIsNULL = false;
  anchor.fXCoord = static_cast<int16_t>(x);
  anchor.fYCoord = static_cast<int16_t>(y);
  SelectOnlyAnchor(*glyph, classId, mark, component);
  glyph->AnchorsChanged();
  fFontContainer->AnchorsChanged();
}

void TTrueTypeFontManager::ModifyAnchor(TGlyphContainer& aGlyph, TFontMaster& aFontMaster, int32_t aAnchorClassIndex,
                                        bool aMark, int32_t aComponentIndex, int32_t aX, int32_t aY) {
  TOTGPOSAnchor* anchor =
      fFontContainer->GlyphAnchors().FindAnchor(&aGlyph, aAnchorClassIndex, aMark, aComponentIndex, &aFontMaster);
  // Leaves before the group is opened, so a missing anchor produces no empty undo step.
  if (!AnchorExists(anchor)) return;
  BeginGlyphMasterUndoGroup(aGlyph, &aFontMaster, "Modify Anchor");
  try {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreAnchorPosition);
    WriteHeaderAnchorLayer(record, aGlyph, aFontMaster);
    WriteInteger(record, aAnchorClassIndex);
    WriteBoolean(record, aMark);
    WriteInteger(record, aComponentIndex);
    // The old position goes into the record before it is overwritten. Moving from 100, 200 to 150,
    // 200 stores 100, 200; the undo stores 150, 200 and sets 100, 200 again.
    WriteInteger(record, anchor->fXCoord);
    WriteInteger(record, anchor->fYCoord);
    anchor->fXCoord = static_cast<int16_t>(aX);
    anchor->fYCoord = static_cast<int16_t>(aY);
    aGlyph.AnchorsChanged();
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

// Its own inverse: the record it reads and the one it writes have the same layout and differ only
// in the position.
void TTrueTypeFontManager::RestoreAnchorPosition(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TGlyphContainer* glyph = nullptr;
  TFontMaster* master = nullptr;
  ReadHeaderAnchorLayer(aStream, glyph, master);
  const int32_t classId = ReadInteger(aStream);
  const bool mark = ReadBoolean(aStream);
  const int32_t component = ReadInteger(aStream);
  const int32_t x = ReadInteger(aStream);
  const int32_t y = ReadInteger(aStream);
  TOTGPOSAnchor* anchor = fFontContainer->GlyphAnchors().FindAnchor(glyph, classId, mark, component, master);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreAnchorPosition);
  WriteHeaderAnchorLayer(inverse, *glyph, *master);
  WriteInteger(inverse, classId);
  WriteBoolean(inverse, mark);
  WriteInteger(inverse, component);
  // If the anchor can no longer be found, the position just read is passed on, so the inverse
  // record stays complete and keeps its layout.
  WriteInteger(inverse, AnchorExists(anchor) ? anchor->fXCoord : x);
  WriteInteger(inverse, AnchorExists(anchor) ? anchor->fYCoord : y);
  SelectOnlyAnchor(*glyph, classId, mark, component);
  if (AnchorExists(anchor)) {
    anchor->fXCoord = static_cast<int16_t>(x);
    anchor->fYCoord = static_cast<int16_t>(y);
  }
  glyph->AnchorsChanged();
}

void TTrueTypeFontManager::SetAnchorDialogs(TAddAnchorDialog aAddDialog, TEditAnchorDialog aEditDialog) {
  AddAnchorDialogHook() = std::move(aAddDialog);
  EditAnchorDialogHook() = std::move(aEditDialog);
}

void TTrueTypeFontManager::ShowAddAnchor(TGlyphContainer& aGlyph, TBaseLayer& aLayer, TIntPoint aPos) {
  // Anchors belong to font masters, so for another kind of layer the command ends quietly.
  auto* master = dynamic_cast<TFontMaster*>(&aLayer);
  const TAddAnchorDialog& dialog = AddAnchorDialogHook();
  if (!master || !dialog) return;
  TAddAnchorChoice choice;
  // An accepted dialog without a chosen class is treated like a cancelled one.
  if (!dialog(*this, aGlyph, *master, aPos, choice) || !choice.Class) return;
  AddAnchor(aGlyph, *master, *choice.Class, choice.Mark, choice.ComponentIndex, choice.X, choice.Y);
  // Switches the anchors on so the new one can be seen.
  fProject->Anchors().SetVisible(true);
}

void TTrueTypeFontManager::EditAnchor(TGlyphContainer& aGlyph, TFontMaster& aFontMaster, int32_t aAnchorClassIndex,
                                      bool aMark, int32_t aComponentIndex, int32_t aX, int32_t aY) {
  const TEditAnchorDialog& dialog = EditAnchorDialogHook();
  if (!dialog) return;
  // The dialog edits these copies, which start at the given position. Accepting them unchanged
  // still goes through ModifyAnchor and so still makes an undo step.
  int32_t x = aX, y = aY;
  if (!dialog(x, y)) return;
  ModifyAnchor(aGlyph, aFontMaster, aAnchorClassIndex, aMark, aComponentIndex, x, y);
}

void TTrueTypeFontManager::SetAnchorDeleteWarning(TAnchorDeleteWarning aWarning) {
  AnchorDeleteWarningHook() = std::move(aWarning);
}

// Without a handler the answer is no, unless the warning is switched off in the settings, in which
// case it is yes without asking.
bool TTrueTypeFontManager::ConfirmDeleteAnchor() {
  if (!AppSettings().WarnBeforeAnchorDelete) return true;
  const TAnchorDeleteWarning& warning = AnchorDeleteWarningHook();
  if (!warning) return false;
  bool showAgain = true;
  if (!warning(GetSnippetText(sConfirmDeleteAnchorsCaption), GetSnippetText(sConfirmDeleteAnchorsMessage), showAgain))
    return false;
  // The choice about showing the warning again is stored only on a confirmed deletion; a refusal
  // returns earlier and leaves the setting as it was.
  AppSettings().WarnBeforeAnchorDelete = showAgain;
  return true;
}

bool TTrueTypeFontManager::DeleteAnchors(TGlyphContainer& aGlyph, TFontMaster& aFontMaster) {
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  const TAnchorSelection& selection = aGlyph.GetAnchorSelection();
  int used = 0;
  for (int32_t i = 0; i < selection.Count(); ++i) {
    const TAnchorSelectionItem& item = selection.Item(i);
    const TOTGPOSAnchor* anchor =
        anchors.FindAnchor(&aGlyph, item.AnchorClassIndex, item.Mark, item.ComponentIndex, &aFontMaster);
    // Only anchors that exist on this master and have a positive reference count call for the
    // warning; unused ones are deleted without asking.
    if (AnchorExists(anchor) && anchor->fRefCount > 0) ++used;
  }
  if (used > 0 && !ConfirmDeleteAnchor()) return false;
  InOrderGroup(*this, "Delete Anchors", [&] { DoDeleteAnchors(aGlyph, aFontMaster); });
  return true;
}

namespace {

// The glyph's anchor sets in project form, in their order: a deletion
// undone puts them back as they were rather than appending what it
// re-creates behind the sets that stayed.
void SaveGlyphAnchorSets(TGlyphAnchors& aAnchors, TGlyphContainer& aGlyph, TStream& aOut) {
  // The sets are stored whole, not just the selected anchors. Without any, the single 0 reads back
  // as an empty list, which LoadGlyphAnchorSets relies on.
  TVarAnchorSetList* sets = nullptr;
  if (aAnchors.FindByGlyph(&aGlyph, sets))
    sets->SaveToProjectStream(aOut);
  else
    WriteInteger(aOut, 0);
}

void LoadGlyphAnchorSets(TGlyphAnchors& aAnchors, TGlyphContainer& aGlyph, TStream& aIn) {
  TVarAnchorSetList& sets = aAnchors.ForceByGlyph(&aGlyph);
  // Emptied first, so no set the glyph has now is mixed with the recorded ones.
  sets.Clear();
  sets.LoadFromProjectStream(aIn);
  // ForceByGlyph left an entry behind even if nothing was loaded; removing it returns the glyph to
  // having no sets at all.
  if (sets.Count() == 0) aAnchors.DeleteByGlyph(&aGlyph);
}

// Writes the glyph's anchor selection and anchor sets to the deletion's
// record, then deletes the selected anchors on the master and clears the
// selection.
void RecordAndDeleteSelectedAnchors(TGlyphAnchors& aAnchors, TGlyphContainer& aGlyph, TFontMaster& aMaster,
                                    TStream& aRecord) {
  TAnchorSelection& selection = aGlyph.GetAnchorSelection();
  // Selection first, then sets: RestoreInsertAnchors reads them in this order, and both must be
  // written before the loop deletes anything.
  selection.SaveToStream(aRecord);
  SaveGlyphAnchorSets(aAnchors, aGlyph, aRecord);
  for (int32_t i = 0; i < selection.Count(); ++i) {
    // Held by value, so the arguments of the deletion do not depend on the selection's storage
    // while the anchor goes away.
    const TAnchorSelectionItem item = selection.Item(i);
    aAnchors.DeleteAnchor(&aGlyph, &aAnchors.AnchorClassById(item.AnchorClassIndex), item.Mark, item.ComponentIndex,
                          &aMaster);
  }
  selection.ClearItems();
}

}  // namespace

// Needs an open undo group, which DeleteAnchors provides through InOrderGroup.
void TTrueTypeFontManager::DoDeleteAnchors(TGlyphContainer& aGlyph, TFontMaster& aFontMaster) {
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreInsertAnchors);
  WriteHeaderAnchorLayer(record, aGlyph, aFontMaster);
  // Comes before the selection is saved, so a later redo replays the validated selection and need
  // not validate again.
  anchors.ValidateSelection(&aGlyph, &aFontMaster);
  RecordAndDeleteSelectedAnchors(anchors, aGlyph, aFontMaster, record);
  aGlyph.AnchorsChanged();
  fFontContainer->AnchorsChanged();
}

void TTrueTypeFontManager::RestoreInsertAnchors(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TGlyphContainer* glyph = nullptr;
  TFontMaster* master = nullptr;
  ReadHeaderAnchorLayer(aStream, glyph, master);
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  TAnchorSelection& selection = glyph->GetAnchorSelection();
  // Also gives the user the deleted anchors back as the current selection.
  selection.LoadFromStream(aStream);
  // The redo needs only the header and the selection, because it saves the anchor sets afresh from
  // the glyph before deleting.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RedoDeleteAnchors);
  WriteHeaderAnchorLayer(inverse, *glyph, *master);
  selection.SaveToStream(inverse);
  // The sets the anchors were deleted from come back whole.
  LoadGlyphAnchorSets(anchors, *glyph, aStream);
  glyph->AnchorsChanged();
  fFontContainer->AnchorsChanged();
}

// Loads the stored selection into the glyph, replacing the current one, then lets the shared
// helper delete by it. The helper also writes the full record for the next undo.
void TTrueTypeFontManager::RedoDeleteAnchors(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TGlyphContainer* glyph = nullptr;
  TFontMaster* master = nullptr;
  ReadHeaderAnchorLayer(aStream, glyph, master);
  glyph->GetAnchorSelection().LoadFromStream(aStream);
  // The same as the first deletion, from the stored selection.
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreInsertAnchors);
  WriteHeaderAnchorLayer(inverse, *glyph, *master);
  RecordAndDeleteSelectedAnchors(anchors, *glyph, *master, inverse);
  glyph->AnchorsChanged();
  fFontContainer->AnchorsChanged();
}

// --- glyph names

void TTrueTypeFontManager::SetGlyphNameDialog(TGlyphNameDialog aDialog) { GlyphNameDialogHook() = std::move(aDialog); }

bool TTrueTypeFontManager::ChangeGlyphNames(bool aFreeEdit) {
  const TGlyphNameDialog& dialog = GlyphNameDialogHook();
  if (!dialog) return false;
  std::vector<int32_t> glyphs;
  std::vector<std::string> names;
  if (!dialog(*this, aFreeEdit, glyphs, names)) return false;
  // The list is kept in ascending glyph order; the names follow their glyphs.
  TSelectedGlyphList renamed;
  // Indexed by glyph number, not by list position. For glyphs 7 and 3 with names "b" and "a", the
  // list holds 3, 7 while entries 3 and 7 hold "a" and "b". If a glyph is given twice, the later
  // name wins.
  std::vector<std::string> byGlyph(static_cast<size_t>(fFontContainer->Count()));
  // Stops at the shorter of the two lists, so a glyph without a name is left out.
  for (size_t i = 0; i < glyphs.size() && i < names.size(); ++i) {
    // The check also protects the index into byGlyph below, and it runs before the undo group
    // opens, so a bad glyph number leaves names and undo list as they were.
    GlyphAt(glyphs[i]);  // raises outside the font
    renamed.SetSelected(glyphs[i], true);
    byGlyph[static_cast<size_t>(glyphs[i])] = names[i];
  }
  if (renamed.Count() == 0) return false;
  InOrderGroup(*this, "Change Glyph Names", [&] {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreGlyphNames);
    renamed.SaveToStream(record);
    // All previous names are written in a loop of their own before the first SetName, so the
    // record is finished before any name changes.
    for (int i = 0; i < renamed.Count(); ++i) WriteBigEndianUnicodeString(record, GlyphAt(renamed.Items(i)).Name());
    for (int i = 0; i < renamed.Count(); ++i)
      GlyphAt(renamed.Items(i)).SetName(byGlyph[static_cast<size_t>(renamed.Items(i))]);
    fFontContainer->FontSettingsChanged();
  });
  return true;
}

void TTrueTypeFontManager::RestoreGlyphNames(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TSelectedGlyphList renamed;
  renamed.LoadFromStream(aStream);
  std::vector<std::string> names;
  // Every index is checked and every name read before anything is recorded or changed, so a
  // damaged record fails without renaming half of the glyphs.
  for (int i = 0; i < renamed.Count(); ++i) {
    GlyphAt(renamed.Items(i));  // raises outside the font
    names.push_back(ReadBigEndianUnicodeString(aStream));
  }
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreGlyphNames);
  renamed.SaveToStream(inverse);
  for (int i = 0; i < renamed.Count(); ++i) WriteBigEndianUnicodeString(inverse, GlyphAt(renamed.Items(i)).Name());
  // Here the names run by position in the list, unlike byGlyph in ChangeGlyphNames, which runs by
  // glyph index.
  for (int i = 0; i < renamed.Count(); ++i) GlyphAt(renamed.Items(i)).SetName(names[static_cast<size_t>(i)]);
  fFontContainer->FontSettingsChanged();
}

void TTrueTypeFontManager::ClearGlyphNames() {
  InOrderGroup(*this, "Clear Glyph Names", [this] {
    // Saves the names of the whole font, as clearing is not limited to a selection; it must come
    // before the clearing.
    fFontContainer->SaveGlyphNamesToStream(AddUndoItem(&TTrueTypeFontManager::RestoreAllGlyphNames));
    fFontContainer->ClearGlyphNames();
    fFontContainer->FontSettingsChanged();
  });
}

void TTrueTypeFontManager::GenerateGlyphNames() {
  InOrderGroup(*this, "Generate Glyph Names", [this] {
    // Same record as for clearing, so one restore procedure serves both commands.
    fFontContainer->SaveGlyphNamesToStream(AddUndoItem(&TTrueTypeFontManager::RestoreAllGlyphNames));
    fFontContainer->AutoNameGlyphs();
    fFontContainer->FontSettingsChanged();
  });
}

void TTrueTypeFontManager::RestoreAllGlyphNames(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // Its own inverse: the current names are saved before the stored ones replace them.
  fFontContainer->SaveGlyphNamesToStream(AddUndoItem(&TTrueTypeFontManager::RestoreAllGlyphNames));
  fFontContainer->LoadGlyphNamesFromStream(aStream);
  fFontContainer->FontSettingsChanged();
}

// --- characters

void TTrueTypeFontManager::DeleteCodepoints(const TIntegerList& aCodepoints) {
  // Checked before the group is opened, so an empty list makes no undo step.
  if (aCodepoints.Empty()) return;
  InOrderGroup(*this, "Remove Codepoints", [&] { DoDeleteCharacters(aCodepoints); });
}

void TTrueTypeFontManager::DeleteSelectedCharacters() {
  // The code points are gathered first, so the deletion does not run while the selected character
  // list is being walked; empty slots are passed over.
  TIntegerList codepoints;
  for (const TCharacterContainer* c : *fSelectedCharacterList)
    if (c) codepoints.Add(static_cast<int32_t>(c->Codepoint()));
  DeleteCodepoints(codepoints);
}

// Serves both the command and the redo, and writes its own record for RestoreInsertCharacters.
void TTrueTypeFontManager::DoDeleteCharacters(const TIntegerList& aCodepoints) {
  if (aCodepoints.Empty()) return;
  TFontContainer& font = *fFontContainer;
  // The glyph indexes go into the record, so they must be brought up to date before they are read.
  font.UpdateIndexes();
  // Only mapped code points have a glyph to go back to.
  TIntegerList mapped, glyphs;
  for (int i = 0; i < aCodepoints.Count(); ++i) {
    const TCharacterContainer* character = font.CharacterByCodepoint(aCodepoints[i]);
    if (!character || !character->Glyph()) continue;
    mapped.Add(aCodepoints[i]);
    glyphs.Add(character->Glyph()->GlyphIndex());
  }
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreInsertCharacters);
  // Code point and glyph pairs follow the count. If 65 is mapped to glyph 36 and 66 is unmapped,
  // the record holds 1, 65, 36, which is 12 bytes.
  WriteBigEndianCardinal(record, static_cast<uint32_t>(mapped.Count()));
  for (int i = 0; i < mapped.Count(); ++i) {
    WriteBigEndianInteger(record, mapped[i]);
    WriteBigEndianInteger(record, glyphs[i]);
  }
  font.DeleteCharactersByCodepoint(aCodepoints);
}

void TTrueTypeFontManager::RestoreInsertCharacters(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const uint32_t count = ReadBigEndianCardinal(aStream);
  // Each pair takes 8 bytes, so a count of 3 needs 24 more. The product is formed in 64 bits,
  // where even the largest 32-bit count cannot overflow, and a damaged count is caught before the
  // first character is added.
  if (static_cast<int64_t>(count) * 8 > aStream.Remaining()) TStream::RaiseReadError();
  TIntegerList codepoints;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t codepoint = ReadBigEndianInteger(aStream);
    const int32_t glyph = ReadBigEndianInteger(aStream);
    GlyphAt(glyph);  // raises outside the font
    fFontContainer->AddCharacter(codepoint, glyph);
    codepoints.Add(codepoint);
  }
  // Code points are enough here, since DoDeleteCharacters looks up the glyphs again when it
  // deletes.
  codepoints.SaveToStream(AddUndoItem(&TTrueTypeFontManager::RestoreDeleteCharacters));
}

void TTrueTypeFontManager::RestoreDeleteCharacters(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TIntegerList codepoints;
  codepoints.LoadFromStream(aStream);
  DoDeleteCharacters(codepoints);
}

bool TTrueTypeFontManager::InsertCharacters(const TIntegerList& aCodepoints, const std::string& aCaption) {
  if (aCodepoints.Empty()) return false;
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atFontAddCharacters, TSelectionTarget::stFont);
  if (!aCaption.empty()) action->SetName(aCaption);
  // The action only borrows the caller's list, which must therefore stay alive until
  // PerformSelectionAction returns; the action itself ends with this method.
  if (auto* add = dynamic_cast<TActionFontAddCharacters*>(action.get())) add->fCodePoints = &aCodepoints;
  return PerformSelectionAction(*action);
}

bool TTrueTypeFontManager::CompleteUnicodeBlock(const TUnicodeBlock& aBlock) {
  TIntegerList missing;
  // Both ends of the block are included. A character that exists but has no glyph counts as
  // missing.
  for (int32_t c = aBlock.StartCode; c <= aBlock.EndCode; ++c) {
    const TCharacterContainer* character = fFontContainer->CharacterByCodepoint(c);
    if ((character && character->Glyph()) || IsUnusableCodePoint(c)) continue;
    missing.Add(c);
  }
  if (missing.Empty()) return false;
  return InsertCharacters(missing, "Complete Category");
}

// --- glyph order

void TTrueTypeFontManager::SortGlyphs(TGlyphSortBy aSorting) {
  InOrderGroup(*this, "Sort Glyphs", [&] { DoSortGlyphs(aSorting); });
}

void TTrueTypeFontManager::DoSortGlyphs(TGlyphSortBy aSorting) {
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreGlyphOrder);
  fFontContainer->SortGlyphs(aSorting);
  // Saved after the sorting, unlike the other records here; RestoreGlyphOrder likewise fills its
  // inverse last.
  fFontContainer->SaveGlyphOrderToStream(record);
}

void TTrueTypeFontManager::RestoreGlyphOrder(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreGlyphOrder);
  fFontContainer->RestoreGlyphOrderFromStream(aStream);
  // Loading the order does not end the restore: the glyphs are then sorted by their reorder index,
  // and only after that is the inverse saved.
  fFontContainer->SortGlyphs(TGlyphSortBy::gsbGlyphReorderIndex);
  fFontContainer->SaveGlyphOrderToStream(inverse);
}

void TTrueTypeFontManager::PerformSortGlyphsFromFile(const std::string& aFileName) {
  TFontContainer& font = *fFontContainer;
  // The length test keeps size() - 6 from wrapping round on short names. The comparison is
  // case-sensitive, so any other spelling of the extension is read as a plain list of names.
  const bool plist = aFileName.size() >= 6 && aFileName.compare(aFileName.size() - 6, 6, ".plist") == 0;
  // Everything that can fail before a change is done before the step opens,
  // so a missing file or a missing UFO reader leaves no step behind.
  TStringList lines;
  std::unique_ptr<TUFOImporter> importer;
  if (plist) {
    { TFileStream probe(aFileName, TFileMode::fmOpenRead); }  // raises when it cannot be opened
    importer = InterchangeFormats().NewUFOImporter(font);
  } else {
    LoadStringListUTF8(lines, aFileName);
  }
  UndoBeginUpdate("Sort Glyphs");
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreGlyphOrder);
  try {
    if (plist) {
      importer->ReorderGlyphsFromFile(aFileName);
    } else {
      font.InitGlyphReordering();
      for (size_t line = 0; line < lines.size(); ++line) {
        const std::string name = Trim(lines[line]);
        TGlyphContainer* glyph = nullptr;
        if (!name.empty() && font.GlyphByName(name, glyph) && glyph)
          glyph->fGlyphReorderIndex = static_cast<int32_t>(line);
      }
      font.SortGlyphs(TGlyphSortBy::gsbGlyphReorderIndex);
    }
  } catch (...) {
    // The record must still describe the order the font now has.
    font.SaveGlyphOrderToStream(record);
    UndoEndUpdate();
    throw;
  }
  // The record is filled only once the new order stands, and before the group is closed.
  font.SaveGlyphOrderToStream(record);
  UndoEndUpdate();
}

}  // namespace vf
