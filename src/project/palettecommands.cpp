// The controller's palette and colour glyph commands: palettes and their
// entries change through records of their own, palette files load and save
// whole, and colour glyph conversions and SVG documents run as actions.
//
// Records (BE big-endian; a palette is its own stream: i32 count, u32
// foreground, u32 background, u32 per colour):
//   palette deleted:  BE16 active index before, BE16 deleted index, palette
//   palette added:    BE16 index
//   entry deleted:    BE16 entry index, BE32 colour per palette
//   entry added:      BE16 entry index
//   entry changed:    BE16 kind (0 foreground, 1 background, 2 entry),
//                     BE16 palette index, BE16 entry index, BE32 old colour
//   palettes:         the container's palette stream
#include <cstring>
#include <memory>
#include <string>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphlists.h"
#include "font/palettes.h"
#include "fontdata/opencontours.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "outline/layerselection.h"
#include "project/glyphactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"

namespace vf {
namespace {

// The palette file: "cpal", BE16 version, BE16 entry count, then the
// palette stream of that version.
constexpr char kPaletteFileTag[4] = {'c', 'p', 'a', 'l'};
// Also passed to LoadPalettesFromStream when an undo record is restored, because such a record
// carries no version of its own. It must therefore stay in step with the form SavePalettesToStream
// writes.
constexpr uint16_t kPaletteFileVersion = 2;
// Four tag bytes plus two 16-bit words.
constexpr int64_t kPaletteFileHeaderSize = 8;

// The kind is stored in the undo record and comes back as a plain integer; DoSetPaletteEntry takes
// whatever is neither foreground nor background as an entry colour.
enum TPaletteEntryKind : uint16_t { pekForeground = 0, pekBackground = 1, pekColor = 2 };

// The first palette speaks for the whole list, since entries are inserted and deleted across the
// palettes together. An empty list counts as 0 entries.
int32_t PaletteEntryCountOf(const TPalettesList& aPalettes) { return aPalettes.Count() > 0 ? aPalettes[0].Count() : 0; }

// The message goes to the application's hook and is dropped when none is set, so callers report
// failure through their own return as well.
void ShowPaletteError(const std::string& aMessage) {
  if (TTrueTypeFontManager::FontDocumentHooks().fShowError) TTrueTypeFontManager::FontDocumentHooks().fShowError(aMessage);
}

// Runs aBody inside one undo group.
template <class TBody>
void InPaletteGroup(TTrueTypeFontManager& aManager, const std::string& aCaption, TBody aBody) {
  aManager.UndoBeginUpdate(aCaption);
  // Begin and end must stay paired, so a throwing body still closes the group before the exception
  // goes on to the caller. Changes the body made before throwing are not rolled back here.
  try {
    aBody();
  } catch (...) {
    aManager.UndoEndUpdate();
    throw;
  }
  aManager.UndoEndUpdate();
}

}  // namespace

// --- palettes

void TTrueTypeFontManager::AddNewPalette() {
  InPaletteGroup(*this, "Add Palette", [this] {
    TFontContainer& font = *fFontContainer;
    // The new palette goes to the end: with 3 palettes it gets index 3.
    const int32_t index = font.Palettes().Count();
    const int32_t active = font.ColorPaletteIndex();
    TFontPalette& palette = font.InsertPalette(index);
    // The new palette starts as a copy of the active one. The check runs after the insert, so with
    // an empty list and active index 0 that index is already valid and means the new palette
    // itself; the second condition avoids copying it onto itself.
    if (font.Palettes().ValidIndex(active) && active != index) palette.Assign(font.Palettes()[active]);
    // The index is enough here, because undoing an add is a delete, and DoDeletePalette saves the
    // colours at that moment for the redo.
    WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePalette), static_cast<uint16_t>(index));
    font.SetColorPaletteIndex(index);
    font.FontSettingsChanged();
  });
}

void TTrueTypeFontManager::DeleteActivePalette() {
  // The last remaining palette can't be deleted.
  if (fFontContainer->Palettes().Count() < 2) return;
  InPaletteGroup(*this, "Delete Palette", [this] { DoDeletePalette(fFontContainer->ColorPaletteIndex()); });
}

// Does the delete for both the command and the undo of an add. It opens no group itself, and an
// invalid index leaves neither a record nor a change.
void TTrueTypeFontManager::DoDeletePalette(int32_t aIndex) {
  TFontContainer& font = *fFontContainer;
  TPalettesList& palettes = font.Palettes();
  if (!palettes.ValidIndex(aIndex)) return;
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreInsertPalette);
  // The active index must be recorded before the delete, as it may be moved below. With 3 palettes
  // and the last one active and deleted, the record holds 2 and 2, the active index drops to 1,
  // and undo sets it back to 2.
  WriteBigEndianWord(record, static_cast<uint16_t>(font.ColorPaletteIndex()));
  WriteBigEndianWord(record, static_cast<uint16_t>(aIndex));
  palettes[aIndex].SaveToStream(record);
  font.DeletePalette(aIndex);
  // Only an active index that now lies past the end is moved, to the last palette.
  if (font.ColorPaletteIndex() >= palettes.Count()) font.SetColorPaletteIndex(palettes.Count() - 1);
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestoreInsertPalette(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int32_t active = ReadBigEndianWord(aStream);
  const int32_t index = ReadBigEndianWord(aStream);
  // The record is read into a local palette first, so the font is changed only after the reading
  // is done.
  TFontPalette restored;
  restored.LoadFromStream(aStream, cPaletteARGBVersion);
  WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePalette), static_cast<uint16_t>(index));
  font.InsertPalette(index).Assign(restored);
  // Set after the insert, because the recorded active index may be that of the palette just put
  // back.
  font.SetColorPaletteIndex(active);
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestoreDeletePalette(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  DoDeletePalette(ReadBigEndianWord(aStream));
}

// --- palette entries

int32_t TTrueTypeFontManager::AddNewPaletteColor() {
  InPaletteGroup(*this, "Add Color", [this] {
    TFontContainer& font = *fFontContainer;
    // The present count is the index of the appended entry: with 5 entries the new one gets index
    // 5, and the count taken after the group, less one, returns the same 5.
    const int32_t index = PaletteEntryCountOf(font.Palettes());
    WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePaletteColor), static_cast<uint16_t>(index));
    // All bits set puts each channel at its maximum, the start colour of the entry in the
    // palettes.
    font.InsertPaletteColor(index, 0xFFFFFFFF);
    font.FontSettingsChanged();
  });
  return PaletteEntryCountOf(fFontContainer->Palettes()) - 1;
}

void TTrueTypeFontManager::DeletePaletteColor(int32_t aIndex) {
  TFontContainer& font = *fFontContainer;
  const int32_t count = PaletteEntryCountOf(font.Palettes());
  // At least one entry has to remain, and an index outside the palette is ignored without a
  // message.
  if (count <= 1 || aIndex < 0 || aIndex >= count) return;
  TGlyphContainerList users;
  // Colour members refer to entries by number, so an entry that glyphs still use is refused before
  // a group is opened. The message gives the number of users and the index of the first.
  if (font.ColorInUse(aIndex, users) && !users.empty()) {
    ShowPaletteError(Format("This color can't be removed, as it is in use by %d glyphs. First referenced glyph has "
                            "index %d.",
                            {static_cast<int32_t>(users.size()), users.front()->GlyphIndex()}));
    return;
  }
  InPaletteGroup(*this, "Delete Color", [&] { DoDeletePaletteColor(aIndex); });
}

void TTrueTypeFontManager::DoDeletePaletteColor(int32_t aIndex) {
  TFontContainer& font = *fFontContainer;
  TPalettesList& palettes = font.Palettes();
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreInsertPaletteColor);
  WriteBigEndianWord(record, static_cast<uint16_t>(aIndex));
  // An entry disappears from the palettes together, so its colour is saved once per palette, in
  // list order. With 2 palettes the record is 2 + 2 * 4 = 10 bytes.
  for (int32_t p = 0; p < palettes.Count(); ++p) WriteBigEndianCardinal(record, palettes[p].Items(aIndex).Color);
  font.DeletePaletteColor(aIndex);
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestoreInsertPaletteColor(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int32_t index = ReadBigEndianWord(aStream);
  WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePaletteColor), static_cast<uint16_t>(index));
  // The colour is a placeholder that the loop below replaces in each palette.
  font.InsertPaletteColor(index, 0xFFFFFFFF);
  TPalettesList& palettes = font.Palettes();
  // The record holds no palette count. The loop relies on the list having as many palettes, in the
  // same order, as when the entry was deleted.
  for (int32_t p = 0; p < palettes.Count(); ++p) palettes[p].Items(index).Color = ReadBigEndianCardinal(aStream);
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestoreDeletePaletteColor(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // Goes straight to the inner delete, which saves the colours for a redo and skips the checks and
  // the message meant for the user's command.
  DoDeletePaletteColor(ReadBigEndianWord(aStream));
}

void TTrueTypeFontManager::SetPaletteColor(int32_t aPaletteIndex, int32_t aColorIndex, TAlphaColor aColor) {
  InPaletteGroup(*this, "Set Palette Color", [&] { DoSetPaletteEntry(pekColor, aPaletteIndex, aColor, aColorIndex); });
}

void TTrueTypeFontManager::SetPaletteForegroundColor(int32_t aPaletteIndex, TAlphaColor aColor) {
  InPaletteGroup(*this, "Set Foreground Color", [&] { DoSetPaletteEntry(pekForeground, aPaletteIndex, aColor, 0); });
}

void TTrueTypeFontManager::SetPaletteBackgroundColor(int32_t aPaletteIndex, TAlphaColor aColor) {
  InPaletteGroup(*this, "Set Background Color", [&] { DoSetPaletteEntry(pekBackground, aPaletteIndex, aColor, 0); });
}

// Sets one colour of any kind and records the old one. RestorePaletteEntry calls it too, so an
// undo writes its own inverse and redo needs no further code.
void TTrueTypeFontManager::DoSetPaletteEntry(int32_t aKind, int32_t aPaletteIndex, TAlphaColor aValue,
                                             int32_t aEntryIndex) {
  TFontContainer& font = *fFontContainer;
  TFontPalette& palette = font.Palettes()[aPaletteIndex];  // raises outside the list
  // The target is resolved before the record is added, so a palette index outside the list raises
  // without leaving a half-written record.
  TAlphaColor* slot = aKind == pekForeground   ? &palette.ForegroundColor
                      : aKind == pekBackground ? &palette.BackgroundColor
                                               : &palette.Items(aEntryIndex).Color;
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestorePaletteEntry);
  WriteBigEndianWord(record, static_cast<uint16_t>(aKind));
  WriteBigEndianWord(record, static_cast<uint16_t>(aPaletteIndex));
  WriteBigEndianWord(record, static_cast<uint16_t>(aKind == pekColor ? aEntryIndex : 0));
  // Must come before the assignment below, while the slot still holds the old colour.
  WriteBigEndianCardinal(record, *slot);
  *slot = aValue;
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestorePaletteEntry(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // The fields are read into locals one by one because C++ leaves the evaluation order of call
  // arguments open. Only the last read may stand inside the call.
  const int32_t kind = ReadBigEndianWord(aStream);
  const int32_t palette = ReadBigEndianWord(aStream);
  const int32_t entry = ReadBigEndianWord(aStream);
  DoSetPaletteEntry(kind, palette, ReadBigEndianCardinal(aStream), entry);
}

// --- palette files

bool TTrueTypeFontManager::LoadPalettesFromFile(const std::string& aFileName) {
  TMemoryStream file;
  file.LoadFromFile(aFileName);  // a file that cannot be read raises here
  char tag[4] = {};
  // The size test comes first, so a file under 4 bytes is refused without a read. The comma
  // expression then reads the tag and yields the result of the comparison.
  if (file.Size() < 4 || (file.ReadBuffer(tag, 4), std::memcmp(tag, kPaletteFileTag, 4) != 0)) {
    ShowPaletteError("Unknown Palette Format.");
    return false;
  }
  const char* const damaged = "The palette file is damaged.";
  // Catches a file of 4 to 7 bytes, which has the tag but not both header words.
  if (file.Size() < kPaletteFileHeaderSize) {
    ShowPaletteError(damaged);
    return false;
  }
  const int32_t version = ReadBigEndianWord(file);
  const int32_t fileEntries = ReadBigEndianWord(file);
  if (version > kPaletteFileVersion) {
    ShowPaletteError("Unsupported Palette Format.");
    return false;
  }
  const int32_t current = PaletteEntryCountOf(fFontContainer->Palettes());
  const std::string tooFew =
      "Could not replace existing palettes. Please ensure the existing number of color entries (%d) does not exceed "
      "the number of entries from file (%d).";
  // A file with fewer entries would leave colour members pointing past the end of the new
  // palettes. With 8 entries in the font, a file claiming 6 is refused, while 8 or 10 passes.
  if (fileEntries < current) {
    ShowPaletteError(Format(tooFew, {current, fileEntries}));
    return false;
  }
  // The header's count is only what the writer claimed: every palette must
  // lie inside the file, hold the same number of entries, and at least one
  // palette must be there, before the font's palettes are touched.
  const int64_t palettesAt = file.Position();
  // A trial load into a separate list, so a file that fails any check leaves no undo record and
  // the font's palettes as they were.
  TPalettesList probe;
  try {
    // Versions 0 and 1 are read in the palette form before ARGB, version 2 in the ARGB form.
    probe.LoadFromStream(file, version > 1 ? cPaletteARGBVersion : cPaletteARGBVersion - 1);
  } catch (const Exception&) {
    ShowPaletteError(damaged);
    return false;
  }
  if (probe.Count() == 0) {
    ShowPaletteError(damaged);
    return false;
  }
  const int32_t entries = probe[0].Count();
  for (int32_t p = 1; p < probe.Count(); ++p) {
    if (probe[p].Count() != entries) {
      ShowPaletteError(damaged);
      return false;
    }
  }
  // Repeats the earlier test with the real count. A header claiming 10 entries over palettes of 4
  // passes the first test in a font with 8 and is stopped here.
  if (entries < current) {
    ShowPaletteError(Format(tooFew, {current, entries}));
    return false;
  }
  InPaletteGroup(*this, "Load Palettes", [&] {
    fFontContainer->SavePalettesToStream(AddUndoItem(&TTrueTypeFontManager::RestorePalettes));
    // The trial load has moved the position, so the real load must go back to the first byte after
    // the header.
    file.SetPosition(palettesAt);
    fFontContainer->LoadPalettesFromStream(file, version);
    fFontContainer->FontSettingsChanged();
  });
  return true;
}

void TTrueTypeFontManager::SavePalettesToFile(const std::string& aFileName) {
  TMemoryStream file;
  file.WriteBuffer(kPaletteFileTag, 4);
  WriteBigEndianWord(file, kPaletteFileVersion);
  // Written ahead of the palettes so that a load can refuse a file that is too short for the font
  // before it reads them.
  WriteBigEndianWord(file, static_cast<uint16_t>(PaletteEntryCountOf(fFontContainer->Palettes())));
  fFontContainer->SavePalettesToStream(file);
  file.SaveToFile(aFileName);
}

void TTrueTypeFontManager::RestorePalettes(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // The present palettes are saved before they are replaced, so the same method serves undo and
  // redo, each run exchanging the two states.
  fFontContainer->SavePalettesToStream(AddUndoItem(&TTrueTypeFontManager::RestorePalettes));
  fFontContainer->LoadPalettesFromStream(aStream, kPaletteFileVersion);
  fFontContainer->FontSettingsChanged();
}

// --- colour glyph actions

bool TTrueTypeFontManager::ActionGlyphColorize() {
  return PerformActionByType(TActionType::atGlyphColorize, TSelectionTarget::stGlyphs);
}

bool TTrueTypeFontManager::ActionGlyphDecolorize() {
  return PerformActionByType(TActionType::atGlyphDecolorize, TSelectionTarget::stGlyphs);
}

bool TTrueTypeFontManager::ActionGlyphCOLRtoMono() {
  return PerformActionByType(TActionType::atGlyphCOLRtoMono, TSelectionTarget::stGlyphs);
}

bool TTrueTypeFontManager::ActionGlyphCOLRtoSVG() {
  // Created here rather than through PerformActionByType, because the option below has to be set
  // before the action runs.
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atGlyphCOLRtoSVG, TSelectionTarget::stGlyphs);
  if (auto* toSvg = dynamic_cast<TActionGlyphCOLRtoSVG*>(action.get())) {
    const TOpenContours open = OpenContours();
    // Both stroke modes for open contours, single and double, switch the option on; any other mode
    // leaves it off.
    toSvg->fSingleLine = open == TOpenContours::ocSingleStroke || open == TOpenContours::ocDoubleStroke;
  }
  return PerformSelectionAction(*action);
}

bool TTrueTypeFontManager::LoadColorSVGFromStream(const std::string& aCaption, int32_t aGlyphIndex,
                                                  TMemoryStream& aStream) {
  // Called for its check alone: a bad index raises before the user's selection is replaced.
  GlyphAt(aGlyphIndex);  // raises outside the font
  // The action works on the selected glyphs, so the selection is narrowed to the one glyph and
  // stays that way afterwards.
  fSelectedGlyphList->SelectSingleGlyph(aGlyphIndex);
  std::unique_ptr<TActionBase> action =
      CreateAction(TActionType::atGlyphColorSVGFromStream, TSelectionTarget::stGlyphs);
  action->SetName(aCaption);
  // The action only borrows the stream by pointer. It is performed and destroyed within this
  // method, so the callers can pass a stream that is local to them.
  if (auto* fromStream = dynamic_cast<TActionGlyphColorSVGFromStream*>(action.get())) fromStream->fStream = &aStream;
  return PerformSelectionAction(*action);
}

bool TTrueTypeFontManager::ColorSVGLoadFromStream(int32_t aGlyphIndex, TMemoryStream& aStream) {
  return LoadColorSVGFromStream("Edit SVG", aGlyphIndex, aStream);
}

bool TTrueTypeFontManager::ColorSVGLoadFromFilePerform(int32_t aGlyphIndex, const std::string& aFileName) {
  TMemoryStream document;
  document.LoadFromFile(aFileName);
  return LoadColorSVGFromStream("Import SVG", aGlyphIndex, document);
}

bool TTrueTypeFontManager::ImportSVGAsColorFromClipBoard(int32_t aGlyphIndex, const std::string& aSvgBytes) {
  TMemoryStream document;
  if (!aSvgBytes.empty()) document.WriteBuffer(aSvgBytes.data(), aSvgBytes.size());
  // Writing left the position at the end, and the action would find nothing to read without the
  // rewind.
  document.SetPosition(0);
  return LoadColorSVGFromStream("Import SVG", aGlyphIndex, document);
}

void TTrueTypeFontManager::ColorSVGSaveToFile(int32_t aGlyphIndex, const std::string& aFileName) {
  GlyphAt(aGlyphIndex).ColorSVGDocument().SaveToFile(aFileName);
}

}  // namespace vf

// --- colour members
//
// Records (BE16 big-endian; a selection is the element selection stream):
//   members deleted: BE16 glyph, the selection sorted by position, then per
//                    selected member BE16 member glyph, BE16 palette entry
//   members added:   BE16 glyph, the selection of the new positions
//   member entries:  BE16 glyph, the selection, per member BE16 old entry
//   member moved:    BE16 glyph, BE16 position now, BE16 position before

namespace vf {
namespace {

uint16_t ColourMemberEntryOf(int32_t aPaletteIndex) {
  // Any negative index stands for the text foreground and becomes the reserved entry number, as
  // the records and members hold unsigned 16-bit values.
  return static_cast<uint16_t>(aPaletteIndex < 0 ? cForegroundPaletteEntry : aPaletteIndex);
}

}  // namespace

void TTrueTypeFontManager::AddColorMembersToGlyph(int32_t aGlyphIndex, TSelectedGlyphList& aGlyphList,
                                                  const std::string& aCaption) {
  if (aGlyphList.Count() == 0) return;
  TGlyphContainer& glyph = GlyphAt(aGlyphIndex);
  InPaletteGroup(*this, GlyphCaptionPrefix(aGlyphIndex) + aCaption, [&] {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreDeleteColorGlyphMembers);
    WriteBigEndianWord(record, static_cast<uint16_t>(aGlyphIndex));
    TColorGlyphs& members = glyph.ColorGlyphs();
    TElementSelection& selection = members.ColorGlyphSelection();
    // The selection is rebuilt from the new members alone. It serves both as what the user sees
    // selected and as the positions that undo deletes.
    selection.Clear();
    for (int i = 0; i < aGlyphList.Count(); ++i) {
      const int32_t member = aGlyphList.Items(i);
      // Taken before the member is added, when the count equals its coming position. Adding 2
      // glyphs to 3 members selects positions 3 and 4.
      selection.AddSelection(members.Count());
      members.Add(&GlyphAt(member), fFontContainer->GetBestColorIndex(member));
    }
    // The positions are complete only after the loop, so the selection is written last, behind the
    // glyph index.
    selection.SaveToStream(record);
  });
}

void TTrueTypeFontManager::DeleteSelectedColorGlyphs(int32_t aGlyphIndex) {
  TGlyphContainer& glyph = GlyphAt(aGlyphIndex);
  TElementSelection& selection = glyph.ColorGlyphs().ColorGlyphSelection();
  if (selection.Count() == 0) return;
  // The selection is copied through a stream, so sorting the copy leaves the live selection's
  // order alone.
  TMemoryStream chosen;
  selection.SaveToStream(chosen);
  chosen.SetPosition(0);
  InPaletteGroup(*this, GlyphCaptionPrefix(aGlyphIndex) + "Delete Color Glyph Members", [&] {
    TElementSelection doomed;
    doomed.LoadFromStream(chosen);
    TColorGlyphs& members = glyph.ColorGlyphs();
    // Ascending order is needed twice: the deletion below runs backwards through it, and undo
    // inserts forwards through it.
    doomed.SortByIndex();
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreInsertColorGlyphMembers);
    WriteBigEndianWord(record, static_cast<uint16_t>(aGlyphIndex));
    doomed.SaveToStream(record);
    for (int32_t i = 0; i < doomed.Count(); ++i) {
      const TColorGlyph& member = members.Items(doomed.ElementIndex(i));
      WriteBigEndianWord(record, static_cast<uint16_t>(member.fGlyph ? member.fGlyph->GlyphIndex() : 0));
      WriteBigEndianWord(record, static_cast<uint16_t>(member.fPaletteEntryIndex));
    }
    // Deleting from the highest position down keeps the remaining positions valid. For positions 1
    // and 3, removing 1 first would shift the other member to 2.
    for (int32_t i = doomed.Count() - 1; i >= 0; --i) members.Delete(doomed.ElementIndex(i));
    // The old positions now refer to other members or to none.
    members.ColorGlyphSelection().Clear();
  });
}

void TTrueTypeFontManager::RestoreInsertColorGlyphMembers(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const int32_t glyphIndex = ReadBigEndianWord(aStream);
  TGlyphContainer& glyph = GlyphAt(glyphIndex);
  TColorGlyphs& members = glyph.ColorGlyphs();
  TElementSelection& selection = members.ColorGlyphSelection();
  // Loaded straight into the live selection, so the members that come back are also selected.
  selection.LoadFromStream(aStream);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreDeleteColorGlyphMembers);
  WriteBigEndianWord(inverse, static_cast<uint16_t>(glyphIndex));
  selection.SaveToStream(inverse);
  // Relies on the recorded positions being ascending. To put back positions 1 and 3 among three
  // members, 1 goes in first, and only then is 3 the right place for the second.
  for (int32_t i = 0; i < selection.Count(); ++i) {
    const int32_t member = ReadBigEndianWord(aStream);
    const int32_t entry = ReadBigEndianWord(aStream);
    members.Insert(selection.ElementIndex(i), &GlyphAt(member), entry);
  }
}

void TTrueTypeFontManager::RestoreDeleteColorGlyphMembers(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const int32_t glyphIndex = ReadBigEndianWord(aStream);
  TGlyphContainer& glyph = GlyphAt(glyphIndex);
  TElementSelection doomed;
  doomed.LoadFromStream(aStream);
  doomed.SortByIndex();
  TColorGlyphs& members = glyph.ColorGlyphs();
  // The inverse has the layout that DeleteSelectedColorGlyphs writes, since one reader restores
  // both. It must be filled before the deletion, while the members can still be read.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreInsertColorGlyphMembers);
  WriteBigEndianWord(inverse, static_cast<uint16_t>(glyphIndex));
  doomed.SaveToStream(inverse);
  for (int32_t i = 0; i < doomed.Count(); ++i) {
    const TColorGlyph& member = members.Items(doomed.ElementIndex(i));
    WriteBigEndianWord(inverse, static_cast<uint16_t>(member.fGlyph ? member.fGlyph->GlyphIndex() : 0));
    WriteBigEndianWord(inverse, static_cast<uint16_t>(member.fPaletteEntryIndex));
  }
  for (int32_t i = doomed.Count() - 1; i >= 0; --i) members.Delete(doomed.ElementIndex(i));
  members.ColorGlyphSelection().Clear();
}

void TTrueTypeFontManager::ColorGlyphOrder(int32_t aGlyphIndex, TOrderAction aOrderAction) {
  TGlyphContainer& glyph = GlyphAt(aGlyphIndex);
  TColorGlyphs& members = glyph.ColorGlyphs();
  TElementSelection& selection = members.ColorGlyphSelection();
  // Reordering is defined for a single selected member; none or several do nothing.
  if (selection.Count() != 1) return;
  const int32_t p = selection.ElementIndex(0);
  const int32_t n = members.Count();
  if (p < 0 || p >= n) return;
  int32_t target = -1;
  std::string caption;
  switch (aOrderAction) {
    case TOrderAction::oaBringToFront: target = n - 1, caption = "Bring To Front"; break;
    case TOrderAction::oaSendToBack: target = 0, caption = "Send To Back"; break;
    case TOrderAction::oaBringForward: target = p + 1, caption = "Bring Forward"; break;
    case TOrderAction::oaSendBackward: target = p - 1, caption = "Send Backward"; break;
    default: return;
  }
  // A step past either end is dropped without a record. With 4 members, bringing position 3
  // forward gives target 4 and ends here.
  if (target < 0 || target >= n) return;
  InPaletteGroup(*this, GlyphCaptionPrefix(aGlyphIndex) + caption, [&] {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreColorGlyphOrder);
    WriteBigEndianWord(record, static_cast<uint16_t>(aGlyphIndex));
    // The target comes first because the record is read after the move, when the target is where
    // the member stands.
    WriteBigEndianWord(record, static_cast<uint16_t>(target));
    WriteBigEndianWord(record, static_cast<uint16_t>(p));
    members.ChangeGlyphOrder(p, target);
    selection.Clear();
    selection.AddSelection(target);
  });
}

void TTrueTypeFontManager::RestoreColorGlyphOrder(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const int32_t glyphIndex = ReadBigEndianWord(aStream);
  const int32_t now = ReadBigEndianWord(aStream);
  const int32_t before = ReadBigEndianWord(aStream);
  TColorGlyphs& members = GlyphAt(glyphIndex).ColorGlyphs();
  // Checked before the inverse is added, so a record that doesn't fit the present members raises
  // without changing them.
  if (!members.ValidIndex(now) || !members.ValidIndex(before)) TStream::RaiseReadError();
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreColorGlyphOrder);
  WriteBigEndianWord(inverse, static_cast<uint16_t>(glyphIndex));
  // The two positions change places for the way back. A move from 1 to 3 records 3, 1; undo moves
  // 3 to 1 and records 1, 3 for the redo.
  WriteBigEndianWord(inverse, static_cast<uint16_t>(before));
  WriteBigEndianWord(inverse, static_cast<uint16_t>(now));
  members.ChangeGlyphOrder(now, before);
  members.ColorGlyphSelection().Clear();
  members.ColorGlyphSelection().AddSelection(before);
}

void TTrueTypeFontManager::ApplyColorPaletteIndex(int32_t aGlyphIndex, int32_t aMemberIndex, int32_t aPaletteIndex) {
  TColorGlyphs& members = GlyphAt(aGlyphIndex).ColorGlyphs();
  if (!members.ValidIndex(aMemberIndex)) return;
  InPaletteGroup(*this, "Set Palette Index", [&] {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreColorMembersPaletteIndex);
    WriteBigEndianWord(record, static_cast<uint16_t>(aGlyphIndex));
    // A selection of one, so the record has the layout RestoreColorMembersPaletteIndex reads for
    // any number of members.
    TElementSelection one;
    one.AddSelection(aMemberIndex);
    one.SaveToStream(record);
    WriteBigEndianWord(record, static_cast<uint16_t>(members.Items(aMemberIndex).fPaletteEntryIndex));
    members.SetPaletteEntryIndex(aMemberIndex, ColourMemberEntryOf(aPaletteIndex));
  });
}

void TTrueTypeFontManager::RestoreColorMembersPaletteIndex(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const int32_t glyphIndex = ReadBigEndianWord(aStream);
  TColorGlyphs& members = GlyphAt(glyphIndex).ColorGlyphs();
  TElementSelection chosen;
  chosen.LoadFromStream(aStream);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreColorMembersPaletteIndex);
  WriteBigEndianWord(inverse, static_cast<uint16_t>(glyphIndex));
  chosen.SaveToStream(inverse);
  // Each round saves the present entry before setting the recorded one, so both records list the
  // entries in the order of the selection.
  for (int32_t i = 0; i < chosen.Count(); ++i) {
    const int32_t member = chosen.ElementIndex(i);
    WriteBigEndianWord(inverse, static_cast<uint16_t>(members.Items(member).fPaletteEntryIndex));
    // The recorded value was taken from a member and is set as it stands, without the mapping of
    // negative indexes.
    members.SetPaletteEntryIndex(member, ReadBigEndianWord(aStream));
  }
}

}  // namespace vf
