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

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphlists.h"
#include "font/palettes.h"
#include "fontdata/opencontours.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "project/glyphactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"

namespace vf {
namespace {

// The palette file: "cpal", BE16 version, BE16 entry count, then the
// palette stream of that version.
constexpr char kPaletteFileTag[4] = {'c', 'p', 'a', 'l'};
constexpr uint16_t kPaletteFileVersion = 2;
constexpr int64_t kPaletteFileHeaderSize = 8;

enum TPaletteEntryKind : uint16_t { pekForeground = 0, pekBackground = 1, pekColor = 2 };

int32_t PaletteEntryCountOf(const TPalettesList& aPalettes) { return aPalettes.Count() > 0 ? aPalettes[0].Count() : 0; }

void ShowPaletteError(const std::string& aMessage) {
  if (TTrueTypeFontManager::FontDocumentHooks().fShowError) TTrueTypeFontManager::FontDocumentHooks().fShowError(aMessage);
}

// Runs aBody inside one undo group.
template <class TBody>
void InPaletteGroup(TTrueTypeFontManager& aManager, const std::string& aCaption, TBody aBody) {
  aManager.UndoBeginUpdate(aCaption);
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
    const int32_t index = font.Palettes().Count();
    const int32_t active = font.ColorPaletteIndex();
    TFontPalette& palette = font.InsertPalette(index);
    if (font.Palettes().ValidIndex(active) && active != index) palette.Assign(font.Palettes()[active]);
    WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePalette), static_cast<uint16_t>(index));
    font.SetColorPaletteIndex(index);
    font.FontSettingsChanged();
  });
}

void TTrueTypeFontManager::DeleteActivePalette() {
  if (fFontContainer->Palettes().Count() < 2) return;
  InPaletteGroup(*this, "Delete Palette", [this] { DoDeletePalette(fFontContainer->ColorPaletteIndex()); });
}

void TTrueTypeFontManager::DoDeletePalette(int32_t aIndex) {
  TFontContainer& font = *fFontContainer;
  TPalettesList& palettes = font.Palettes();
  if (!palettes.ValidIndex(aIndex)) return;
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreInsertPalette);
  WriteBigEndianWord(record, static_cast<uint16_t>(font.ColorPaletteIndex()));
  WriteBigEndianWord(record, static_cast<uint16_t>(aIndex));
  palettes[aIndex].SaveToStream(record);
  font.DeletePalette(aIndex);
  if (font.ColorPaletteIndex() >= palettes.Count()) font.SetColorPaletteIndex(palettes.Count() - 1);
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestoreInsertPalette(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int32_t active = ReadBigEndianWord(aStream);
  const int32_t index = ReadBigEndianWord(aStream);
  TFontPalette restored;
  restored.LoadFromStream(aStream, cPaletteARGBVersion);
  WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePalette), static_cast<uint16_t>(index));
  font.InsertPalette(index).Assign(restored);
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
    const int32_t index = PaletteEntryCountOf(font.Palettes());
    WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePaletteColor), static_cast<uint16_t>(index));
    font.InsertPaletteColor(index, 0xFFFFFFFF);
    font.FontSettingsChanged();
  });
  return PaletteEntryCountOf(fFontContainer->Palettes()) - 1;
}

void TTrueTypeFontManager::DeletePaletteColor(int32_t aIndex) {
  TFontContainer& font = *fFontContainer;
  const int32_t count = PaletteEntryCountOf(font.Palettes());
  if (count <= 1 || aIndex < 0 || aIndex >= count) return;
  TGlyphContainerList users;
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
  for (int32_t p = 0; p < palettes.Count(); ++p) WriteBigEndianCardinal(record, palettes[p].Items(aIndex).Color);
  font.DeletePaletteColor(aIndex);
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestoreInsertPaletteColor(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int32_t index = ReadBigEndianWord(aStream);
  WriteBigEndianWord(AddUndoItem(&TTrueTypeFontManager::RestoreDeletePaletteColor), static_cast<uint16_t>(index));
  font.InsertPaletteColor(index, 0xFFFFFFFF);
  TPalettesList& palettes = font.Palettes();
  for (int32_t p = 0; p < palettes.Count(); ++p) palettes[p].Items(index).Color = ReadBigEndianCardinal(aStream);
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestoreDeletePaletteColor(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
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

void TTrueTypeFontManager::DoSetPaletteEntry(int32_t aKind, int32_t aPaletteIndex, TAlphaColor aValue,
                                             int32_t aEntryIndex) {
  TFontContainer& font = *fFontContainer;
  TFontPalette& palette = font.Palettes()[aPaletteIndex];  // raises outside the list
  TAlphaColor* slot = aKind == pekForeground   ? &palette.ForegroundColor
                      : aKind == pekBackground ? &palette.BackgroundColor
                                               : &palette.Items(aEntryIndex).Color;
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestorePaletteEntry);
  WriteBigEndianWord(record, static_cast<uint16_t>(aKind));
  WriteBigEndianWord(record, static_cast<uint16_t>(aPaletteIndex));
  WriteBigEndianWord(record, static_cast<uint16_t>(aKind == pekColor ? aEntryIndex : 0));
  WriteBigEndianCardinal(record, *slot);
  *slot = aValue;
  font.FontSettingsChanged();
}

void TTrueTypeFontManager::RestorePaletteEntry(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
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
  if (file.Size() < 4 || (file.ReadBuffer(tag, 4), std::memcmp(tag, kPaletteFileTag, 4) != 0)) {
    ShowPaletteError("Unknown Palette Format.");
    return false;
  }
  const char* const damaged = "The palette file is damaged.";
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
  if (fileEntries < current) {
    ShowPaletteError(Format(tooFew, {current, fileEntries}));
    return false;
  }
  // The header's count is only what the writer claimed: every palette must
  // lie inside the file, hold the same number of entries, and at least one
  // palette must be there, before the font's palettes are touched.
  const int64_t palettesAt = file.Position();
  TPalettesList probe;
  try {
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
  if (entries < current) {
    ShowPaletteError(Format(tooFew, {current, entries}));
    return false;
  }
  InPaletteGroup(*this, "Load Palettes", [&] {
    fFontContainer->SavePalettesToStream(AddUndoItem(&TTrueTypeFontManager::RestorePalettes));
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
  WriteBigEndianWord(file, static_cast<uint16_t>(PaletteEntryCountOf(fFontContainer->Palettes())));
  fFontContainer->SavePalettesToStream(file);
  file.SaveToFile(aFileName);
}

void TTrueTypeFontManager::RestorePalettes(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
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
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atGlyphCOLRtoSVG, TSelectionTarget::stGlyphs);
  if (auto* toSvg = dynamic_cast<TActionGlyphCOLRtoSVG*>(action.get())) {
    const TOpenContours open = OpenContours();
    toSvg->fSingleLine = open == TOpenContours::ocSingleStroke || open == TOpenContours::ocDoubleStroke;
  }
  return PerformSelectionAction(*action);
}

bool TTrueTypeFontManager::LoadColorSVGFromStream(const std::string& aCaption, int32_t aGlyphIndex,
                                                  TMemoryStream& aStream) {
  GlyphAt(aGlyphIndex);  // raises outside the font
  fSelectedGlyphList->SelectSingleGlyph(aGlyphIndex);
  std::unique_ptr<TActionBase> action =
      CreateAction(TActionType::atGlyphColorSVGFromStream, TSelectionTarget::stGlyphs);
  action->SetName(aCaption);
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
  document.SetPosition(0);
  return LoadColorSVGFromStream("Import SVG", aGlyphIndex, document);
}

void TTrueTypeFontManager::ColorSVGSaveToFile(int32_t aGlyphIndex, const std::string& aFileName) {
  GlyphAt(aGlyphIndex).ColorSVGDocument().SaveToFile(aFileName);
}

}  // namespace vf
